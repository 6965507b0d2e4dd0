// The song played at another rate with its pitch kept: its length, the clock against the samples heard, and
// a rate change while it plays.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "engine/anim/Timeline.h"
#include "engine/audio/AudioTimelineClock.h"
#include "engine/audio/Mixer.h"
#include "backend/SignalMeasures.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Time.h"
#include "engine/Engine.h"

namespace rieles {
namespace {

using test::Frequency;

constexpr int kRate = 48000;
constexpr int kSongRate = 24000;  // the song's own rate (the stretcher works at it; half the work of 48 kHz)

// A synthetic song: a 440 Hz tone, silent for one second before `onset` (a marker the ear can place).
class ToneStream final : public AudioStream {
public:
    ToneStream(std::int64_t frames, double onset) : frames_(frames), onset_(onset) {}
    std::int64_t Read(float* out, std::int64_t n) override {
        std::int64_t k = std::min(n, frames_ - pos_);
        for (std::int64_t i = 0; i < k; ++i) out[i] = Sample(pos_ + i);
        pos_ += k;
        return std::max<std::int64_t>(k, 0);
    }
    bool Seek(std::int64_t frame) override {
        pos_ = frame;
        return true;
    }
    float Sample(std::int64_t i) const {
        double t = static_cast<double>(i) / kSongRate;
        if (t >= onset_ - 1.0 && t < onset_) return 0.0f;
        return 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * t));
    }

private:
    std::int64_t frames_, pos_ = 0;
    double onset_;
};

ClipPtr Song(double seconds, double onset) {
    auto frames = static_cast<std::int64_t>(seconds * kSongRate);
    return AudioClip::Streamed("song", 1, kSongRate, frames, [=] { return std::make_unique<ToneStream>(frames, onset); });
}

// Over a 3-minute song: it plays for duration ÷ rate, the tone keeps its pitch, the marker is heard at its
// song time ÷ rate (the stretcher's delay is not heard as a shift) and the clock, read between blocks as the
// game reads it, is where the samples being heard are.
TEST(TimeStretch, ASongLastsItsDurationOverTheRateAndTheClockFollowsWhatIsHeard) {
    const double seconds = 180.0, onset = 150.0;
    auto play = [&](double rate) {
        SCOPED_TRACE(rate);
        Mixer m(MixerConfig{.sampleRate = kRate, .decodeInline = true});
        VoiceId v = m.CreateVoice();
        m.SetClip(v, Song(seconds, onset));
        m.SetTempo(v, rate);
        EXPECT_DOUBLE_EQ(m.Tempo(v), rate);
        m.Play(v);
        const int block = 48;  // 1 ms: the end is seen to the block
        std::vector<float> out(2 * block);
        std::vector<float> tone;  // half a second of the output two seconds in
        std::int64_t frames = 0, heardOnset = -1, started = -1;
        double worstClock = 0.0;
        const auto quietFrom = static_cast<std::int64_t>((onset - 0.5) / rate * kRate);
        while (m.State(v) == VoiceState::Playing && frames < static_cast<std::int64_t>(seconds / rate * kRate * 2)) {
            const double now = static_cast<double>(frames) / kRate;
            m.Render(out.data(), block, now);
            for (int i = 0; i < block; ++i) {
                float s = out[2 * static_cast<std::size_t>(i)];
                if (started < 0 && s != 0.0f) started = frames + i;
                if (frames + i >= 2 * kRate && tone.size() < kRate / 2) tone.push_back(s);
                if (heardOnset < 0 && frames + i >= quietFrom && std::abs(s) > 0.05f) heardOnset = frames + i;
            }
            // The clock read a third into the block being heard: in song seconds from the first frame.
            if (m.State(v) == VoiceState::Playing && started >= 0) {
                double heard = static_cast<double>(frames + block / 3 - started) / kRate * rate;
                worstClock = std::max(worstClock, std::abs(m.PlayedTime(v, now + block / 3.0 / kRate, 0.0) - heard));
            }
            frames += block;
        }
        EXPECT_EQ(started, 0);
        // Ends within one block after its last frame.
        EXPECT_NEAR(static_cast<double>(frames) / kRate, seconds / rate, 0.001);
        EXPECT_LE(worstClock * 1000.0, 1.5);
        EXPECT_NEAR(Frequency(tone, kRate), 440.0, 1.0);
        // The stretcher's window smears an onset by a few milliseconds; its delay (tens of milliseconds) would
        // show as a late marker.
        EXPECT_NEAR(static_cast<double>(heardOnset) / kRate, onset / rate, 0.012) << "onset";
    };
    // The rates run side by side (stretching three minutes is seconds of work each).
    std::vector<std::thread> runs;
    for (double rate : {0.5, 0.75, 1.25, 1.5}) runs.emplace_back(play, rate);
    for (auto& r : runs) r.join();
}

// Stems changed together while playing: the clock never jumps or goes back, the stems stay on one position,
// the song then runs at the new rate, and back at rate 1 the output is the plain path's, sample for sample.
TEST(TimeStretch, ARateChangeWhilePlayingKeepsTheClockContinuous) {
    std::vector<float> counter(static_cast<std::size_t>(20 * kRate));
    for (std::size_t i = 0; i < counter.size(); ++i) counter[i] = static_cast<float>(i % 5000) / 5000.0f - 0.5f;
    auto clip = AudioClip::FromSamples("song", 1, kRate, counter);
    Mixer m(MixerConfig{.sampleRate = kRate, .decodeInline = true});
    std::vector<VoiceId> stems = {m.CreateVoice(), m.CreateVoice()};
    for (VoiceId v : stems) m.SetClip(v, clip);
    m.SetMute(stems[1], true);
    m.PlayTogether(stems);
    const int frame = kRate / 60;  // one game frame per block
    std::vector<float> out(2 * frame);
    std::int64_t frames = 0;
    auto step = [&] {
        m.Render(out.data(), frame, static_cast<double>(frames) / kRate);
        frames += frame;
        return m.PlayedTime(stems[0], static_cast<double>(frames) / kRate - 0.5 / 60.0, 0.0);
    };
    double last = 0.0;
    for (int f = 0; f < 60; ++f) last = step();
    EXPECT_NEAR(last, 59.5 / 60.0, 1e-6);
    m.SetTempoTogether(stems, 0.75);
    double atSecond = 0.0;
    for (int f = 0; f < 180; ++f) {
        double t = step();
        ASSERT_GE(t, last) << "frame " << f;
        ASSERT_LE(t - last, 1.0 / 60.0 + 1e-6) << "frame " << f;
        EXPECT_NEAR(m.PlayedTime(stems[1], static_cast<double>(frames) / kRate - 0.5 / 60.0, 0.0), t, 1e-9);
        if (f == 119) atSecond = t;
        last = t;
    }
    EXPECT_NEAR(last - atSecond, 0.75, 1e-3);
    // Back to 1: after its fade-in (a few milliseconds), what follows is what a voice started plainly at that
    // place plays.
    const double at = m.Time(stems[0]);
    m.SetTempoTogether(stems, 1.0);
    Mixer plain(MixerConfig{.sampleRate = kRate, .decodeInline = true});
    VoiceId ref = plain.CreateVoice();
    plain.SetClip(ref, clip);
    plain.SetTime(ref, at);
    plain.Play(ref);
    std::vector<float> expected(2 * frame);
    for (int f = 0; f < 30; ++f) {
        m.Render(out.data(), frame, 0.0);
        plain.Render(expected.data(), frame, 0.0);
        if (f > 0) {
            ASSERT_EQ(out, expected) << "frame " << f;
        }
    }
}

// The level clock at a practice rate: the timeline runs at the rate, the song is stretched rather than
// resampled (its pitch stays), and the time stays in song seconds.
TEST(TimeStretch, TheLevelClockAtASongRateStretchesTheSong) {
    Engine engine;
    HeadlessBackend headless{engine, 0.01};
    auto device = std::make_shared<SilentAudioDevice>();
    AudioTimelineClock clock({AudioClip::Silent("song", 44100, 44100 * 30)}, device);
    Timeline t(30.0);
    t.SetClock(&clock);
    clock.SetSongRate(0.5);
    t.SetSpeed(0.5f);
    t.Play();
    for (int i = 0; i < 200; ++i) {
        headless.RunFrame();
        t.Update(Time::DeltaTime());
    }
    EXPECT_NEAR(t.Time(), 1.0, 0.011);
    EXPECT_FLOAT_EQ(clock.Stems()[0].Pitch(), 1.0f);
    EXPECT_DOUBLE_EQ(clock.Stems()[0].Tempo(), 0.5);
    // The loss slow-down on top still resamples.
    t.SetSpeed(0.25f);
    EXPECT_FLOAT_EQ(clock.Stems()[0].Pitch(), 0.5f);
    clock.SetSongRate(3.0);  // out of range: the fastest rate
    EXPECT_DOUBLE_EQ(clock.SongRate(), 1.5);
}

}  // namespace
}  // namespace rieles
