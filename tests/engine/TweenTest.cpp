/*
 * Checks tweens and sequences by stepping the one shared TweenManager by hand with chosen time
 * steps and comparing the animated locals with values worked out on paper. A tween reads its start
 * value through a getter, writes through a setter and reports through callbacks; a sequence places
 * tweens, pauses and callbacks on one time line and plays them as a single active entry. Update
 * takes game time and real time separately, which the real-time tests rely on. Later tests cover
 * handles that outlive their tween, callbacks that change the set of tweens during a step,
 * throwing callbacks and heap use while stepping.
 */
#include "engine/anim/Tween.h"

#include "engine/anim/Timeline.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

// Counts heap allocations so the per-frame tests can show that stepping tweens allocates nothing.
#include "support/CountAllocations.h"

namespace rieles {
namespace {

// Kills all tweens before and after each test because the manager is shared: one left over would
// go on stepping in the next test, through lambdas that refer to locals long gone.
class TweenTest : public ::testing::Test {
protected:
    void SetUp() override { Tweens::KillAll(); }
    void TearDown() override { Tweens::KillAll(); }
    static void Step(float dt, int frames = 1) {
        // Game and real time get the same step here; tests that need them to differ call Update
        // directly.
        for (int i = 0; i < frames; ++i) TweenManager::Instance().Update(dt, dt);
    }
};

TEST(EaseTest, EndsAndMiddle) {
    struct Case {
        Ease ease;
        float mid;
    };
    // The middles follow from the curves: InQuad gives 0.5² = 0.25, OutQuad 1 - 0.25 = 0.75, and
    // OutCirc sqrt(1 - 0.5²), about 0.866.
    const Case cases[] = {
        {Ease::Linear, 0.5f},      {Ease::InQuad, 0.25f},  {Ease::OutQuad, 0.75f},
        {Ease::InOutQuad, 0.5f},   {Ease::InCubic, 0.125f}, {Ease::OutCubic, 0.875f},
        {Ease::OutCirc, std::sqrt(0.75f)}, {Ease::InCirc, 1.0f - std::sqrt(0.75f)},
        {Ease::InOutCirc, 0.5f},   {Ease::OutSine, std::sqrt(0.5f)}, {Ease::InOutSine, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_NEAR(EaseValue(c.ease, 0.5f), c.mid, 1e-5f);
    }
    // Runs through the enum by number up to OutBounce, so an ease added after that one would not
    // be covered.
    for (int e = 0; e <= static_cast<int>(Ease::OutBounce); ++e) {
        SCOPED_TRACE(e);
        EXPECT_NEAR(EaseValue(static_cast<Ease>(e), 0.0f), 0.0f, 1e-5f);
        EXPECT_NEAR(EaseValue(static_cast<Ease>(e), 1.0f), 1.0f, 1e-5f);
        EXPECT_NEAR(EaseValue(static_cast<Ease>(e), 2.0f), 1.0f, 1e-5f);  // clamped
    }
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

TEST_F(TweenTest, FloatTweenWithEachEaseReachesMiddleAndEnd) {
    for (Ease ease : {Ease::Linear, Ease::InOutQuad, Ease::OutQuad, Ease::OutCirc}) {
        SCOPED_TRACE(static_cast<int>(ease));
        float v = 2.0f;
        int completes = 0;
        Tween t = Tweens::ToFloat([&] { return v; }, [&](float x) { v = x; }, 12.0f, 1.0f)
                      .SetEase(ease)
                      .OnComplete([&] { ++completes; });
        Step(0.5f);
        // The way from 2 to 12 is 10 long, so Linear is at 7 here and OutQuad at 2 + 10 × 0.75 =
        // 9.5.
        EXPECT_NEAR(v, 2.0f + 10.0f * EaseValue(ease, 0.5f), 1e-4f);
        EXPECT_TRUE(t.IsActive());
        Step(0.5f);
        EXPECT_FLOAT_EQ(v, 12.0f);
        EXPECT_EQ(completes, 1);
        EXPECT_FALSE(t.IsActive());
        // A step after the end must not raise OnComplete a second time.
        Step(0.5f);
        EXPECT_EQ(completes, 1);
    }
}

TEST_F(TweenTest, VectorColourAndAlpha) {
    glm::vec3 p(0.0f);
    glm::vec4 c(1.0f, 0.5f, 0.25f, 1.0f);
    Tweens::ToVector3([&] { return p; }, [&](glm::vec3 x) { p = x; }, glm::vec3(2.0f, 4.0f, -8.0f), 1.0f)
        .SetEase(Ease::Linear);
    Tweens::ToAlpha([&] { return c; }, [&](glm::vec4 x) { c = x; }, 0.0f, 1.0f).SetEase(Ease::Linear);
    Step(0.25f);
    EXPECT_FLOAT_EQ(p.y, 1.0f);
    EXPECT_FLOAT_EQ(p.z, -2.0f);
    EXPECT_FLOAT_EQ(c.a, 0.75f);
    c.r = 0.1f;  // the other channels are someone else's: an alpha tween keeps what it finds
    // The step ends the alpha tween. Had it kept the whole colour from its start, r would be back
    // at 1.0 instead of the 0.1 written in between.
    Step(0.75f);
    EXPECT_EQ(c, glm::vec4(0.1f, 0.5f, 0.25f, 0.0f));
}

TEST_F(TweenTest, DelayTakesTheStartValueWhenTheTweenStarts) {
    float v = 0.0f;
    int sets = 0, starts = 0;
    Tweens::ToFloat([&] { return v; }, [&](float x) { v = x, ++sets; }, 10.0f, 1.0f)
        .SetEase(Ease::Linear)
        .SetDelay(0.5f)
        .OnStart([&] { ++starts; });
    Step(0.25f);
    EXPECT_EQ(sets, 0);
    v = 6.0f;  // changed during the delay
    // 0.75 s have passed in all, 0.25 s beyond the delay. The getter is read when the delay ends,
    // so the value is 6 + (10 - 6) × 0.25 = 7; a start value taken at creation would give 2.5.
    Step(0.5f);
    EXPECT_EQ(starts, 1);
    EXPECT_FLOAT_EQ(v, 7.0f);  // 25 % of the way from 6
}

TEST_F(TweenTest, Loops) {
    struct Case {
        LoopType type;
        int loops;
        std::vector<float> expected;  // value after each 0.5 s step
        int stepCompletes;
        bool activeAfter;
    };
    // At 1.0 s a restarting loop already shows the 0 of its second round, yet the last round stays
    // at 1. A yoyo of two loops ends where it began. The endless one has finished two loops after
    // 2.5 s and is half way through its third.
    const Case cases[] = {
        {LoopType::Yoyo, 2, {0.5f, 1.0f, 0.5f, 0.0f, 0.0f}, 2, false},
        {LoopType::Restart, 2, {0.5f, 0.0f, 0.5f, 1.0f, 1.0f}, 2, false},
        {LoopType::Yoyo, -1, {0.5f, 1.0f, 0.5f, 0.0f, 0.5f}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loops);
        float v = 0.0f;
        int steps = 0, completes = 0;
        Tween t = Tweens::ToFloat([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f)
                      .SetEase(Ease::Linear)
                      .SetLoops(c.loops, c.type)
                      .OnStepComplete([&] { ++steps; })
                      .OnComplete([&] { ++completes; });
        std::vector<float> got;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            Step(0.5f);
            got.push_back(v);
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(steps, c.stepCompletes);
        EXPECT_EQ(completes, c.activeAfter ? 0 : 1);
        EXPECT_EQ(t.IsActive(), c.activeAfter);
        // For the two cases that have already ended this is a call on a dead handle and changes
        // nothing.
        t.Kill(true);  // an endless yoyo completes at the end of a forward loop
        if (c.activeAfter) {
            EXPECT_FLOAT_EQ(v, 1.0f);
        }
    }
}

TEST_F(TweenTest, SequenceAppendIntervalCallbackInsert) {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    std::vector<std::string> log;
    Sequence s = Tweens::NewSequence();
    // Layout in seconds: a runs from 0 to 1, the interval to 1.5, where the callback sits, then
    // b's delay to 1.75 and b itself to 2.75. The inserted c runs beside them from 0 to 2 and so
    // does not lengthen the whole.
    s.Append(Tweens::ToFloat([&] { return a; }, [&](float x) { a = x; }, 1.0f, 1.0f).SetEase(Ease::Linear))
        .AppendInterval(0.5f)
        .AppendCallback([&] { log.push_back("cb"); })
        .Append(Tweens::ToFloat([&] { return b; }, [&](float x) { b = x; }, 1.0f, 1.0f)
                    .SetEase(Ease::Linear)
                    .SetDelay(0.25f)
                    .OnComplete([&] { log.push_back("b done"); }))
        .Insert(0.0f, Tweens::ToFloat([&] { return c; }, [&](float x) { c = x; }, 4.0f, 2.0f)
                          .SetEase(Ease::Linear))
        .OnComplete([&] { log.push_back("seq done"); });
    EXPECT_FLOAT_EQ(s.Duration(), 2.75f);
    EXPECT_EQ(TweenManager::Instance().ActiveCount(), 1u);  // the children play inside the sequence
    Step(0.5f);
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_FLOAT_EQ(c, 1.0f);
    Step(1.0f);  // 1.5: a done, interval over, callback reached
    EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_EQ(log, std::vector<std::string>{"cb"});
    EXPECT_FLOAT_EQ(b, 0.0f);
    Step(0.5f);  // 2.0: b's delay ran out 0.25 s ago
    EXPECT_FLOAT_EQ(b, 0.25f);
    EXPECT_FLOAT_EQ(c, 4.0f);
    // Goes from 2.0 to 7.0, far beyond the end at 2.75; b must still reach its end value and
    // report before the sequence does.
    Step(5.0f);  // a big step still ends every child
    EXPECT_FLOAT_EQ(b, 1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"cb", "b done", "seq done"}));
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, SequenceLoopsReplayChildrenAndCallbacks) {
    float a = 0.0f;
    int calls = 0;
    Sequence s = Tweens::NewSequence();
    s.AppendCallback([&] { ++calls; })
        .Append(Tweens::ToFloat([&] { return a; }, [&](float x) { a = x; }, 1.0f, 1.0f).SetEase(Ease::Linear))
        .SetLoops(2, LoopType::Restart);
    Step(0.5f);
    EXPECT_FLOAT_EQ(a, 0.5f);
    // The step crosses the loop border at 1.0, so it has to finish round one, raise the callback
    // at the start of round two and leave a at 0.25, all in one Update.
    Step(0.75f);  // 1.25: second loop
    EXPECT_FLOAT_EQ(a, 0.25f);
    EXPECT_EQ(calls, 2);
    Step(1.0f);
    EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, RealTimeIgnoresTheTimeScale) {
    float game = 0.0f, real = 0.0f;
    Tweens::ToFloat([&] { return game; }, [&](float x) { game = x; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    Tweens::ToFloat([&] { return real; }, [&](float x) { real = x; }, 1.0f, 1.0f)
        .SetEase(Ease::Linear)
        .SetRealTime(true);
    // The first argument is game time and the second real time; a tween uses the first unless
    // SetRealTime was set.
    TweenManager::Instance().Update(0.0f, 0.5f);  // time scale 0
    EXPECT_FLOAT_EQ(game, 0.0f);
    EXPECT_FLOAT_EQ(real, 0.5f);
    TweenManager::Instance().Update(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(game, 0.25f);
    EXPECT_FLOAT_EQ(real, 0.75f);
}

TEST_F(TweenTest, KillWithAndWithoutComplete) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        float v = 0.0f;
        int completes = 0, kills = 0;
        Tween t = Tweens::ToFloat([&] { return v; }, [&](float x) { v = x; }, 8.0f, 1.0f)
                      .SetEase(Ease::Linear)
                      .SetDelay(0.5f)
                      .OnComplete([&] { ++completes; })
                      .OnKill([&] { ++kills; });
        // 0.75 s less the 0.5 s delay leaves a quarter of the way, so v is 2 of 8. A plain Kill
        // leaves it there, while Kill(true) first jumps to 8 and raises OnComplete. OnKill comes
        // once in both cases.
        Step(0.75f);
        t.Kill(complete);
        EXPECT_FLOAT_EQ(v, complete ? 8.0f : 2.0f);
        EXPECT_EQ(completes, complete ? 1 : 0);
        EXPECT_EQ(kills, 1);
        EXPECT_FALSE(t.IsActive());
        t.Kill(true);  // a dead handle does nothing
        Step(1.0f);
        EXPECT_FLOAT_EQ(v, complete ? 8.0f : 2.0f);
        EXPECT_EQ(completes, complete ? 1 : 0);
    }
}

TEST_F(TweenTest, KillByTarget) {
    int objA = 0, objB = 0;
    float a1 = 0, a2 = 0, b = 0;
    // The references to v live on inside the tween, so the variable must outlast it. The target
    // serves as a key to find tweens by.
    auto make = [](float& v, const void* target) {
        return Tweens::ToFloat([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 1.0f)
            .SetEase(Ease::Linear)
            .SetTarget(target);
    };
    float next = 0;
    make(a1, &objA).OnComplete([&] { make(next, &objA); });  // a tween started on completion stays
    make(a2, &objA);
    make(b, &objB);
    Step(0.5f);
    EXPECT_TRUE(Tweens::IsTweening(&objA));
    // Completing a1 starts another tween on the same target in the middle of this call. It is
    // neither counted nor killed, or the result would be 3; the next Kill finds it and returns 1.
    EXPECT_EQ(Tweens::Kill(&objA, true), 2);
    EXPECT_TRUE(Tweens::IsTweening(&objA));
    EXPECT_EQ(Tweens::Kill(&objA), 1);
    EXPECT_FALSE(Tweens::IsTweening(&objA));
    EXPECT_FLOAT_EQ(a1, 1.0f);
    EXPECT_FLOAT_EQ(a2, 1.0f);
    Step(0.25f);
    EXPECT_FLOAT_EQ(b, 0.75f);
    EXPECT_EQ(Tweens::Kill(&objA), 0);
}

TEST_F(TweenTest, OldHandleNeverReachesTheTweenThatReusedItsSlot) {
    float v = 0.0f, w = 0.0f;
    Tween old = Tweens::ToFloat([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f);
    Step(0.5f);  // completed and freed
    // May take the slot that was just freed, so the old handle has to notice that its tween is
    // gone.
    Tween fresh = Tweens::ToFloat([&] { return w; }, [&](float x) { w = x; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    old.Kill();
    // If this reached the new tween, the pause would show in IsPlaying and the changed ease in w,
    // which must be exactly half way.
    old.SetEase(Ease::OutBounce).Pause();
    EXPECT_FALSE(old.IsActive());
    Step(0.5f);
    EXPECT_TRUE(fresh.IsPlaying());
    EXPECT_FLOAT_EQ(w, 0.5f);
}

TEST_F(TweenTest, CallbacksMayCreateKillAndCompleteTweens) {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    Tween other = Tweens::ToFloat([&] { return c; }, [&](float x) { c = x; }, 1.0f, 10.0f);
    // Declared before it is assigned, because the OnUpdate lambda captures it by reference and
    // uses it once the tween runs.
    Tween self;
    self = Tweens::ToFloat([&] { return a; }, [&](float x) { a = x; }, 1.0f, 1.0f)
               .SetEase(Ease::Linear)
               .OnUpdate([&] {
                   if (a >= 0.5f) self.Complete();  // completing itself from its own step
               })
               .OnComplete([&] {
                   other.Kill();
                   Tweens::ToFloat([&] { return b; }, [&](float x) { b = x; }, 1.0f, 1.0f).SetEase(Ease::Linear);
               });
    Step(0.5f);
    EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_FALSE(self.IsActive());
    EXPECT_FALSE(other.IsActive());
    EXPECT_EQ(TweenManager::Instance().ActiveCount(), 1u);
    // The tween created during the previous step did not take part in that step: b is at 0.25, not
    // 0.75.
    Step(0.25f);
    EXPECT_FLOAT_EQ(b, 0.25f);
}

// The loss slow-down: a real-time tween drives the time scale and the clock's speed to 0; it must still end
// after 3 real seconds although game time stops under it.
TEST_F(TweenTest, RealTimeSlowDownEndsWhileGameTimeStops) {
    Timeline clock(100.0);
    clock.Play();
    float timeScale = 1.0f;
    bool lost = false;
    Tweens::Virtual(1.0f, 0.0f, 3.0f, [&](float v) {
        timeScale = v;
        clock.SetSpeed(v);
    })
        .SetEase(Ease::OutCirc)
        .SetRealTime(true)
        .OnComplete([&] { lost = true; });
    int frames = 0;
    for (; frames < 1000 && !lost; ++frames) {
        // 1/64 has an exact binary form, so the steps add up without rounding and the end falls on
        // frame 3 × 64 = 192.
        const float real = 1.0f / 64.0f;
        TweenManager::Instance().Update(real * timeScale, real);
        // The slow-down counts twice here, once in the scaled frame time and once as the clock's
        // speed, so a frame adds real × v × v. That adds up to roughly 0.3 s of clock time over
        // the 3 s.
        clock.Update(real * timeScale);
    }
    EXPECT_TRUE(lost);
    EXPECT_EQ(frames, 192);  // 3 s at 64 frames per second
    EXPECT_EQ(timeScale, 0.0f);
    EXPECT_EQ(clock.Speed(), 0.0f);
    const double stoppedAt = clock.Time();
    // At speed 0 even a full second leaves the clock where it stopped.
    clock.Update(1.0f);
    EXPECT_EQ(clock.Time(), stoppedAt);
    EXPECT_GT(stoppedAt, 0.1);
    EXPECT_LT(stoppedAt, 3.0 * 0.5);  // far less than 3 s of song: it slowed down
}

// The rewind: each real-time step moves the clock back by 0.06 × v; at 60 frames per second about 1.4 s.
TEST_F(TweenTest, RewindStepsMoveTheClockBack) {
    Timeline clock(100.0);
    clock.SetTime(10.0);
    clock.Pause();
    bool done = false;
    // Each call subtracts from the clock's current time, so the distance depends on the number of
    // frames and not just on the 1.2 s. At 60 frames per second there are 72 steps, and v = (1 -
    // t)² averages 1/3, giving about 72 × 0.06 / 3 = 1.44.
    Tweens::Virtual(1.0f, 0.0f, 1.2f, [&](float v) { clock.SetTime(clock.Time() - 0.06 * v); })
        .SetEase(Ease::OutQuad)
        .SetRealTime(true)
        .OnComplete([&] { done = true; });
    // Game time stays at 0 throughout, so the tween moves on real time alone; the limit of 200
    // keeps a tween that never ends from hanging the test.
    for (int i = 0; i < 200 && !done; ++i) TweenManager::Instance().Update(0.0f, 1.0f / 60.0f);
    EXPECT_TRUE(done);
    EXPECT_NEAR(10.0 - clock.Time(), 1.44, 0.05);
}

TEST_F(TweenTest, JoinNestedAndYoyoSequences) {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    auto linear = [](float& v, float end, float d) {
        return Tweens::ToFloat([&v] { return v; }, [&v](float x) { v = x; }, end, d).SetEase(Ease::Linear);
    };
    Sequence inner = Tweens::NewSequence();
    inner.Append(linear(c, 1.0f, 1.0f));
    Sequence s = Tweens::NewSequence();
    // Join starts b together with a, and the longer b decides where the inner sequence begins: a
    // from 0 to 1, b from 0 to 2, inner from 2 to 3.
    s.Append(linear(a, 1.0f, 1.0f)).Join(linear(b, 2.0f, 2.0f)).Append(inner).SetLoops(2, LoopType::Yoyo);
    EXPECT_FLOAT_EQ(s.Duration(), 6.0f);  // (b's 2 s, then the inner 1 s) × 2
    Step(0.5f);
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_FLOAT_EQ(b, 0.5f);
    Step(2.0f);  // 2.5: the inner sequence is half way
    EXPECT_FLOAT_EQ(c, 0.5f);
    // On the way back the position is 6 - 3.5 = 2.5, the same place as at 2.5 s, with b still at
    // its end.
    Step(1.0f);  // 3.5: on the way back
    EXPECT_FLOAT_EQ(c, 0.5f);
    EXPECT_FLOAT_EQ(b, 2.0f);
    // The position drops from 2.5 to 0.5 in one step, past the start of the inner sequence, which
    // must still be taken back to exactly 0.
    Step(2.0f);  // 5.5
    EXPECT_FLOAT_EQ(c, 0.0f);
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_FLOAT_EQ(b, 0.5f);
    Step(0.5f);
    EXPECT_FLOAT_EQ(a, 0.0f);
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(inner.IsActive());
}

TEST_F(TweenTest, PausedTweenWaitsAndKillingASequenceEndsItsChildren) {
    float v = 0.0f, w = 0.0f;
    int childKills = 0;
    Tween t = Tweens::ToFloat([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    t.Pause();
    Step(0.5f);
    EXPECT_FALSE(t.IsPlaying());
    EXPECT_TRUE(t.IsActive());
    t.Play();
    // Time spent paused is not made up: 1 s has passed, but v has covered just the half second
    // since Play.
    Step(0.5f);
    EXPECT_FLOAT_EQ(v, 0.5f);

    Tween child = Tweens::ToFloat([&] { return w; }, [&](float x) { w = x; }, 1.0f, 1.0f).OnKill([&] { ++childKills; });
    Sequence s = Tweens::NewSequence();
    s.Append(child);
    s.Append(child);  // refused: already in a sequence
    EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
    Step(0.25f);
    // Killing the sequence kills the child with it, raises the child's OnKill once and leaves w
    // where the last step put it.
    s.Kill();
    EXPECT_FALSE(child.IsActive());
    EXPECT_EQ(childKills, 1);
    const float at = w;
    Step(1.0f);
    EXPECT_EQ(w, at);
}

TEST_F(TweenTest, AFailingCallbackIsLoggedAndTheOthersGoOn) {
    std::vector<std::string> errors;
    Log::Sink previous = Log::SetSink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error) errors.emplace_back(line);
    });
    float a = 0.0f, b = 0.0f;
    int completes = 0;
    // OnUpdate throws in both steps, hence two logged errors, yet the tween keeps its value,
    // reaches its end and completes.
    Tweens::ToFloat([&] { return a; }, [&](float x) { a = x; }, 1.0f, 1.0f)
        .OnUpdate([] { throw std::runtime_error("faulty step"); })
        .OnComplete([&] { ++completes; });
    Tweens::ToFloat([&] { return b; }, [&](float x) { b = x; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    Step(0.5f);
    Step(0.5f);
    EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_FLOAT_EQ(b, 1.0f);
    EXPECT_EQ(completes, 1);
    // Put back before the ASSERT below, which leaves the function when it fails and would
    // otherwise leave a sink that refers to the local errors.
    Log::SetSink(previous);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("faulty step"), std::string::npos);
    EXPECT_EQ(TweenManager::Instance().ActiveCount(), 0u);
    // The manager still frees and reuses its slots.
    Tween next = Tweens::ToFloat([&] { return b; }, [&](float x) { b = x; }, 0.0f, 1.0f);
    EXPECT_TRUE(next.IsActive());
}

TEST_F(TweenTest, SteppingAllocatesNothing) {
    if (!RIELES_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted in sanitizer builds";
    // The tweens hold references to these elements, so the vector must not grow or shrink while
    // they run.
    std::vector<float> values(50, 0.0f);
    for (float& v : values)
        Tweens::ToFloat([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 100.0f).SetLoops(-1, LoopType::Yoyo);
    // Starts the tweens before the count is taken, so any one-time work at their start stays out
    // of the measurement.
    Step(0.01f);
    const long before = test::gAllocations.load();
    // 100 × 0.5 s is 50 s, half of one 100 s loop, so this measures plain stepping with no loop
    // turn in it.
    Step(0.5f, 100);
    EXPECT_EQ(test::gAllocations.load(), before);
    Tweens::KillAll();
    // Gives the manager one Update after the kill, so any clearing up falls before the idle count.
    Step(0.0f);
    const long idle = test::gAllocations.load();
    Step(0.016f, 100);
    EXPECT_EQ(test::gAllocations.load(), idle);
}

}  // namespace
}  // namespace rieles
