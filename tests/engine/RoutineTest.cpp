/*
 * Runs coroutines on components of a headless engine and checks in which frame they go on, and
 * what ends them. StartRoutine runs a body straight away up to its first wait; after that, running
 * frames resumes it. Most tests note the frame count after a wait and compare it with a
 * hand-worked number. The rest ask the engine's routine list whether a handle still runs, or count
 * how far a body got. They cover nesting, exceptions, stopping and the release of locals as well.
 */
#include <gtest/gtest.h>

#include "HeadlessFixture.h"
#include "engine/core/Time.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Scene.h"

namespace rieles::test {
namespace {

// A component that runs the routine it is handed and notes the frame in which it finished.
class Host : public Component {
public:
    // Stays 0 if the routine never gets past its wait, which is what an expected frame of 0 stands
    // for.
    std::uint64_t doneFrame = 0;
    int steps = 0;
};

// The coroutine keeps its own copies of kind and seconds but only a reference to the host, which
// must therefore outlive it.
Routine Waits(Host& h, int kind, float seconds) {
    switch (kind) {
        case 0: co_await WaitForSeconds{seconds}; break;
        case 1: co_await WaitForSecondsRealtime{seconds}; break;
    }
    h.doneFrame = Time::FrameCount();
}

struct SecondsCase {
    const char* name;
    int kind;  // 0 game seconds, 1 real seconds
    float timeScale;
    std::uint64_t expectedFrame;  // 0: never within the run
};

class RoutineSeconds : public EngineTest, public ::testing::WithParamInterface<SecondsCase> {};

TEST_P(RoutineSeconds, WaitsFollowTheirClock) {
    const SecondsCase& c = GetParam();
    Host* h = GameObject::Create("host")->AddComponent<Host>();
    Time::SetTimeScale(c.timeScale);
    h->StartRoutine(Waits(*h, c.kind, 0.5f));
    headless.RunFrames(120);
    EXPECT_EQ(h->doneFrame, c.expectedFrame) << c.name;
}

// Half a second at 1/60 s per frame is 30 frames. Scale 2 doubles the game time of each frame and
// halves that to 15, scale 0 adds no game time at all, and real seconds take 30 frames whatever
// the scale.
INSTANTIATE_TEST_SUITE_P(Clocks, RoutineSeconds,
                         ::testing::Values(SecondsCase{"game seconds at scale 1", 0, 1.0f, 30},
                                           SecondsCase{"game seconds at scale 2", 0, 2.0f, 15},
                                           SecondsCase{"game seconds at scale 0 never end", 0, 0.0f, 0},
                                           SecondsCase{"real seconds at scale 0", 1, 0.0f, 30},
                                           SecondsCase{"real seconds at scale 2", 1, 2.0f, 30}));

TEST_F(EngineTest, EveryWaitLastsItsOwnSpan) {
    Host* h = GameObject::Create("host")->AddComponent<Host>();
    std::vector<std::string> trace;
    bool flag = false;
    // The captures live in the lambda object, not in the coroutine, so body must be a named
    // variable that lasts for as long as the routine runs.
    auto body = [&]() -> Routine {
        trace.push_back("start@" + std::to_string(Time::FrameCount()));
        co_await NextFrame{};
        trace.push_back("next@" + std::to_string(Time::FrameCount()));
        co_await WaitForEndOfFrame{};
        trace.push_back("eof@" + std::to_string(Time::FrameCount()));
        co_await WaitForEndOfFrame{};  // from the end of a frame: the end of the next one
        trace.push_back("eof@" + std::to_string(Time::FrameCount()));
        co_await WaitUntil{[&] { return flag; }};
        trace.push_back("until@" + std::to_string(Time::FrameCount()));
        co_await WaitWhile{[&] { return flag; }};
        trace.push_back("while@" + std::to_string(Time::FrameCount()));
    };
    h->StartRoutine(body());
    headless.RunFrames(4);
    flag = true;
    headless.RunFrames(2);
    flag = false;
    headless.RunFrames(2);
    // The body starts before any frame, at 0. The first end-of-frame wait ends in the same frame
    // 1, the second in frame 2. The flag is set after frame 4 and seen in 5, then cleared after
    // frame 6 and seen in 7.
    EXPECT_EQ(trace, (std::vector<std::string>{"start@0", "next@1", "eof@1", "eof@2", "until@5", "while@7"}));
}

TEST_F(EngineTest, RoutineWaitsForTheOneItStarts) {
    Host* h = GameObject::Create("host")->AddComponent<Host>();
    std::vector<std::string> trace;
    auto inner = [&](int n) -> Routine {
        for (int i = 0; i < n; ++i) co_await NextFrame{};
        trace.push_back("inner@" + std::to_string(Time::FrameCount()));
    };
    auto outer = [&]() -> Routine {
        co_await inner(2);  // inline
        trace.push_back("after inline@" + std::to_string(Time::FrameCount()));
        RoutineHandle other = h->StartRoutine(inner(3));
        co_await other;  // started on its own
        trace.push_back("after handle@" + std::to_string(Time::FrameCount()));
        co_await h->StartRoutine(inner(1));  // started and awaited in one expression
        trace.push_back("after both@" + std::to_string(Time::FrameCount()));
    };
    h->StartRoutine(outer());
    headless.RunFrames(10);
    // An inline wait hands back in the frame its inner routine ends: two waits, so both at 2.
    // Waiting on a handle costs one frame more: inner(3) starts at 2 and ends at 5, and the caller
    // goes on at 6. Then inner(1) ends at 7 and the caller goes on at 8.
    EXPECT_EQ(trace, (std::vector<std::string>{"inner@2", "after inline@2", "inner@5", "after handle@6", "inner@7",
                                               "after both@8"}));
}

TEST_F(EngineTest, RoutinesEndWithTheirComponentOrObject) {
    struct Case {
        const char* name;
        void (*act)(GameObject*, Host*);
        bool stillRunning;
    };
    const Case cases[] = {
        {"component destroyed", [](GameObject*, Host* h) { Destroy(h); }, false},
        {"object destroyed", [](GameObject* go, Host*) { Destroy(go); }, false},
        {"object deactivated", [](GameObject* go, Host*) { go->SetActive(false); }, false},
        {"component disabled", [](GameObject*, Host* h) { h->SetEnabled(false); }, true},
        {"stop all", [](GameObject*, Host* h) { h->StopAllRoutines(); }, false},
    };
    for (const Case& c : cases) {
        GameObject* go = GameObject::Create(c.name);
        Host* h = go->AddComponent<Host>();
        // The host is passed as a parameter, so the reference is kept in the coroutine itself and
        // not in the lambda.
        auto counting = [](Host& host) -> Routine {
            for (;;) {
                ++host.steps;
                co_await NextFrame{};
            }
        };
        RoutineHandle r = h->StartRoutine(counting(*h));
        headless.RunFrame();
        c.act(go, h);
        // Destroy takes effect at the end of a frame, so one must run before the result is asked
        // for.
        headless.RunFrame();
        EXPECT_EQ(engine.routines().IsRunning(r), c.stillRunning) << c.name;
        // Ends the routine of the disabled component, which is still running, so that it does not
        // go on into the next case.
        engine.routines().Stop(r);
    }
}

TEST_F(EngineTest, RoutineCanStopItselfAndDeactivateItsObject) {
    GameObject* go = GameObject::Create("self");
    Host* h = go->AddComponent<Host>();
    auto body = [](GameObject* self, Host& host) -> Routine {
        ++host.steps;
        self->SetActive(false);  // ends this routine at its next wait
        ++host.steps;
        co_await NextFrame{};
        ++host.steps;
    };
    RoutineHandle r = h->StartRoutine(body(go, *h));
    // The body ran inside StartRoutine and reached its wait with the object already inactive, so
    // it is over by the time the handle comes back. The two steps before the wait were both
    // counted, and the third never is.
    EXPECT_FALSE(engine.routines().IsRunning(r));
    headless.RunFrames(3);
    EXPECT_EQ(h->steps, 2);
}

TEST_F(EngineTest, RoutineIsRefusedWhereItCouldNotRun) {
    auto body = []() -> Routine { co_await NextFrame{}; };
    GameObject* go = GameObject::Create("off");
    Host* h = go->AddComponent<Host>();
    go->SetActive(false);
    EXPECT_FALSE(h->StartRoutine(body())) << "inactive object";

    // Starts as true, so the check below fails if the builder never ran as well as if the start
    // was accepted.
    bool startedWhileBuilding = true;
    SceneManager::Register("Held", [&](Scene& s) {
        startedWhileBuilding = static_cast<bool>(s.CreateObject("h")->AddComponent<Host>()->StartRoutine(body()));
    });
    auto op = SceneManager::LoadSceneAsync("Held");
    // Keeps the scene from being activated, so its builder runs while the objects it makes still
    // sleep.
    op->SetAllowSceneActivation(false);
    headless.RunFrames(3);
    EXPECT_FALSE(startedWhileBuilding) << "scene still held";
    EXPECT_EQ(engine.routines().RunningCount(), 0u);
}

TEST_F(EngineTest, ExceptionInANestedRoutineReachesItsCaller) {
    Host* h = GameObject::Create("host")->AddComponent<Host>();
    auto failing = []() -> Routine {
        // Waiting first means that the throw happens in a later frame and not inside the
        // StartRoutine call.
        co_await NextFrame{};
        throw std::runtime_error("boom");
    };
    bool caught = false;
    auto outer = [&]() -> Routine {
        try {
            co_await failing();
        } catch (const std::runtime_error&) {
            caught = true;
        }
    };
    h->StartRoutine(outer());
    headless.RunFrames(2);
    EXPECT_TRUE(caught);
    // The outer routine went on after its catch and finished, so neither of the two is left
    // behind.
    EXPECT_EQ(engine.routines().RunningCount(), 0u);
}

}  // namespace
}  // namespace rieles::test

namespace rieles::test {
namespace {

// Locals of a chain of nested routines are released exactly once, whether it ends or is stopped midway.
struct Tracker {
    int* released;
    // Counts destructions. Each Tracker is built in place and never copied, because a copy would
    // be counted too.
    ~Tracker() { ++*released; }
};

TEST_F(EngineTest, NestedChainIsReleasedOnce) {
    struct Case {
        const char* name;
        int framesBeforeStop;  // -1: let it finish
    };
    for (const Case c : {Case{"finished", -1}, Case{"stopped inside the nested one", 1}}) {
        Host* h = GameObject::Create("host")->AddComponent<Host>();
        int released = 0;
        auto inner = [](int* count) -> Routine {
            Tracker t{count};
            co_await NextFrame{};
            co_await NextFrame{};
        };
        // Refers to inner by reference, so both lambdas have to last until the routine has ended,
        // which it does within this turn of the loop.
        auto outer = [&inner](int* count) -> Routine {
            Tracker t{count};
            co_await inner(count);
            co_await NextFrame{};
        };
        RoutineHandle r = h->StartRoutine(outer(&released));
        if (c.framesBeforeStop >= 0) {
            // After one frame the inner routine is at its second wait and the outer one is waiting
            // for it, so both hold a live Tracker when the stop comes.
            headless.RunFrames(c.framesBeforeStop);
            h->StopRoutine(r);
        } else {
            // The chain needs three frames, two for the inner waits and one for the outer, so five
            // are enough.
            headless.RunFrames(5);
        }
        EXPECT_FALSE(engine.routines().IsRunning(r)) << c.name;
        // One Tracker from each routine: less would mean a leaked local, more a double release.
        EXPECT_EQ(released, 2) << c.name;
    }
}

}  // namespace
}  // namespace rieles::test
