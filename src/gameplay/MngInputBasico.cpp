/*
 * Turns one frame of input into an ordered list of records, each pairing a shared event with a
 * touch, then raises them one by one. Real touches take the whole frame when there are any; the
 * mouse is read only when there are none. The list is complete before the first listener runs. The
 * previous mouse position is shared state that FinDeCuadro must refresh after dispatch, or the
 * next frame's mouse movement would be measured from too far back.
 */
#include "gameplay/MngInputBasico.h"

namespace rieles {

namespace {

void Raise(EventoInput& ev, const Touch& t) {
    if (ev.ListenerCount() > 0) ev.Invoke(t);
}

}  // namespace

// The phase stays Began for mouse holds and releases too, so a listener tells them apart by the
// event raised, not by the phase.
Touch MngInputBasico::MouseTouch(const EstadoMouse& mouse, float deltaTime) {
    Touch t;
    t.fingerId = kMouseFingerId;
    t.position = mouse.posicion;
    t.deltaTime = deltaTime;
    t.deltaPosition = mouse.posicion - mousePositionAnterior;
    t.phase = TouchPhase::Began;
    t.time = mouse.tiempo;
    return t;
}

std::vector<MngInputBasico::Registro> MngInputBasico::RegistrosDelCuadro(std::span<const Touch> toques,
                                                                         const EstadoMouse& mouse, float deltaTime,
                                                                         double tiempoDelCuadro) {
    std::vector<Registro> r;
    if (toques.empty() && mouse.enOrden) {
        for (const Touch& c : mouse.cambios) {
            // Position and time are then taken from the change itself, while deltaPosition stays
            // the pointer's movement over the whole frame.
            Touch m = MouseTouch(mouse, deltaTime);
            m.position = c.position;
            m.time = c.time;
            switch (c.phase) {
                case TouchPhase::Began: r.push_back({&alDown, m}); break;
                case TouchPhase::Ended:
                case TouchPhase::Canceled: r.push_back({&alUp, m}); break;
                case TouchPhase::Moved:
                case TouchPhase::Stationary:
                    if (tiempoDelCuadro >= 0.0) m.time = tiempoDelCuadro;
                    r.push_back({&alHold, m});
                    break;
            }
        }
        return r;
    }
    if (toques.empty()) {
        Touch m = MouseTouch(mouse, deltaTime);
        // The flags give one record at most, press before release before hold, so the frame of a
        // press raises no hold.
        if (mouse.algunoBajo) {
            r.push_back({&alDown, m});
        } else if (mouse.algunoSubio) {
            r.push_back({&alUp, m});
        } else if (mouse.algunoPresionado) {
            if (tiempoDelCuadro >= 0.0) m.time = tiempoDelCuadro;
            r.push_back({&alHold, m});
        }
        return r;
    }
    r.reserve(toques.size());
    for (const Touch& t : toques) {
        switch (t.phase) {
            case TouchPhase::Began: r.push_back({&alDown, t}); break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled: r.push_back({&alUp, t}); break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary: r.push_back({&alHold, t}); break;
        }
    }
    return r;
}

void MngInputBasico::Registro::Despachar() const { Raise(*evento, toque); }

void MngInputBasico::Despachar(std::span<const Touch> toques, const EstadoMouse& mouse, float deltaTime,
                               double tiempoDelCuadro) {
    for (const Registro& r : RegistrosDelCuadro(toques, mouse, deltaTime, tiempoDelCuadro)) r.Despachar();
}

void MngInputBasico::Reiniciar() {
    alDown.RemoveAllListeners();
    alHold.RemoveAllListeners();
    alUp.RemoveAllListeners();
    mousePositionAnterior = glm::vec2(0.0f);
}

}  // namespace rieles
