#include "progress/TransicionManager.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "services/LanguageManager.h"
#include "services/audio/AudioManager.h"

#include <algorithm>

namespace rieles {

void TransicionManager::IniciarTransicion(const std::string& sceneToGo, float delay, bool /*doSpecialFadeOut*/) {
    if (bloqueada_) {
        Log::Debug("TransicionManager: a transition runs; \"{}\" is dropped", sceneToGo);
        return;
    }
    hasToUploadText_ = true;
    Time::SetTimeScale(1.0f);
    TransicionManager* t = Singleton();
    if (t == nullptr) return;
    if (!SceneManager::IsRegistered(sceneToGo)) {
        Log::Error("TransicionManager: no scene \"{}\" is registered; the transition is refused", sceneToGo);
        return;
    }
    bloqueada_ = true;
    t->destino_ = sceneToGo;
    if (!t->StartRoutine(t->Transicion(sceneToGo, std::max(delay, 0.0f)))) {
        Log::Error("TransicionManager: the transition to \"{}\" could not start", sceneToGo);
        t->destino_.clear();
        bloqueada_ = false;
    }
}

void TransicionManager::ResetState() {
    bloqueada_ = false;
    hasToUploadText_ = false;
    ao_.reset();
}

void TransicionManager::Awake() {
    animator.enabled = false;
    Mostrar(false);
    if (blockingImg) blockingImg->SetEnabled(false);
}

void TransicionManager::Update() {
    if (hasToUploadText_) {
        if (loadingText) loadingText->SetText(LanguageManager::Trad("loading"));
        hasToUploadText_ = false;
    }
    // The animations run on real time: a transition out of a slowed-down level plays at its normal pace.
    animator.Update(Time::UnscaledDeltaTime());
}

void TransicionManager::OnDestroy() {
    // A transition cut short by the object's end must not leave the game locked.
    if (!destino_.empty()) bloqueada_ = false;
    destino_.clear();
}

float TransicionManager::Cobertura() const {
    if (!animator.enabled || (contAnimation && !contAnimation->ActiveSelf())) return 0.0f;
    const AnimatorStateInfo& s = animator.CurrentState();
    const float t = std::clamp(s.normalizedTime, 0.0f, 1.0f);
    if (s.name == animInicia) return t;
    if (s.name == animTermina) return 1.0f - t;
    return 0.0f;
}

void TransicionManager::Mostrar(bool animando) {
    if (contAnimation) contAnimation->SetActive(animando);
    animator.enabled = animando;
}

void TransicionManager::Sonar(AudioId id) {
    if (sonido) {
        sonido(id);
    } else if (AudioManager* a = AudioManager::Instance()) {
        a->PlaySound(id);
    }
}

bool TransicionManager::PlayState(const std::string& state) {
    if (!conAnimator || state.empty()) return false;
    Mostrar(true);
    animator.Play(state);
    return true;
}

Routine TransicionManager::Transicion(std::string sceneToGo, float delay) {
    // 1. Input is blocked at once; the animations wait for the delay.
    Mostrar(false);
    if (blockingImg) blockingImg->SetEnabled(true);
    if (delay > 0.0f) co_await WaitForSecondsRealtime{delay};

    // 2. The "in" animation covers the screen.
    if (conAnimator && !animInicia.empty()) {
        Sonar(AudioId::TransicionIn);
        PlayState(animInicia);
        co_await WaitUntil{[this] { return animator.CurrentState().normalizedTime > 1.0f; }};
    }

    // 3. The menu theme fades out toward a level and back in toward the menu or the loading scene.
    const bool fade = sceneToGo != MENU_SCENE_NAME && sceneToGo != LOAD_SCENE_NAME;
    if (musicaDelMenu) musicaDelMenu(fade);
    else if (AudioManager* a = AudioManager::Instance()) a->MainMenuOff(fade);

    // 4. The next scene is built in the background; it waits at 0.9 until it may be activated.
    ao_ = SceneManager::LoadSceneAsync(sceneToGo);
    if (ao_) {
        ao_->SetAllowSceneActivation(false);
        AsyncOperation* op = ao_.get();
        co_await WaitUntil{[op] { return op->Progress() >= 0.9f; }};
        // 5. A moment with the screen covered, then the scene takes over.
        co_await WaitForSecondsRealtime{kEsperaAntesDeActivar};
        op->SetAllowSceneActivation(true);
        co_await WaitUntil{[op] { return op->IsDone(); }};
    } else {
        Log::Error("TransicionManager: \"{}\" could not be loaded", sceneToGo);
    }
    ao_.reset();

    // 6. The "out" animation uncovers the new scene.
    if (conAnimator && !animTermina.empty()) {
        Sonar(AudioId::TransicionOut);
        PlayState(animTermina);
        co_await WaitUntil{[this] { return animator.CurrentState().normalizedTime > 1.0f; }};
    }

    // 7. Done: the listeners hear it, then the lock goes.
    alTerminarTransicion.Invoke();
    destino_.clear();
    Mostrar(false);
    if (blockingImg) blockingImg->SetEnabled(false);
    bloqueada_ = false;
}

}  // namespace rieles

namespace rieles {

void CortinaDeTransicion::LateUpdate() {
    const TransicionManager* t = TransicionManager::Singleton();
    const float c = t ? t->Cobertura() : 0.0f;
    // An eased close: quick at first, settling as the panels meet.
    const float e = 1.0f - (1.0f - c) * (1.0f - c);
    if (izquierda) izquierda->anchorMax.x = 0.5f * e;
    if (derecha) derecha->anchorMin.x = 1.0f - 0.5f * e;
    if (caption) caption->alpha = std::clamp((c - 0.75f) * 4.0f, 0.0f, 1.0f);
}

}  // namespace rieles
