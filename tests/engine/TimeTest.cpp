/*
 * Checks the game, unscaled and real-time clocks against hand-computed totals while a headless
 * engine runs a set number of frames of fixed length. A Stepper component counts the Update and
 * FixedUpdate calls it gets, which ties the clocks to what components see. The time scale and
 * fixed step are set through static Time calls, and the last test shows that constructing a new
 * Engine resets the clock.
 */
#include <gtest/gtest.h>

#include "HeadlessFixture.h"
#include "engine/core/Time.h"

namespace rieles::test {
namespace {

struct Stepper : Component {
    int fixed = 0;
    int updates = 0;
    double lastFixedDelta = 0;
    void FixedUpdate() override {
        ++fixed;
        // Inside FixedUpdate, DeltaTime gives the fixed step and not the frame's length.
        lastFixedDelta = Time::DeltaTime();
    }
    void Update() override { ++updates; }
};

struct ClockCase {
    const char* name;
    float timeScale;
    double step;
    int frames;
    double gameTime;
    double unscaledTime;
    int fixedCalls;  // at the default fixed step of 0.02 s
};

class TimeClocks : public EngineTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(TimeClocks, ScaledAndUnscaledClocks) {
    const ClockCase& c = GetParam();
    Stepper* s = GameObject::Create("s")->AddComponent<Stepper>();
    headless.SetStepSeconds(c.step);
    Time::SetTimeScale(c.timeScale);
    headless.RunFrames(c.frames);
    EXPECT_NEAR(Time::GameTime(), c.gameTime, 1e-6) << c.name;
    EXPECT_NEAR(Time::UnscaledTime(), c.unscaledTime, 1e-9) << c.name;
    EXPECT_NEAR(Time::RealtimeSinceStartup(), c.unscaledTime, 1e-9) << c.name;
    EXPECT_EQ(Time::FrameCount(), static_cast<std::uint64_t>(c.frames)) << c.name;
    // Update runs once a frame even at time scale 0, while FixedUpdate follows game time and stops
    // with it.
    EXPECT_EQ(s->updates, c.frames) << c.name;
    EXPECT_EQ(s->fixed, c.fixedCalls) << c.name;
    EXPECT_NEAR(Time::UnscaledDeltaTime(), c.step, 1e-6) << c.name;
    // A frame adds at most 1/3 s of game time before scaling: three 1 s frames give 3 × 1/3 = 1 s,
    // hence 1 / 0.02 = 50 fixed calls, while unscaled time reaches 3 s.
    EXPECT_NEAR(Time::DeltaTime(), std::min(c.step, 1.0 / 3.0) * c.timeScale, 1e-6) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Clocks, TimeClocks,
                         ::testing::Values(ClockCase{"one second at 60 Hz", 1.0f, 1.0 / 60, 60, 1.0, 1.0, 50},
                                           ClockCase{"paused", 0.0f, 1.0 / 60, 60, 0.0, 1.0, 0},
                                           ClockCase{"half speed", 0.5f, 1.0 / 60, 60, 0.5, 1.0, 25},
                                           ClockCase{"long frames are clamped in game time", 1.0f, 1.0, 3, 1.0, 3.0, 50}));

TEST_F(EngineTest, FixedStepIsSettableAndSeenInsideFixedUpdate) {
    Stepper* s = GameObject::Create("s")->AddComponent<Stepper>();
    Time::SetFixedDeltaTime(1.0f / 120.0f);
    Time::SetFixedDeltaTime(-1.0f);  // ignored
    // 60 frames make 1 s of game time, and at 1/120 s a step that is 120 fixed calls.
    headless.RunFrames(60);
    EXPECT_EQ(s->fixed, 120);
    EXPECT_FLOAT_EQ(static_cast<float>(s->lastFixedDelta), 1.0f / 120.0f);
    Time::SetTimeScale(-3.0f);  // taken as 0
    EXPECT_EQ(Time::TimeScale(), 0.0f);
}

TEST_F(EngineTest, NewEngineStartsTheClockAgain) {
    headless.RunFrames(10);
    Time::SetTimeScale(0.5f);
    engine.Quit();
    Engine next;
    EXPECT_EQ(Time::FrameCount(), 0u);
    EXPECT_EQ(Time::UnscaledTime(), 0.0);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
}

}  // namespace
}  // namespace rieles::test
