/*
 * Drives the menu character by setting triggers on its animator. Awake registers the driver,
 * shuffles the lists and finds the animator; after that the state hooks keep the loop going, since
 * entering an idle state queues a playful animation and the reverse. The lists and their positions
 * are static, so a later driver goes on where the last one stopped.
 */
#include "wardrobe/AnimVoskMenu.h"

#include "engine/core/Random.h"

namespace rieles {

void AnimVoskMenu::Awake() {
    // The newest driver is the registered one; an older driver's object is destroyed.
    if (instance_ && instance_ != this && !instance_->IsDestroyed()) Destroy(instance_->gameObject());
    instance_ = this;
    // Range excludes its upper end, hence hi + 1. A function set beforehand is kept, and one must
    // be in place before the shuffles below call it.
    if (!randomInclusive) randomInclusive = [](int lo, int hi) { return Random::Global().Range(lo, hi + 1); };
    // The flag is static, so a later driver neither reshuffles nor greets again. A disabled driver
    // leaves this to the next one.
    if (enabled() && !hasSaluted) {
        hasSaluted = true;
        indiceAnimNames = indiceAnimIdles = indiceAnimFestejos = 0;
        Shuffle(animationNames, 1);  // the greeting stays first
        Shuffle(animationIdles, 0);
        Shuffle(animationFestejos, 0);
    }
    if (!animator) {
        if (auto* ref = gameObject()->GetComponentInChildren<AnimVoskReference>(true)) animator = ref->animatorRef;
    }
    if (animator) {
        // Every parameter this driver writes exists from the start, so that its first use (seconds into the
        // idle menu) does not allocate.
        auto declarar = [this](const auto& lista) {
            for (const std::string& n : lista)
                if (!animator->HasParameter(n)) animator->ResetTrigger(n);
        };
        declarar(animationNames);
        declarar(animationIdles);
        declarar(animationFestejos);
        // Created only when absent, so a value already set is not overwritten.
        if (!animator->HasParameter("interrupt")) animator->SetBool("interrupt", false);
    }
}

void AnimVoskMenu::OnDestroy() {
    // A replaced driver may be destroyed after the newer one registered, and must not clear that
    // registration.
    if (instance_ == this) instance_ = nullptr;
}

// Sets the current entry's trigger and steps on, wrapping at the end: with 3 entries the index
// runs 0, 1, 2, 0. Without an animator the position stays.
template <std::size_t N>
void AnimVoskMenu::Next(const std::array<std::string, N>& list, int& index) {
    if (!animator) return;
    animator->SetTrigger(list[static_cast<std::size_t>(index)]);
    index = (index + 1) % static_cast<int>(N);
}

void AnimVoskMenu::StartAnimFun() { Next(animationNames, indiceAnimNames); }
void AnimVoskMenu::StartAnimIdle() { Next(animationIdles, indiceAnimIdles); }
void AnimVoskMenu::Festejar() { Next(animationFestejos, indiceAnimFestejos); }

void AnimVoskMenu::OnStartAnimIdle() {
    if (!animator) return;
    animator->SetBool("interrupt", false);
    StartAnimFun();
}

void AnimVoskMenu::OnStartAnimFun() {
    if (!animator) return;
    animator->SetBool("interrupt", false);
    StartAnimIdle();
}

void AnimVoskMenu::StartAnimExtra(bool goToBasic) {
    if (!animator) return;
    // Clearing comes first, or it would also wipe the trigger StartAnimIdle sets.
    ResetAllTriggers();
    if (goToBasic) StartAnimIdle();
}

void AnimVoskMenu::ResetAllTriggers() {
    if (animator) animator->ResetAllTriggers();
}

// Drops what was queued, then raises "interrupt", which stays true until an idle or playful state
// is entered.
void AnimVoskMenu::VolverAIdle() {
    if (!animator) return;
    ResetAllTriggers();
    animator->SetBool("interrupt", true);
    StartAnimFun();
}

void AnimVoskMenu::VoskTocado() { VolverAIdle(); }

void AnimVoskMenu::AnimarDisparo() {
    if (animator) animator->SetTrigger("disparo");
}

void AnimVoskMenu::AnimarVestuario() {
    if (animator) animator->SetTrigger("vestuario");
}

// The lists are written out again because shuffling reordered them in place. The registered driver
// and the random function stay as they are.
void AnimVoskMenu::ResetRun() {
    hasSaluted = false;
    indiceAnimNames = indiceAnimIdles = indiceAnimFestejos = 0;
    animationNames = {"ola", "ninja", "grulla", "hora", "mano", "vuelta"};
    animationIdles = {"idle_basic", "idle_cruza", "idle_cintura"};
    animationFestejos = {"festejo", "aplauso"};
}

}  // namespace rieles
