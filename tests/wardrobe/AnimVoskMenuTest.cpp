/*
 * Checks which animation triggers the menu character queues, with the tests calling the state
 * hooks by hand in place of a running animation. Each hook or touch sets triggers on the fixture's
 * Animator, and SetTrigger collects them for comparison. The name lists and the random source are
 * statics of AnimVoskMenu, so SetUp resets the run before each test, and a test that replaces
 * randomInclusive puts back nullptr.
 */
#include "wardrobe/AnimVoskMenu.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <set>

namespace rieles {
namespace {

struct VoskFixture : ::testing::Test {
    Engine engine;
    HeadlessBackend headless{engine};
    Animator animator;
    void SetUp() override { AnimVoskMenu::ResetRun(); }
    // The menu scene's character: driver on the root, animator reference and the state hooks below it.
    AnimVoskMenu* MenuCharacter() {
        auto* root = GameObject::Create("Vosk");
        auto* body = GameObject::Create("Body", &root->transform());
        body->AddComponent<AnimVoskReference>()->animatorRef = &animator;
        body->AddComponent<OnAnimIdle>();
        body->AddComponent<OnAnimFun>();
        body->AddComponent<OnAnimExtra>()->goToBasic = true;
        // The driver goes on last, when the animator reference below it already exists: the first
        // test expects `animator` to be set without running a frame.
        return root->AddComponent<AnimVoskMenu>();
    }
    // Joins the names of all triggers found set, so two at once give a text that equals neither
    // name, and none gives an empty string.
    std::string SetTrigger(const auto& names) {
        std::string set;
        for (const auto& n : names)
            if (animator.ConsumeTrigger(n)) set += n;
        return set;
    }
};

TEST_F(VoskFixture, GreetsFirstThenAlternatesIdleAndPlayfulEachListCycling) {
    auto* vosk = MenuCharacter();
    ASSERT_EQ(vosk->animator, &animator);
    EXPECT_EQ(AnimVoskMenu::animationNames[0], "ola");
    vosk->StartAnimFun();
    EXPECT_EQ(SetTrigger(AnimVoskMenu::animationNames), "ola");

    auto* body = GameObject::Find("Body");
    std::set<std::string> idles, funs;
    // Six rounds must give six different playful names, so none repeats, but only three different
    // idles, so that list has started over.
    for (int i = 0; i < 6; ++i) {
        body->GetComponent<OnAnimFun>()->OnStateEnter();  // a playful state began: queue an idle
        idles.insert(SetTrigger(AnimVoskMenu::animationIdles));
        body->GetComponent<OnAnimIdle>()->OnStateEnter();  // an idle began: queue a playful one
        funs.insert(SetTrigger(AnimVoskMenu::animationNames));
    }
    EXPECT_EQ(idles.size(), 3u);
    EXPECT_EQ(funs.size(), 6u);
    EXPECT_FALSE(animator.GetBool("interrupt"));
}

TEST_F(VoskFixture, ShuffledOncePerRunAndTouchesInterrupt) {
    int calls = 0;
    AnimVoskMenu::randomInclusive = [&](int lo, int hi) {
        ++calls;
        return hi;  // always swap with the last entry
    };
    MenuCharacter();
    const int firstLoad = calls;
    EXPECT_GT(firstLoad, 0);
    // The fake random source always picks the last entry, yet the greeting is still first: the
    // shuffle must leave entry 0 alone.
    EXPECT_EQ(AnimVoskMenu::animationNames[0], "ola");
    auto* second = MenuCharacter();  // a later menu load keeps the order
    EXPECT_EQ(calls, firstLoad);
    EXPECT_EQ(AnimVoskMenu::Instance(), second);

    second->VoskTocado();
    EXPECT_TRUE(animator.GetBool("interrupt"));
    EXPECT_EQ(SetTrigger(AnimVoskMenu::animationNames), "ola");
    second->AnimarDisparo();
    EXPECT_TRUE(animator.GetTrigger("disparo"));
    // Two characters exist by now, but both bodies refer to the same animator, so the triggers
    // checked below are shared.
    GameObject::Find("Body")->GetComponent<OnAnimExtra>()->OnStateEnter();
    EXPECT_FALSE(animator.GetTrigger("disparo"));  // all triggers reset, then back to an idle
    EXPECT_EQ(SetTrigger(AnimVoskMenu::animationIdles).empty(), false);
    // The lambda refers to the local `calls`, so it must not stay installed after this test
    // returns.
    AnimVoskMenu::randomInclusive = nullptr;
}

TEST_F(VoskFixture, ShuffleKeepsEveryEntry) {
    std::array<std::string, 6> a{"a", "b", "c", "d", "e", "f"};
    // Picks the middle of the range, for example 3 for 1 to 5, so the result is repeatable and
    // within bounds.
    AnimVoskMenu::randomInclusive = [](int lo, int hi) { return (lo + hi) / 2; };
    // Shuffling starts at index 1, which keeps "a" in place; six distinct values afterwards show
    // that entries were swapped and none was overwritten.
    AnimVoskMenu::Shuffle(a, 1);
    EXPECT_EQ(a[0], "a");
    EXPECT_EQ(std::set<std::string>(a.begin(), a.end()).size(), 6u);
    AnimVoskMenu::randomInclusive = nullptr;
}

}  // namespace
}  // namespace rieles
