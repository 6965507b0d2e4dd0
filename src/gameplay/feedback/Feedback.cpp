/*
 * Carries the keeper's combo and life changes to animation and camera. In Start the two listeners
 * subscribe to the keeper, compare each new value with the last one and raise their own events,
 * which the scene connects to effects. ConstruirFeedback does that wiring for a gameplay scene: a
 * hard loss of life starts the shake, the shake moves an object in Update, and CamaraEnTransform
 * copies that object's position to the real camera in LateUpdate.
 */
#include "gameplay/feedback/Feedback.h"

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "gameplay/MngGameplay.h"
#include "gameplay/MngVidaYPuntos.h"

namespace rieles {

namespace {

// Gives null when there is no manager or it has no keeper; callers then go without a subscription
// or a damage table.
MngVidaYPuntos* KeeperDe(MngGameplay* gameplay) {
    MngGameplay* g = gameplay ? gameplay : MngGameplay::Singleton();
    return g ? g->mngVidaYPuntos : nullptr;
}

}  // namespace

void ComponenteAnimator::Update() { animator.Update(Time::DeltaTime()); }

// --- ControlAnimPorCombo ----------------------------------------------------------------------------------

void ControlAnimPorCombo::Awake() {
    if (!animator)
        if (auto* c = GetComponent<ComponenteAnimator>()) animator = &c->animator;
}

// The keeper is looked up when the component first runs: by then its scene is built.
void ControlAnimPorCombo::Start() {
    // The parameter needs a value before the first combo change arrives.
    if (animator && !floatValorCombo.empty()) animator->SetFloat(floatValorCombo, 0.0f);
    if (auto* k = KeeperDe(gameplay)) combo_ = k->AlVariarCombo.Subscribe([this](int32_t c) { AlVariarCombo(c); });
}

// The callback captures this, so the subscription must not outlast the component.
void ControlAnimPorCombo::OnDestroy() { combo_.Reset(); }

// A repeated value raises neither event. The events come before ultimoCombo is updated, so a
// listener reading it still sees the previous combo. Disabling the component holds back only the
// parameter, not the events. With comboMaximo 30, a combo of 15 writes 0.5 and one of 45 writes
// 1.5.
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

void EventoPorVida::Awake() {}

void EventoPorVida::Start() {
    if (auto* k = Keeper()) {
        // Starting from full life lets the first loss be measured against the maximum.
        ultimaVida = k->VidaMaxima();
        vida_ = k->AlVariarVida.Subscribe([this](float v) { AlVariarVida(v); });
    }
}

void EventoPorVida::OnDestroy() { vida_.Reset(); }

// If an empty tap costs 0.25, going from 1.0 to 0.75 raises AlLastimar and from 1.0 to 0.5 raises
// AlLastimarFull. Without a damage table the threshold is 0, so every loss counts as hard. An
// unchanged value takes the heal branch.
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
    // With origen 10 units from the camera and distancia 15, the object lands 25 units along the
    // ray through proyeccion.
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

// During a shake only the rest point changes, and the next Update shakes around it. The fallback
// to the own transform covers a call made before Awake has filled camTransform.
void CameraShakeDeCamara::Reposar(glm::vec3 posicionLocal) {
    originalPos = posicionLocal;
    Transform* t = camTransform ? camTransform : &transform();
    if (shakeDuration <= 0.0f) t->SetLocalPosition(posicionLocal);
}

void CameraShakeDeCamara::Update() {
    if (!camTransform) return;
    if (shakeDuration > 0.0f) {
        Random& r = random ? *random : propio_;
        // The offset is added to the rest point, not to the current position, so the shake never
        // drifts.
        camTransform->SetLocalPosition(originalPos + r.InsideUnitSphere() * shakeAmount);
        shakeDuration -= Time::DeltaTime() * decreaseFactor;
    } else {
        shakeDuration = 0.0f;
        // Written on every frame without a shake, so a move made directly on the transform is
        // undone; Reposar is the way to move it.
        camTransform->SetLocalPosition(originalPos);
    }
}

}  // namespace rieles

#include "gameplay/EscenaGameplay.h"

namespace rieles {

void CamaraEnTransform::LateUpdate() {
    if (camara) camara->position = transform().Position();
}

// The components keep raw pointers to the scene's camera and gameplay manager, so the scene has to
// outlive their use of them.
FeedbackDeJuego ConstruirFeedback(EscenaGameplay& escena) {
    FeedbackDeJuego f;
    f.camara = GameObject::Create("CamaraPrincipal");
    // Placed before the shake is added, because OnEnable takes the rest point from the transform.
    f.camara->transform().SetPosition(escena.camara.position);
    f.shake = f.camara->AddComponent<CameraShakeDeCamara>();
    f.shake->shakeAmount = kFuerzaDeSacudida;
    f.camara->AddComponent<CamaraEnTransform>()->camara = &escena.camara;

    f.personaje = GameObject::Create("Personaje");
    f.animator = f.personaje->AddComponent<ComponenteAnimator>();
    f.animator->animator.SetStateLength("celebrar", 0.8f);
    f.combo = f.personaje->AddComponent<ControlAnimPorCombo>();
    // Has to be set before Start, which finds the keeper through it.
    f.combo->gameplay = &escena.gameplay;
    f.combo->floatValorCombo = "combo";
    f.combo->animEjecutada = "celebrar";
    f.vida = f.personaje->AddComponent<EventoPorVida>();
    f.vida->gameplay = &escena.gameplay;
    // Scene wiring: a hard hurt gives a short shake (its strength is the manager's).
    CameraShakeDeCamara* shake = f.shake;
    // The shake lives on the camera object and the event on the character, so either may go first;
    // the reference is checked before the pointer is used.
    f.vida->AlLastimarFull.AddListener([r = shake->ref(), shake] {
        if (r && !r->IsDestroyed()) shake->Shake(0.25f);
    });
    return f;
}

}  // namespace rieles
