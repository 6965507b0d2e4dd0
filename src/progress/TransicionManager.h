#pragma once
// Every scene change the player sees: one persistent object blocks input, plays an "in" animation, loads the
// next scene in the background (held at 0.9 until the screen is covered), plays an "out" animation and
// unblocks. While it runs it holds a lock: further requests are dropped, not queued, and other parts check
// the lock before they act (the menu's back key, the opened-link check).
//
// A request for a scene that is not registered is logged and refused (the lock stays free). Leaving for a
// song's scene fades the menu theme out; going to the menu or the loading scene fades it back in.

#include "engine/anim/Animator.h"
#include "engine/core/Event.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SingleInstance.h"
#include "engine/ui/Ui.h"
#include "services/audio/AudioData.h"

#include <functional>
#include <memory>
#include <string>

namespace rieles {

class TransicionManager final : public SingleInstance<TransicionManager> {
public:
    static constexpr const char* MENU_SCENE_NAME = "MenuScene";
    static constexpr const char* LOAD_SCENE_NAME = "LoadScene";
    static constexpr float kEsperaAntesDeActivar = 0.7f;  // seconds with the screen covered

    static TransicionManager* Singleton() { return Instance(); }
    static bool Bloqueado() { return bloqueada_; }
    // Asks for a change to `sceneToGo` after `delay` seconds. Dropped while a transition runs; refused for a
    // scene that is not registered. The time scale goes back to 1 (a paused game's clock resumes).
    // `doSpecialFadeOut` is accepted for the callers' sake and has no effect.
    static void IniciarTransicion(const std::string& sceneToGo, float delay = 0.0f, bool doSpecialFadeOut = false);
    // The background load in progress (null outside a transition).
    static const std::shared_ptr<AsyncOperation>& Ao() { return ao_; }
    // Whether the loading caption is due for a refresh on the next frame.
    static bool HasToUploadText() { return hasToUploadText_; }

    // --- Scene data (set by the builder before the object wakes).
    Animator animator;               // its states play the "in" and "out" animations
    bool conAnimator = true;         // false: no animator, the animations are skipped
    GameObject* contAnimation = nullptr;  // the pictures of the animations
    std::string animInicia = "entrada", animTermina = "salida";
    Image* blockingImg = nullptr;    // catches every pointer while enabled
    Text* loadingText = nullptr;
    // Raised at the end of every transition.
    Event<> alTerminarTransicion;
    // Plays a sound, and tells the menu theme to fade out (true) or back in (false); default: the audio
    // manager's single instance, when there is one.
    std::function<void(AudioId)> sonido;
    std::function<void(bool fade)> musicaDelMenu;

    // The scene the running transition goes to (empty when none runs).
    const std::string& Destino() const { return destino_; }
    // Covered fraction of the screen now (0 clear .. 1 covered), from the animator's state.
    float Cobertura() const;

    // Back to the start-up state of the process-wide fields (tests).
    static void ResetState();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    Routine Transicion(std::string sceneToGo, float delay);
    void Mostrar(bool animando);
    void Sonar(AudioId id);
    bool PlayState(const std::string& state);

    static inline bool bloqueada_ = false;
    static inline bool hasToUploadText_ = false;
    static inline std::shared_ptr<AsyncOperation> ao_;
    std::string destino_;
};

}  // namespace rieles

namespace rieles {

// The pictures of the transition: two panels that close in from the sides as the screen is covered and
// open again as it is uncovered, with the loading caption between them once they meet.
class CortinaDeTransicion final : public Component {
public:
    RectTransform* izquierda = nullptr;
    RectTransform* derecha = nullptr;
    CanvasGroup* caption = nullptr;  // the loading caption and its band

protected:
    void LateUpdate() override;
};

}  // namespace rieles
