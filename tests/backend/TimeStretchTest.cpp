// The song played at another rate with its pitch kept: its length, the clock against the samples heard, and
// a rate change while it plays.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <utility>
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
    // Back to 1: after the crossfade (15 ms), what follows is what a voice started plainly at that place plays.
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

// A chord of five unrelated tones (music rather than a test tone: the stretcher does not keep a tone's phase,
// so a crossfade between a stretched and a plain stream of one pure tone can cancel for a moment).
constexpr double kChord[] = {220.0, 347.0, 563.0, 911.0, 1409.0};
float Chord(std::int64_t i) {
    double s = 0.0;
    for (double hz : kChord) s += std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kSongRate);
    return static_cast<float>(0.15 * s);
}

class ChordStream final : public AudioStream {
public:
    explicit ChordStream(std::int64_t frames) : frames_(frames) {}
    std::int64_t Read(float* out, std::int64_t n) override {
        std::int64_t k = std::max<std::int64_t>(0, std::min(n, frames_ - pos_));
        for (std::int64_t i = 0; i < k; ++i) out[i] = Chord(pos_ + i);
        pos_ += k;
        return k;
    }
    bool Seek(std::int64_t frame) override {
        pos_ = frame;
        return true;
    }

private:
    std::int64_t frames_, pos_ = 0;
};

// A rate change while the song is heard crossfades the old stream into the new one: no gap and no click in
// what is heard, and the clock goes on from where it was to the new rate without a jump. With the decoder
// thread the new stream takes a while to come; the old one plays on meanwhile.
TEST(TimeStretch, ARateChangeWhileHeardCrossfadesWithoutAGap) {
    struct Case {
        const char* name;
        bool inlineDecoding, streamed;
        double from, to;
    };
    static constexpr std::int64_t kFrames = 30 * kSongRate;
    std::vector<float> chord(static_cast<std::size_t>(kFrames));
    for (std::int64_t i = 0; i < kFrames; ++i) chord[static_cast<std::size_t>(i)] = Chord(i);
    const ClipPtr inMemory = AudioClip::FromSamples("chord", 1, kSongRate, chord);
    const ClipPtr streamed = AudioClip::Streamed("chord", 1, kSongRate, kFrames, [] { return std::make_unique<ChordStream>(kFrames); });
    for (const Case& c : {Case{"slower, decoded inline", true, true, 1.0, 0.75},
                          Case{"faster, decoder thread", false, true, 0.75, 1.25},
                          Case{"back to 1 from memory, decoder thread", false, false, 1.25, 1.0}}) {
        SCOPED_TRACE(c.name);
        Mixer m(MixerConfig{.sampleRate = kRate, .decodeInline = c.inlineDecoding});
        VoiceId v = m.CreateVoice();
        m.SetClip(v, c.streamed ? streamed : inMemory);
        m.SetTempo(v, c.from);
        m.Play(v);
        constexpr int kBlock = 256;
        std::vector<float> out(2 * kBlock), heard;
        std::vector<double> clock;
        int changedAt = -1;
        const auto paced = std::chrono::steady_clock::now();
        for (int b = 0; b < 400; ++b) {
            if (b == 150) {
                changedAt = static_cast<int>(heard.size());
                m.SetTempo(v, c.to);
            }
            const double now = static_cast<double>(m.RenderedFrames()) / kRate;
            m.Render(out.data(), kBlock, now);
            for (int i = 0; i < kBlock; ++i) heard.push_back(out[2 * static_cast<std::size_t>(i)]);
            // Waits for the first data, then reads the clock at the end of each block.
            if (heard.back() == 0.0f && clock.empty()) {
                ASSERT_LT(b, 140) << "the song did not start";
                changedAt = -1;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            clock.push_back(m.PlayedTime(v, now + static_cast<double>(kBlock) / kRate, 0.0));
            // With the decoder thread, blocks come at the sound card's pace, as in the game.
            if (!c.inlineDecoding) std::this_thread::sleep_until(paced + std::chrono::microseconds(static_cast<std::int64_t>(1e6 * kBlock / kRate) * b));
        }
        ASSERT_GT(changedAt, 0);
        auto rms = [&](int from, int n) {
            double sum = 0;
            for (int i = from; i < from + n; ++i) sum += static_cast<double>(heard[static_cast<std::size_t>(i)]) * heard[static_cast<std::size_t>(i)];
            return std::sqrt(sum / n);
        };
        // The level over 10 ms windows (the chord's own beating evens out) stays within 6 dB of the quietest
        // before: where the two streams' phases disagree they may dip a little, but nothing falls silent.
        constexpr int kWindow = 480;
        double quietest = 1.0;
        for (int w = changedAt - 20 * kWindow; w < changedAt - kWindow; w += kWindow / 4) quietest = std::min(quietest, rms(w, kWindow));
        ASSERT_GT(quietest, 0.15);
        double slope = 0.0;
        for (double hz : kChord) slope += 0.15 * 2 * std::numbers::pi * hz / kRate;
        const auto steepest = static_cast<float>(slope);
        for (int w = changedAt - kWindow; w < static_cast<int>(heard.size()) - kWindow; w += kWindow / 10)
            ASSERT_GT(rms(w, kWindow), 0.5 * quietest) << "a gap " << (w - changedAt) * 1000.0 / kRate << " ms after the change";
        for (std::size_t i = static_cast<std::size_t>(changedAt) - 480; i < heard.size(); ++i)
            ASSERT_LE(std::fabs(heard[i] - heard[i - 1]), 1.5f * steepest)
                << "a click " << (static_cast<double>(i) - changedAt) * 1000.0 / kRate << " ms after the change";
        const double block = static_cast<double>(kBlock) / kRate;
        for (std::size_t k = 1; k < clock.size(); ++k) {
            ASSERT_GE(clock[k], clock[k - 1]) << "block " << k;
            ASSERT_LE(clock[k] - clock[k - 1], block * std::max(c.from, c.to) + 1e-6) << "block " << k;
        }
        EXPECT_NEAR((clock.back() - clock[clock.size() - 101]) / (100 * block), c.to, 1e-3) << "runs at the new rate";
    }
}

// A decoder slow to deliver its first data (a file on a busy disk).
class SlowStart final : public AudioStream {
public:
    SlowStart(std::unique_ptr<AudioStream> source, int delayMs) : source_(std::move(source)), delayMs_(delayMs) {}
    std::int64_t Read(float* out, std::int64_t n) override {
        if (delayMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::exchange(delayMs_, 0)));
        return source_->Read(out, n);
    }
    bool Seek(std::int64_t frame) override { return source_->Seek(frame); }

private:
    std::unique_ptr<AudioStream> source_;
    int delayMs_;
};

// Paused while the old stream still plays on, waiting for the new rate's: the voice holds at what was heard
// (not back where the rate was changed) and resumes from there at the new rate.
TEST(TimeStretch, APauseWhileTheNewRateIsAwaitedHoldsWhatWasHeard) {
    const auto frames = static_cast<std::int64_t>(60.0 * kSongRate);
    Mixer m(MixerConfig{.sampleRate = kRate});
    VoiceId v = m.CreateVoice();
    m.SetClip(v, AudioClip::Streamed("song", 1, kSongRate, frames, [=] {
        return std::make_unique<SlowStart>(std::make_unique<ToneStream>(frames, 1e9), 150);
    }));
    m.Play(v);
    constexpr int kBlock = 256;
    const double block = static_cast<double>(kBlock) / kRate;
    std::vector<float> out(2 * kBlock);
    float loudest = 0.0f;
    auto render = [&](int blocks) {
        loudest = 0.0f;
        for (int b = 0; b < blocks; ++b) {
            m.Render(out.data(), kBlock, static_cast<double>(m.RenderedFrames()) / kRate);
            for (float x : out) loudest = std::max(loudest, std::abs(x));
        }
    };
    for (int i = 0; i < 2000 && loudest == 0.0f; ++i) {  // bounded: the decoder thread may be slow on a busy machine
        render(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(loudest, 0.1f);
    render(100);
    const double changedAt = m.Time(v);
    m.SetTempo(v, 0.75);
    render(8);  // well within the new stream's slow start
    const double heard = m.Time(v);
    EXPECT_NEAR(heard, changedAt + 8 * block, 1e-6) << "the old stream plays on meanwhile";
    EXPECT_GT(loudest, 0.1f);
    m.Pause(v);
    render(18);
    render(2);
    EXPECT_EQ(m.State(v), VoiceState::Paused);
    EXPECT_GE(m.Time(v), heard);
    EXPECT_LT(m.Time(v), heard + 0.01) << "held where the fade-out ended";
    EXPECT_EQ(loudest, 0.0f);
    const double held = m.Time(v);
    m.Resume(v);
    for (int i = 0; i < 2000 && loudest == 0.0f; ++i) {
        render(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(loudest, 0.0f);
    const double resumed = m.Time(v);
    EXPECT_NEAR(resumed, held, 0.75 * block + 1e-6) << "goes on from where it held";
    for (int b = 0; b < 50; ++b) {  // no faster than the decoder thread stretches
        render(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_NEAR(m.Time(v) - resumed, 0.75 * 50 * block, 1e-6) << "at the new rate";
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
