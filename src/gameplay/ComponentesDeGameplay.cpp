#include "gameplay/ComponentesDeGameplay.h"

#include "engine/ui/Focus.h"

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

EstadoMouse MngInputBasicoComponente::LeerMouse() {
    EstadoMouse m;
    m.posicion = Input::MousePosition();
    m.tiempo = Time::UnscaledTime();
    for (int b = 0; b < 3; ++b) {
        if (Input::GetMouseButtonDown(b)) {
            m.algunoBajo = true;
            m.tiempo = Input::MouseButtonTime(b);
        } else if (Input::GetMouseButtonUp(b)) {
            m.algunoSubio = true;
            m.tiempo = Input::MouseButtonTime(b);
        }
        m.algunoPresionado = m.algunoPresionado || Input::GetMouseButton(b);
    }
    m.enOrden = true;
    const auto cambios = Input::MouseInOrder();
    m.cambios.assign(cambios.begin(), cambios.end());
    return m;
}

void MngInputBasicoComponente::Update() {
    if (escenasQueDespachan > 0) return;
    mouse_ = LeerMouse();
    MngInputBasico::Despachar(Input::TouchesInOrder(), mouse_, Time::UnscaledDeltaTime(), Time::UnscaledTime());
}

void MngInputBasicoComponente::LateUpdate() {
    if (escenasQueDespachan == 0) MngInputBasico::FinDeCuadro(mouse_);
}

void EscenaGameplayComponente::Awake() {
    MngInputBasicoComponente::Inicializar();
    escena_ = std::make_unique<EscenaGameplay>(config.opciones);
    escena_->gameplay.anticipoPermitido = config.anticipoPermitido;
    escena_->gameplay.retrasoPermitido = config.retrasoPermitido;
    escena_->gameplay.guardarNivelDeUsuario = config.guardarNivelDeUsuario;
    config.desfases.value_or(Desfases::Guardados()).Aplicar(escena_->gameplay);
    escena_->gameplay.ritmo = config.ritmo;
    escena_->gameplay.practica = config.practica;
    escena_->gameplay.punteroSobreUI = [](int finger) { return Input::IsPointerOverUi(finger); };
    if (config.bot) escena_->UsarBot(*config.bot);
    escena_->botPorElMotor = true;
}

void EscenaGameplayComponente::Construir(PuertasDeGameplay puertas) {
    if (escena_->Construida()) return;
    if (config.serviciosReales) {
        if (!puertas.audio) puertas.audio = &audio_;
        if (!puertas.analytics) puertas.analytics = &analytics_;
    }
    escena_->Construir(puertas);
    despacha_ = true;
    ++MngInputBasicoComponente::escenasQueDespachan;
}

void EscenaGameplayComponente::Start() { Construir(); }

void EscenaGameplayComponente::Update() {
    // Every change of the frame in the order it happened, nothing held back: a finger or key that changes
    // twice in one frame is judged twice, each time at its own stamp.
    EntradaDeCuadro e;
    const auto toques = Input::TouchesInOrder();
    e.toques.assign(toques.begin(), toques.end());
    e.mouse = MngInputBasicoComponente::LeerMouse();
    const int rieles = escena_->gameplay.CantidadSeccionesRiel();
    const auto& teclas = escena_->teclado.Teclas(rieles);
    const auto& mando = escena_->teclado.Botones(rieles);
    // In the editor (and its test-play) its own keys come too.
    const bool editor = escena_->gameplay.Editando() || escena_->gameplay.Probando();
    const auto& delEditor = TecladoEditor::Teclas();
    for (const Input::KeyChange& c : Input::KeyChanges()) {
        const bool deRiel = std::find(teclas.begin(), teclas.end(), c.key) != teclas.end() ||
                            std::any_of(mando.begin(), mando.end(), [&](const std::vector<KeyCode>& b) {
                                return std::find(b.begin(), b.end(), c.key) != b.end();
                            });
        const bool deEditor = editor && std::find(delEditor.begin(), delEditor.end(), c.key) != delEditor.end();
        if (deRiel || deEditor) e.teclas.push_back({c.key, c.down, c.time});
    }
    UiFocus::PadUsedByGame();  // the controller plays the lanes; it does not move the interface's focus
    e.tiempo = Time::UnscaledTime();
    e.deltaTime = Time::UnscaledDeltaTime();
    escena_->PasoDeCuadro(std::move(e));
}

void EscenaGameplayComponente::LateUpdate() {
    BotAutoplay* b = escena_->Bot();
    if (!b) return;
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

void EscenaGameplayComponente::OnApplicationQuit() {
    if (escena_ && escena_->Construida()) escena_->gameplay.AlSalirDeLaAplicacion();
}

void EscenaGameplayComponente::OnDestroy() {
    if (despacha_) --MngInputBasicoComponente::escenasQueDespachan;
    despacha_ = false;
    escena_.reset();
}

}  // namespace rieles
