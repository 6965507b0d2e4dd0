/*
 * Runs a headless engine one frame at a time and compares the exact list of component callbacks
 * with the expected one. Recorder components write "name:Callback" lines into a shared log, and
 * log.Take() returns the lines gathered since it was last called, so a test takes and drops the
 * setup lines before the step it checks. The order of lines matters as much as their presence.
 * Together the tests fix when objects wake, start, update, switch off and go, both inside and
 * between frames.
 */
#include <gtest/gtest.h>

#include "HeadlessFixture.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SingleInstance.h"

namespace rieles::test {
namespace {

using Lines = std::vector<std::string>;

// Awake and OnEnable come inside Make, before any frame has run, while Start waits for the first
// frame and is not repeated in the second. Quit sends its three calls at once, without another
// frame.
TEST_F(EngineTest, CallsComeInLifecycleOrder) {
    Make("a", nullptr, true);
    EXPECT_EQ(log.Take(), (Lines{"a:Awake", "a:OnEnable"}));
    headless.RunFrame();
    EXPECT_EQ(log.Take(), (Lines{"a:Start", "a:Update", "a:LateUpdate"}));
    headless.RunFrame();
    EXPECT_EQ(log.Take(), (Lines{"a:Update", "a:LateUpdate"}));
    engine.Quit();
    EXPECT_EQ(log.Take(), (Lines{"a:OnApplicationQuit", "a:OnDisable", "a:OnDestroy"}));
}

// An object made during an Update wakes at once and first runs in the next frame, before its first Update.
class Spawner : public Component {
public:
    Spawner(CallLog& log) : log_(log) {}
    void Update() override {
        // The frame count is 1 during the first frame, so this holds in the second one alone.
        // Without the test a new child would be made in every Update.
        if (Time::FrameCount() == 2) {
            GameObject* go = GameObject::Create("child");
            go->AddComponent<Recorder>(log_, "child", true);
        }
    }
    CallLog& log_;
};

// The first Take covers two frames yet shows just the child's waking, which proves that the frame
// it was made in did not go on to start or update it.
TEST_F(EngineTest, ObjectMadeDuringAFrameStartsInTheNext) {
    GameObject::Create("spawner")->AddComponent<Spawner>(log);
    headless.RunFrame();
    headless.RunFrame();
    EXPECT_EQ(log.Take(), (Lines{"child:Awake", "child:OnEnable"}));
    headless.RunFrame();
    EXPECT_EQ(log.Take(), (Lines{"child:Start", "child:Update", "child:LateUpdate"}));
}

TEST_F(EngineTest, ComponentAddedToActiveObjectWakesAtOnce) {
    GameObject* go = GameObject::Create("holder");
    headless.RunFrame();
    // Without the third argument the Recorder logs no Update or LateUpdate lines, so the next
    // frame shows Start alone.
    go->AddComponent<Recorder>(log, "late");
    EXPECT_EQ(log.Take(), (Lines{"late:Awake", "late:OnEnable"}));
    headless.RunFrame();
    EXPECT_EQ(log.Take(), (Lines{"late:Start"}));
}

TEST_F(EngineTest, InactiveObjectSleepsUntilActivated) {
    GameObject* go = GameObject::Create("sleeper");
    // Must come before AddComponent, since a component added to an active object wakes at once.
    go->SetActive(false);
    go->AddComponent<Recorder>(log, "s");
    headless.RunFrames(2);
    EXPECT_TRUE(log.Take().empty());
    go->SetActive(true);
    EXPECT_EQ(log.Take(), (Lines{"s:Awake", "s:OnEnable"}));
    headless.RunFrame();
    EXPECT_EQ(log.Take(), (Lines{"s:Start"}));
}

TEST_F(EngineTest, SwitchingAParentSwitchesItsSubtreeButNotDisabledParts) {
    GameObject* parent = Make("p");
    GameObject* child = Make("c", &parent->transform());
    GameObject* grandchild = Make("g", &child->transform());
    GameObject* off = Make("off", &parent->transform());
    off->SetActive(false);
    headless.RunFrame();
    // Drops the waking lines and those from switching "off" off, so that the next list holds the
    // effect of the parent alone.
    log.Take();

    // The calls go from parent to child. Children keep their own ActiveSelf flag and lose only
    // ActiveInHierarchy, which is how they can return to their former state later.
    parent->SetActive(false);
    EXPECT_EQ(log.Take(), (Lines{"p:OnDisable", "c:OnDisable", "g:OnDisable"}));
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_FALSE(child->ActiveInHierarchy());

    child->GetComponent<Recorder>()->SetEnabled(false);  // a component switched off by itself stays off
    parent->SetActive(true);
    // "c" logs nothing because its component is disabled, but its object is active again, so "g"
    // below it still wakes up. "off" was switched off by itself and stays so.
    EXPECT_EQ(log.Take(), (Lines{"p:OnEnable", "g:OnEnable"}));
    EXPECT_FALSE(off->ActiveInHierarchy());
    (void)grandchild;
}

// OnDisable is logged ahead of the other component's Update, and "a" gets no Update in that frame.
TEST_F(EngineTest, DisablingOneComponentLeavesTheOthers) {
    GameObject* go = GameObject::Create("two");
    auto* a = go->AddComponent<Recorder>(log, "a", true);
    go->AddComponent<Recorder>(log, "b", true);
    headless.RunFrame();
    log.Take();
    a->SetEnabled(false);
    headless.RunFrame();
    EXPECT_EQ(log.Take(), (Lines{"a:OnDisable", "b:Update", "b:LateUpdate"}));
}

TEST_F(EngineTest, DestroyWaitsForTheEndOfTheFrame) {
    struct Killer : Component {
        // Filled in after AddComponent returns, which is early enough because Update first runs in
        // a later frame.
        GameObject* victim = nullptr;
        void Update() override {
            if (Time::FrameCount() == 2) Destroy(victim);
        }
    };
    GameObject* victim = Make("v", nullptr, true);
    GameObject::Create("k")->AddComponent<Killer>()->victim = victim;
    // A Ref turns false once its object is destroyed, so it can be tested after the frame in which
    // the object went.
    const Ref<GameObject> ref = victim->ref();
    headless.RunFrame();
    log.Take();
    headless.RunFrame();
    // Still updated in the frame it was destroyed in (it comes first), then gone at the frame's end.
    EXPECT_EQ(log.Take(), (Lines{"v:Update", "v:LateUpdate", "v:OnDisable", "v:OnDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_EQ(GameObject::Find("v"), nullptr);
    EXPECT_TRUE(victim->IsDestroyed()) << "a pointer held across the frame's end can still be asked";
}

TEST_F(EngineTest, DelayedDestroyCountsGameSeconds) {
    GameObject* go = Make("d");
    Destroy(go, 0.5f);
    const Ref<GameObject> ref = go->ref();
    // 29 frames of 1/60 s make about 0.483 s, still short of the half second.
    headless.RunFrames(29);
    EXPECT_TRUE(ref);
    headless.RunFrame();  // 30 frames of 1/60 s
    EXPECT_FALSE(ref);
}

TEST_F(EngineTest, DestroyingAParentTakesItsChildren) {
    GameObject* parent = Make("p");
    Make("c", &parent->transform());
    Destroy(parent);
    // Destroy only marks the parent here, so the child can still be found until the frame has run.
    EXPECT_NE(GameObject::Find("c"), nullptr);
    headless.RunFrame();
    EXPECT_EQ(GameObject::Find("c"), nullptr);
    const Lines lines = log.Take();
    // Counts lines instead of comparing the whole list, so the test asks for exactly one OnDestroy
    // per object without fixing which comes first.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "c:OnDestroy"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "p:OnDestroy"), 1);
}

// The frame skips Start, yet OnDisable and OnDestroy still come, so whatever Awake and OnEnable
// set up can be undone there.
TEST_F(EngineTest, ObjectDestroyedBeforeItsFirstRunNeverStarts) {
    GameObject* go = Make("x");
    Destroy(go);
    headless.RunFrame();
    EXPECT_EQ(log.Take(), (Lines{"x:Awake", "x:OnEnable", "x:OnDisable", "x:OnDestroy"}));
}

TEST_F(EngineTest, DestroyingOneComponentLeavesItsObject) {
    GameObject* go = GameObject::Create("o");
    auto* a = go->AddComponent<Recorder>(log, "a", true);
    go->AddComponent<Recorder>(log, "b", true);
    headless.RunFrame();
    log.Take();
    Destroy(a);
    // GetComponent gives the first match, and "a" was added before "b".
    EXPECT_EQ(go->GetComponent<Recorder>(), a) << "still there until the frame ends";
    headless.RunFrame();
    // All Updates come before the first LateUpdate, and "a" takes part in both before it is
    // removed at the frame's end.
    EXPECT_EQ(log.Take(), (Lines{"a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate", "a:OnDisable", "a:OnDestroy"}));
    EXPECT_EQ(go->GetComponents<Recorder>().size(), 1u);
    headless.RunFrame();
    EXPECT_EQ(log.Take(), (Lines{"b:Update", "b:LateUpdate"}));
}

// A component that throws is logged and skipped; the frame goes on for everyone else.
TEST_F(EngineTest, ThrowingComponentDoesNotStopTheFrame) {
    struct Thrower : Component {
        void Update() override { throw std::runtime_error("fallo"); }
    };
    // The throwing object is made between two recorders and updates run in order of creation, so
    // "after:Update" is reached only if the loop carries on past it.
    Make("before", nullptr, true);
    GameObject::Create("bad")->AddComponent<Thrower>();
    Make("after", nullptr, true);
    headless.RunFrame();
    // Drops the first frame, whose lines also include waking and starting.
    log.Take();
    headless.RunFrame();
    EXPECT_EQ(log.Take(), (Lines{"before:Update", "after:Update", "before:LateUpdate", "after:LateUpdate"}));
}

}  // namespace
}  // namespace rieles::test
