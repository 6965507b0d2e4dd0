#pragma once
// The menu character's animation loop: it greets first, then alternates idle and playful animations, each
// list cycling in an order shuffled once per run; it celebrates, reacts to touches, to starting a level and to
// the wardrobe. The animator's state hooks (`OnAnimIdle`, `OnAnimFun`, `OnAnimExtra`) call back into it when
// their state is entered.

#include "engine/anim/Animator.h"
#include "engine/scene/GameObject.h"

#include <array>
#include <functional>
#include <string>

namespace rieles {

// Marks the character's animator.
class AnimVoskReference : public Component {
public:
    Animator* animatorRef = nullptr;
};

class AnimVoskMenu : public Component {
public:
    static AnimVoskMenu* Instance() { return instance_; }

    static inline bool hasSaluted = false;
    static inline std::array<std::string, 6> animationNames{"ola", "ninja", "grulla", "hora", "mano", "vuelta"};
    static inline std::array<std::string, 3> animationIdles{"idle_basic", "idle_cruza", "idle_cintura"};
    static inline std::array<std::string, 2> animationFestejos{"festejo", "aplauso"};
    static inline int indiceAnimNames = 0;
    static inline int indiceAnimIdles = 0;
    static inline int indiceAnimFestejos = 0;

    // The character's animator; found under the driver's object (an AnimVoskReference) when not set.
    Animator* animator = nullptr;
    // A uniform random integer in [lo, hi]; by default the engine's random source.
    static inline std::function<int(int, int)> randomInclusive;

    void StartAnimIdle();
    void StartAnimFun();
    void OnStartAnimIdle();
    void OnStartAnimFun();
    void StartAnimExtra(bool goToBasic);
    void ResetAllTriggers();
    void VolverAIdle();
    void VoskTocado();
    void Festejar();
    void AnimarDisparo();
    void AnimarVestuario();

    template <std::size_t N>
    static void Shuffle(std::array<std::string, N>& array, int startIndex);

    // Back to the state of a new run; for tests.
    static void ResetRun();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    template <std::size_t N>
    void Next(const std::array<std::string, N>& list, int& index);
    static inline AnimVoskMenu* instance_ = nullptr;
};

// State hooks: placed on states of the character's animator, they run when their state is entered and call
// the driver found among the animator object's parents.
class AnimatorStateHook : public Component {
public:
    // The scene calls this when the hooked state is entered.
    virtual void OnStateEnter() = 0;

protected:
    AnimVoskMenu* Driver() const { return gameObject()->GetComponentInParent<AnimVoskMenu>(); }
};

class OnAnimIdle : public AnimatorStateHook {
public:
    void OnStateEnter() override {
        if (auto* d = Driver()) d->OnStartAnimIdle();
    }
};

class OnAnimFun : public AnimatorStateHook {
public:
    void OnStateEnter() override {
        if (auto* d = Driver()) d->OnStartAnimFun();
    }
};

class OnAnimExtra : public AnimatorStateHook {
public:
    bool goToBasic = false;
    void OnStateEnter() override {
        if (auto* d = Driver()) d->StartAnimExtra(goToBasic);
    }
};

template <std::size_t N>
void AnimVoskMenu::Shuffle(std::array<std::string, N>& array, int startIndex) {
    for (int i = startIndex; i < static_cast<int>(N) - 1; ++i) {
        const int j = randomInclusive(i, static_cast<int>(N) - 1);
        std::swap(array[static_cast<std::size_t>(i)], array[static_cast<std::size_t>(j)]);
    }
}

}  // namespace rieles
