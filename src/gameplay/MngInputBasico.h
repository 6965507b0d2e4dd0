#pragma once
// The input dispatcher: re-publishes every touch (and the mouse, as finger -1) as a press, hold or release
// event. One exists for the whole program; listeners get every touch and filter by finger id themselves.

#include "engine/core/Event.h"
#include "engine/input/Input.h"

#include <span>
#include <vector>

namespace rieles {

using EventoInput = Event<const Touch&>;

// The mouse as the dispatcher reads it in one frame.
struct EstadoMouse {
    glm::vec2 posicion{0.0f};
    bool algunoBajo = false;     // a button went down this frame
    bool algunoSubio = false;    // a button went up this frame
    bool algunoPresionado = false;
    double tiempo = 0.0;         // when the last button change happened
    // The pointer's changes in the order they happened (the engine's Input::MouseInOrder): when set, they
    // are dispatched instead of the flags above, each at its own stamp.
    bool enOrden = false;
    std::vector<Touch> cambios;
};

class MngInputBasico {
public:
    static inline EventoInput alDown;
    static inline EventoInput alHold;
    static inline EventoInput alUp;
    static inline glm::vec2 mousePositionAnterior{0.0f};

    // A touch record built from the mouse (finger -1, phase Began).
    static Touch MouseTouch(const EstadoMouse& mouse, float deltaTime);

    // One frame of dispatch: the touches in order when there are any (the mouse is then ignored), else the
    // mouse. Several records of one finger in a frame are dispatched in order, and so are several changes of
    // the mouse. A held mouse button is stamped with the frame's time (when given), a press or release with
    // the time of its change.
    static void Despachar(std::span<const Touch> toques, const EstadoMouse& mouse, float deltaTime,
                          double tiempoDelCuadro = -1.0);
    // One record and the event it is raised as.
    struct Registro {
        EventoInput* evento;
        Touch toque;
        void Despachar() const;
    };
    // The records that dispatch raises in one frame (the touches by phase, or the mouse as finger -1), in
    // that order.
    static std::vector<Registro> RegistrosDelCuadro(std::span<const Touch> toques, const EstadoMouse& mouse,
                                                    float deltaTime, double tiempoDelCuadro = -1.0);
    // After all per-frame work: remember the mouse position.
    static void FinDeCuadro(const EstadoMouse& mouse) { mousePositionAnterior = mouse.posicion; }

    // Drops every listener (between runs and tests).
    static void Reiniciar();
};

}  // namespace rieles
