#include "gameplay/feedback/Feedback.h"

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "gameplay/MngGameplay.h"
#include "gameplay/MngVidaYPuntos.h"

namespace rieles {

namespace {

MngVidaYPuntos* KeeperDe(MngGameplay* gameplay) {
    MngGameplay* g = gameplay ? gameplay : MngGameplay::Singleton();
    return g ? g->mngVidaYPuntos : nullptr;
}

// A listener that calls the component only while it lives, so a keeper that outlives it (or one that went
// first, taking its event along) never reaches a dead component.
template <class... A, class F>
ListenerHandle Escuchar(Event<A...>& evento, Component& c, F f) {
    return evento.AddListener([r = c.ref(), f](A... a) {
        if (r && !r->IsDestroyed()) f(a...);
    });
}

// Removes the listener while the keeper is still the live scene's one; a keeper already gone took its
// listeners with it.
template <class... A>
void DejarDeEscuchar(MngVidaYPuntos*& keeper, Event<A...> MngVidaYPuntos::*evento, ListenerHandle h) {
    MngGameplay* g = MngGameplay::Singleton();
    if (keeper && g && g->mngVidaYPuntos == keeper) (keeper->*evento).RemoveListener(h);
    keeper = nullptr;
}

}  // namespace

void ComponenteAnimator::Update() { animator.Update(Time::DeltaTime()); }

// --- ControlAnimPorCombo ----------------------------------------------------------------------------------

void ControlAnimPorCombo::Awake() {
    if (!animator)
        if (auto* c = GetComponent<ComponenteAnimator>()) animator = &c->animator;
    suscrito_ = KeeperDe(gameplay);
    if (suscrito_) handle_ = Escuchar(suscrito_->AlVariarCombo, *this, [this](int32_t c) { AlVariarCombo(c); });
}

void ControlAnimPorCombo::Start() {
    if (animator && !floatValorCombo.empty()) animator->SetFloat(floatValorCombo, 0.0f);
}

void ControlAnimPorCombo::OnDestroy() {
    DejarDeEscuchar(suscrito_, &MngVidaYPuntos::AlVariarCombo, handle_);
}

void ControlAnimPorCombo::AlVariarCombo(int32_t combo) {
    if (combo < ultimoCombo)
        AlPerder.Invoke();
    else if (combo > ultimoCombo)
        AlSubir.Invoke();
    ultimoCombo = combo;
    // A maximum of 0 would give an infinite parameter: the animation then reads 0.
    if (enabled() && animator && !floatValorCombo.empty())
        animator->SetFloat(floatValorCombo,
                           comboMaximo != 0 ? static_cast<float>(combo) / static_cast<float>(comboMaximo) : 0.0f);
}

void ControlAnimPorCombo::EjecutarAnimacion() {
    if (animator && !animEjecutada.empty()) animator->Play(animEjecutada, 0, 0.0f);
}

// --- EventoPorVida ----------------------------------------------------------------------------------------

MngVidaYPuntos* EventoPorVida::Keeper() const { return KeeperDe(gameplay); }

void EventoPorVida::Awake() {
    suscrito_ = Keeper();
    if (suscrito_) handle_ = Escuchar(suscrito_->AlVariarVida, *this, [this](float v) { AlVariarVida(v); });
}

void EventoPorVida::Start() {
    if (auto* k = Keeper()) ultimaVida = k->VidaMaxima();
}

void EventoPorVida::OnDestroy() {
    DejarDeEscuchar(suscrito_, &MngVidaYPuntos::AlVariarVida, handle_);
}

void EventoPorVida::AlVariarVida(float vida) {
    if (vida < ultimaVida) {
        float danoVacio = 0.0f;
        if (auto* k = Keeper(); k && k->PuntajesCombosEtc().dano) danoVacio = (*k->PuntajesCombosEtc().dano)[TipoDeNota::SinNota];
        if (ultimaVida - vida <= danoVacio)
            AlLastimar.Invoke();
        else
            AlLastimarFull.Invoke();
    } else {
        AlCurar.Invoke();
    }
    ultimaVida = vida;
}

// --- Placement --------------------------------------------------------------------------------------------

void ExtrapoladorDePosicion::ActualizarManual() {
    Camera* cam = Camera::Main();
    if (!origen || !proyeccion || !cam) return;
    const glm::vec3 c = cam->position;
    const float d = glm::length(origen->Position() - c);
    const glm::vec3 haciaProyeccion = proyeccion->Position() - c;
    const float largo = glm::length(haciaProyeccion);
    if (largo <= 0.0f) return;  // no direction when the projection point is the camera itself
    const glm::vec3 u = haciaProyeccion / largo;
    transform().SetPosition(c + u * d + u * distancia);
}

void Kaioken_VFX::LateUpdate() {
    if (!target) return;
    const glm::vec3 t = target->Position();
    transform().SetPosition({t.x, transform().Position().y, t.z});
}

// --- Camera shake -----------------------------------------------------------------------------------------

void CameraShakeDeCamara::Awake() {
    if (!camTransform) camTransform = &transform();
}

void CameraShakeDeCamara::OnEnable() {
    if (camTransform) originalPos = camTransform->LocalPosition();
}

void CameraShakeDeCamara::Update() {
    if (!camTransform) return;
    if (shakeDuration > 0.0f) {
        Random& r = random ? *random : Random::Global();
        camTransform->SetLocalPosition(originalPos + r.InsideUnitSphere() * shakeAmount);
        shakeDuration -= Time::DeltaTime() * decreaseFactor;
    } else {
        shakeDuration = 0.0f;
        camTransform->SetLocalPosition(originalPos);
    }
}

}  // namespace rieles
