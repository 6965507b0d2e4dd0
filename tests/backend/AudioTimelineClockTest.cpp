// The level clock bound to the song, on the silent device (positions follow the frame clock exactly).

#include <gtest/gtest.h>

#include "engine/anim/Timeline.h"
#include "engine/audio/AudioTimelineClock.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/core/Time.h"

namespace rieles {
namespace {

class AudioClockTest : public ::testing::Test {
protected:
    Engine engine;
    HeadlessBackend headless{engine, 0.01};
    std::shared_ptr<SilentAudioDevice> device = std::make_shared<SilentAudioDevice>();

    static ClipPtr Song(double seconds) { return AudioClip::Silent("song", 44100, static_cast<std::int64_t>(seconds * 44100)); }

    // Runs frames, updating the timeline as its owner does, and checks it never goes back while playing.
    void Run(Timeline& t, int frames) {
        for (int i = 0; i < frames; ++i) {
            headless.RunFrame();
            double before = t.Time();
            t.Update(Time::DeltaTime());
            if (t.State() == PlayState::Playing) {
                ASSERT_GE(t.Time(), before);
            }
        }
    }
};

TEST_F(AudioClockTest, TimeIsTheSongPositionAndFollowsSpeedPauseAndSeek) {
    AudioTimelineClock clock({Song(30), Song(30)}, device);
    Timeline t(30.0);
    t.SetClock(&clock);
    auto& stems = clock.Stems();
    t.Play();
    Run(t, 100);
    EXPECT_NEAR(t.Time(), 1.0, 0.011);
    EXPECT_NEAR(t.Time(), stems[0].PlayedTime(), 1e-9);
    // The slow-down: speed 0.5 halves the music's speed and the clock's with it; 0 holds both.
    t.SetSpeed(0.5f);
    double at = t.Time();
    Run(t, 100);
    EXPECT_NEAR(t.Time() - at, 0.5, 0.01);
    EXPECT_FLOAT_EQ(stems[1].Pitch(), 0.5f);
    t.SetSpeed(0.0f);
    Run(t, 10);
    at = t.Time();
    Run(t, 50);
    EXPECT_DOUBLE_EQ(t.Time(), at);
    t.SetSpeed(1.0f);
    // Pause holds the song; a seek (rewind) moves every stem together.
    t.Pause();
    Run(t, 20);
    EXPECT_TRUE(stems[0].IsPaused());
    t.SetTime(0.25);
    t.Play();
    Run(t, 50);
    EXPECT_NEAR(t.Time(), 0.75, 0.011);
    EXPECT_DOUBLE_EQ(stems[0].Time(), stems[1].Time()) << "stems stay together";
    t.Stop();
    EXPECT_DOUBLE_EQ(stems[0].Time(), 0.0);
    EXPECT_FALSE(stems[0].IsPlaying());
}

TEST_F(AudioClockTest, ClockReachesTheEndOfATimelineLongerThanItsSong) {
    AudioTimelineClock clock({Song(0.5)}, device);
    Timeline t(1.0);
    t.SetClock(&clock);
    t.Play();
    Run(t, 80);
    EXPECT_NEAR(t.Time(), 0.8, 0.02) << "after the song the frame clock carries on";
    Run(t, 40);
    EXPECT_DOUBLE_EQ(t.Time(), 1.0);
    // A clock with no song at all is the frame clock.
    AudioTimelineClock none({}, device);
    Timeline u(1.0);
    u.SetClock(&none);
    u.Play();
    Run(u, 30);
    EXPECT_NEAR(u.Time(), 0.3, 1e-4);
}

}  // namespace
}  // namespace rieles
