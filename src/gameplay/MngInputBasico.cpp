#include "gameplay/MngInputBasico.h"

namespace rieles {

namespace {

void Raise(EventoInput& ev, const Touch& t) {
    if (ev.ListenerCount() > 0) ev.Invoke(t);
}

}  // namespace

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

void MngInputBasico::Despachar(std::span<const Touch> toques, const EstadoMouse& mouse, float deltaTime,
                               double tiempoDelCuadro) {
    if (toques.empty()) {
        Touch m = MouseTouch(mouse, deltaTime);
        if (mouse.algunoBajo) {
            Raise(alDown, m);
        } else if (mouse.algunoSubio) {
            Raise(alUp, m);
        } else if (mouse.algunoPresionado) {
            if (tiempoDelCuadro >= 0.0) m.time = tiempoDelCuadro;
            Raise(alHold, m);
        }
        return;
    }
    for (const Touch& t : toques) {
        switch (t.phase) {
            case TouchPhase::Began: Raise(alDown, t); break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled: Raise(alUp, t); break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary: Raise(alHold, t); break;
        }
    }
}

void MngInputBasico::Reiniciar() {
    alDown.RemoveAllListeners();
    alHold.RemoveAllListeners();
    alUp.RemoveAllListeners();
    mousePositionAnterior = glm::vec2(0.0f);
}

}  // namespace rieles
