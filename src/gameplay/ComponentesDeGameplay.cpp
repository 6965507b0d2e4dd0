#include "gameplay/ComponentesDeGameplay.h"

#include <algorithm>
#include <limits>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"

namespace rieles {

void MngInputBasicoComponente::Inicializar() {
    if (HasInstance()) return;
    GameObject::Create("MngInputBasico")->AddComponent<MngInputBasicoComponente>();
}

void MngInputBasicoComponente::Update() {
    mouse_.posicion = Input::MousePosition();
    mouse_.algunoBajo = mouse_.algunoSubio = mouse_.algunoPresionado = false;
    mouse_.tiempo = Time::UnscaledTime();
    for (int b = 0; b < 3; ++b) {
        if (Input::GetMouseButtonDown(b)) {
            mouse_.algunoBajo = true;
            mouse_.tiempo = Input::MouseButtonTime(b);
        } else if (Input::GetMouseButtonUp(b)) {
            mouse_.algunoSubio = true;
            mouse_.tiempo = Input::MouseButtonTime(b);
        }
        mouse_.algunoPresionado = mouse_.algunoPresionado || Input::GetMouseButton(b);
    }
    MngInputBasico::Despachar(Input::Touches(), mouse_, Time::UnscaledDeltaTime(), Time::UnscaledTime());
}

void MngInputBasicoComponente::LateUpdate() { MngInputBasico::FinDeCuadro(mouse_); }

void EscenaGameplayComponente::Awake() {
    MngInputBasicoComponente::Inicializar();
    escena_ = std::make_unique<EscenaGameplay>(config.opciones);
    escena_->gameplay.anticipoPermitido = config.anticipoPermitido;
    escena_->gameplay.retrasoPermitido = config.retrasoPermitido;
    escena_->gameplay.guardarNivelDeUsuario = config.guardarNivelDeUsuario;
    escena_->gameplay.punteroSobreUI = [](int finger) { return Input::IsPointerOverUi(finger); };
    if (config.bot) escena_->UsarBot(*config.bot);
}

void EscenaGameplayComponente::Construir(PuertasDeGameplay puertas) {
    if (escena_->Construida()) return;
    if (config.serviciosReales) {
        if (!puertas.audio) puertas.audio = &audio_;
        if (!puertas.analytics) puertas.analytics = &analytics_;
    }
    escena_->Construir(puertas);
}

void EscenaGameplayComponente::Start() { Construir(); }

void EscenaGameplayComponente::Update() { escena_->PasoDeMotor(); }

void EscenaGameplayComponente::LateUpdate() {
    BotAutoplay* b = escena_->Bot();
    if (!b) return;
    b->Verificar(escena_->gameplay);
    // The touches of the coming frame, stamped inside it: the clock is expected to move on at its
    // current rate for one more step of the same length.
    const double dt = Time::UnscaledDeltaTime();
    const double rate = escena_->reloj.IsPlaying()
                            ? escena_->reloj.PlaybackSpeed() * static_cast<double>(Time::TimeScale())
                            : 0.0;
    const double t = escena_->reloj.Time();
    const double r = Time::RealtimeSinceStartup();
    // A frame longer than the last one moves the clock past what was planned; the presses that fell into
    // that stretch go out now (a little late) rather than never.
    const double desde = std::min(t, cubiertoHasta_);
    const double hasta = t + dt * rate;
    cubiertoHasta_ = hasta;
    for (const Touch& toque : b->Cuadro(escena_->gameplay, desde, hasta, r, r + dt)) {
        switch (toque.phase) {
            case TouchPhase::Began: InputInjector::TouchBegin(toque.fingerId, toque.position, toque.time); break;
            case TouchPhase::Ended: InputInjector::TouchEnd(toque.fingerId, toque.position, toque.time); break;
            default: break;  // a finger that stays down is reported by the engine itself
        }
    }
}

void EscenaGameplayComponente::OnDestroy() { escena_.reset(); }

}  // namespace rieles
