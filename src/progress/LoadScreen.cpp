/*
 * Runs the loading scene as one of two coroutines, picked in Start by the static logosShowed flag.
 * The first-visit routine moves on through flags polled each time it waits: fundido_, set when a
 * logo's tween is killed, and then the save system's readiness.
 */
#include "progress/LoadScreen.h"

#include "engine/anim/Tween.h"
#include "engine/core/Log.h"
#include "progress/SaveManager.h"
#include "progress/TransicionManager.h"

namespace rieles {

void LoadScreen::Start() {
    for (Image* logo : _logos)
        if (logo) logo->SetAlpha(0.0f);
    StartRoutine(logosShowed ? Restart() : PrimeraVez());
}

bool LoadScreen::SaveListo() const { return saveListo ? saveListo() : SaveManager::initialized; }

Routine LoadScreen::PrimeraVez() {
    for (std::size_t i = 0; i < _logos.size(); ++i) {
        Image* logo = _logos[i];
        if (!logo) continue;
        logo_ = static_cast<int>(i);
        fundido_ = false;
        // The tween's callbacks hold a raw logo pointer, so they test this reference before using
        // it in case the logo is gone.
        const Ref<Component> ref = logo->ref();
        Tweens::ToFloat([logo, ref] { return ref ? logo->Alpha() : 0.0f; },
                        [logo, ref](float a) {
                            if (ref) logo->SetAlpha(a);
                        },
                        1.0f, kFade)
            .SetDelay(kRetardo)
            .SetEase(Ease::InOutQuad)
            .SetLoops(2, LoopType::Yoyo)
            .SetTarget(logo)
            .OnKill([this, self = this->ref()] {
                if (self) fundido_ = true;
            });
        // Logos run one at a time: 0.2 s delay and 1.2 s each way, about 2.6 s per logo.
        co_await WaitUntil{[this] { return fundido_; }};
    }
    logo_ = -1;
    esperandoSave_ = true;
    co_await WaitUntil{[this] { return SaveListo(); }};
    esperandoSave_ = false;
    // Set only once the save is ready, so a scene left earlier shows the logos again.
    logosShowed = true;
    TransicionManager::IniciarTransicion(TransicionManager::MENU_SCENE_NAME, 0.0f, false);
}

Routine LoadScreen::Restart() {
    co_await WaitForSeconds{kEsperaRestart};
    SceneManager::LoadScene(TransicionManager::MENU_SCENE_NAME);
}

}  // namespace rieles
