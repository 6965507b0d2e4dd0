/*
 * Checks the headless backend itself, on which the other engine tests rely: how many frames a run
 * executes, when it stops, and that simulated input gets repeatable stamps. Time advances by a
 * fixed step per frame, so frame counts and stamps can be compared with worked-out values.
 */
#include <gtest/gtest.h>

#include "HeadlessFixture.h"
#include "engine/core/Time.h"

namespace rieles::test {
namespace {

TEST_F(EngineTest, RunUntilStopsWhenTheConditionHoldsOrAtTheLimit) {
    struct Case {
        const char* name;
        std::uint64_t target;
        int maxFrames;
        bool reached;
        std::uint64_t framesRun;
    };
    const Case cases[] = {
        {"reached", 5, 100, true, 5},
        {"already true: no frame runs", 0, 100, true, 0},
        {"limit", 1000, 20, false, 20},
    };
    for (const Case& c : cases) {
        const std::uint64_t start = headless.FramesRun();
        // All cases share one engine, so the goal is relative to the present frame count. A target
        // of 0 already holds, and the condition must be tested before the first frame.
        const std::uint64_t goal = Time::FrameCount() + c.target;
        EXPECT_EQ(headless.RunUntil([&] { return Time::FrameCount() >= goal; }, c.maxFrames), c.reached) << c.name;
        EXPECT_EQ(headless.FramesRun() - start, c.framesRun) << c.name;
    }
}

TEST_F(EngineTest, TapSpansTwoFrames) {
    headless.Tap(2, {30, 40}, 0.005);
    std::vector<TouchPhase> phases;
    for (int i = 0; i < 3; ++i) {
        headless.RunFrame();
        // Stationary here marks a frame without touches, which the count of 0 below confirms.
        phases.push_back(Input::TouchCount() > 0 ? Input::GetTouch(0).phase : TouchPhase::Stationary);
    }
    EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended, TouchPhase::Stationary}));
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(EngineTest, QuitRequestStopsTheRun) {
    struct Quitter : Component {
        void Update() override {
            if (Time::FrameCount() == 3) Engine::Current()->RequestQuit();
        }
    };
    GameObject::Create("q")->AddComponent<Quitter>();
    EXPECT_EQ(headless.RunFrames(10), 3);
}

TEST_F(EngineTest, SameRunTwiceGivesTheSameStamps) {
    auto run = [] {
        std::vector<double> stamps;
        Engine e;
        HeadlessBackend h(e, 1.0 / 50.0);
        for (int i = 0; i < 5; ++i) {
            h.TouchBegin(i, {0, 0}, 0.003 * i);
            h.TouchEnd(i, {0, 0}, 0.019);
            h.RunFrame();
            // Finger i's Ended record comes one frame later, when i has moved on, so each frame
            // adds just its own Began stamp.
            for (const Touch& t : Input::Touches())
                if (t.fingerId == i) stamps.push_back(t.time);
        }
        return stamps;
    };
    engine.Quit();  // the fixture's engine steps aside
    const auto first = run();
    EXPECT_EQ(first, run());
    // Two frames of 0.02 s had run before finger 2 went down 0.006 s later: 0.046 s.
    EXPECT_NEAR(first[2], 2 * 0.02 + 0.006, 1e-12);
}

}  // namespace
}  // namespace rieles::test
