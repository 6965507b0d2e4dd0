// The mixer core without a device: render N frames into a buffer and look at them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "engine/audio/Mixer.h"
#include "backend/SignalMeasures.h"

namespace rieles {
namespace {

using test::Frequency;

constexpr int kRate = 48000;

std::vector<float> Sine(double hz, int rate, int frames, float amp = 0.5f) {
    std::vector<float> s(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) s[static_cast<std::size_t>(i)] = amp * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / rate));
    return s;
}

// 1, 2, 3, ... : every frame tells where it came from.
std::vector<float> Counter(int frames) {
    std::vector<float> s(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) s[static_cast<std::size_t>(i)] = static_cast<float>(i + 1) / 65536.0f;
    return s;
}

std::vector<float> Render(Mixer& m, int frames, int block = 256) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    for (int done = 0; done < frames; done += block) {
        int n = std::min(block, frames - done);
        m.Render(out.data() + 2 * done, n, static_cast<double>(m.RenderedFrames()) / m.SampleRate());
    }
    return out;
}

std::vector<float> Left(const std::vector<float>& stereo) {
    std::vector<float> l(stereo.size() / 2);
    for (std::size_t i = 0; i < l.size(); ++i) l[i] = stereo[2 * i];
    return l;
}

int FirstNonZero(const std::vector<float>& x) {
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f) return static_cast<int>(i);
    return -1;
}

// A decoder that hands out the counter sequence, optionally slow to deliver its first data, optionally
// counting the frames it hands out.
class CounterStream final : public AudioStream {
public:
    CounterStream(std::int64_t frames, int delayMs, std::shared_ptr<std::int64_t> handedOut = nullptr)
        : frames_(frames), delayMs_(delayMs), handedOut_(std::move(handedOut)) {}
    std::int64_t Read(float* out, std::int64_t n) override {
        if (delayMs_ > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
            delayMs_ = 0;
        }
        std::int64_t k = std::min(n, frames_ - pos_);
        for (std::int64_t i = 0; i < k; ++i) out[i] = static_cast<float>(pos_ + i + 1) / 65536.0f;
        pos_ += k;
        if (handedOut_) *handedOut_ += k;
        return k;
    }
    bool Seek(std::int64_t frame) override {
        pos_ = std::clamp<std::int64_t>(frame, 0, frames_);
        return true;
    }

private:
    std::int64_t frames_;
    std::int64_t pos_ = 0;
    int delayMs_;
    std::shared_ptr<std::int64_t> handedOut_;
};

ClipPtr StreamedCounter(std::int64_t frames, int delayMs) {
    return AudioClip::Streamed("counter", 1, kRate, frames,
                               [=] { return std::make_unique<CounterStream>(frames, delayMs); });
}

// Rendering on the thread that decodes (the silent device), a song is decoded as it plays, a little ahead:
// its first block does not decode the whole ring, and what is heard runs on without a gap.
TEST(Mixer, DecodingInlineReadsAsTheSongPlays) {
    auto leidos = std::make_shared<std::int64_t>(0);
    const std::int64_t frames = 60 * kRate;
    Mixer m(MixerConfig{.sampleRate = kRate, .decodeInline = true});
    VoiceId v = m.CreateVoice();
    m.SetClip(v, AudioClip::Streamed("song", 1, kRate, frames, [=] { return std::make_unique<CounterStream>(frames, 0, leidos); }));
    m.Play(v);
    constexpr int kBlock = 512;
    std::vector<float> out(2 * kBlock);
    m.Render(out.data(), kBlock, 0.0);
    EXPECT_GT(*leidos, kBlock);
    EXPECT_LT(*leidos, kRate / 4) << "the first block decoded far ahead";
    float ultimo = out[2 * (kBlock - 1)];
    for (int b = 1; b < 400; ++b) {
        m.Render(out.data(), kBlock, static_cast<double>(b) * kBlock / kRate);
        ASSERT_FLOAT_EQ(out[0], ultimo + 1.0f / 65536.0f) << "block " << b << " follows on";
        ultimo = out[2 * (kBlock - 1)];
    }
    EXPECT_LT(*leidos, 400 * kBlock + kRate / 4) << "a little ahead of what played";
}

TEST(Mixer, SourcesStartOnTheSameFrame) {
    // Memory clips scheduled for one frame inside a block, and streamed stems of which one is slow to decode:
    // every source's first frame lands on the same output frame, so identical stems add up exactly.
    struct Case {
        const char* name;
        bool streamed;
        std::int64_t at;  // -1: PlayTogether
    };
    for (const Case& c : {Case{"memory, scheduled mid-block", false, 1000}, Case{"streamed stems", true, -1},
                          Case{"memory together", false, -1}}) {
        SCOPED_TRACE(c.name);
        Mixer m(MixerConfig{.sampleRate = kRate});
        constexpr int kFrames = 20000;
        std::vector<VoiceId> ids;
        for (int i = 0; i < 3; ++i) {
            VoiceId id = m.CreateVoice();
            m.SetClip(id, c.streamed ? StreamedCounter(kFrames, i == 2 ? 30 : 0)
                                     : AudioClip::FromSamples("c", 1, kRate, Counter(kFrames)));
            ids.push_back(id);
        }
        if (c.at >= 0)
            m.PlayAt(ids, c.at);
        else
            m.PlayTogether(ids);
        std::vector<float> out;
        // Streamed stems wait for data: render until sound appears (bounded).
        for (int tries = 0; tries < 3000; ++tries) {
            std::vector<float> block = Left(Render(m, 256));
            out.insert(out.end(), block.begin(), block.end());
            if (FirstNonZero(out) >= 0 && out.size() > 4096) break;
            if (FirstNonZero(out) < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        int start = FirstNonZero(out);
        ASSERT_GE(start, 0);
        if (c.at >= 0) {
            EXPECT_EQ(start, c.at);
        }
        for (int k = 0; k < 2048 && start + k < static_cast<int>(out.size()); ++k)
            ASSERT_FLOAT_EQ(out[static_cast<std::size_t>(start + k)], 3.0f * static_cast<float>(k + 1) / 65536.0f)
                << "frame " << k;
    }
}

TEST(Mixer, PitchAndSampleRateResampleTheFrequency) {
    struct Case {
        int clipRate;
        float pitch;
        double expectHz;
    };
    for (const Case& c : {Case{kRate, 1.0f, 1000}, Case{kRate, 0.5f, 500}, Case{kRate, 1.5f, 1500},
                          Case{44100, 1.0f, 1000}, Case{22050, 0.8f, 800}, Case{kRate, 0.07f, 70}}) {
        SCOPED_TRACE(::testing::Message() << c.clipRate << " Hz clip at pitch " << c.pitch);
        Mixer m(MixerConfig{.sampleRate = kRate});
        VoiceId id = m.CreateVoice();
        m.SetClip(id, AudioClip::FromSamples("sine", 1, c.clipRate, Sine(1000, c.clipRate, c.clipRate * 2)));
        m.SetPitch(id, c.pitch);
        m.Play(id);
        std::vector<float> out = Left(Render(m, kRate / 2));
        EXPECT_NEAR(Frequency(out, kRate), c.expectHz, c.expectHz * 0.002);
        EXPECT_NEAR(m.Time(id), 0.5 * c.pitch, 1e-3);
    }
}

TEST(Mixer, SpeedRampDoesNotClick) {
    // The loss slow-down: speed goes from 1 towards 0 a block at a time. The output stays a smooth sine: no
    // step between neighbouring samples is larger than the sine's own steepest one at full speed.
    Mixer m(MixerConfig{.sampleRate = kRate});
    VoiceId id = m.CreateVoice();
    m.SetClip(id, AudioClip::FromSamples("sine", 1, kRate, Sine(440, kRate, kRate * 4)));
    m.Play(id);
    const float maxStep = 0.5f * static_cast<float>(2 * std::numbers::pi * 440 / kRate) * 1.02f;
    std::vector<float> all;
    double last = 0;
    for (int b = 0; b < 180; ++b) {
        m.SetPitch(id, 1.0f - static_cast<float>(b) / 180.0f);
        std::vector<float> block = Left(Render(m, 256));
        all.insert(all.end(), block.begin(), block.end());
        double t = m.Time(id);
        EXPECT_GE(t, last) << "position went backwards";
        last = t;
    }
    for (std::size_t i = 1; i < all.size(); ++i) ASSERT_LE(std::fabs(all[i] - all[i - 1]), maxStep) << i;
    // At speed 0 the position holds.
    m.SetPitch(id, 0.0f);
    Render(m, 512);
    double held = m.Time(id);
    Render(m, 4096);
    EXPECT_DOUBLE_EQ(m.Time(id), held);
}

TEST(Mixer, PauseHoldsThePositionAndResumeContinues) {
    Mixer m(MixerConfig{.sampleRate = kRate});
    VoiceId id = m.CreateVoice();
    m.SetClip(id, AudioClip::FromSamples("c", 1, kRate, Counter(kRate)));
    m.Play(id);
    Render(m, 1024);
    m.Pause(id);
    EXPECT_EQ(m.State(id), VoiceState::Paused);
    EXPECT_FALSE(m.IsPlaying(id));
    std::vector<float> fade = Left(Render(m, 1024));
    double held = m.Time(id);
    EXPECT_GT(held, 1024.0 / kRate);
    EXPECT_LT(held, 1024.0 / kRate + 0.005) << "the fade-out is a few milliseconds";
    EXPECT_EQ(fade.back(), 0.0f);
    std::vector<float> silent = Left(Render(m, 2048));
    EXPECT_EQ(FirstNonZero(silent), -1);
    EXPECT_DOUBLE_EQ(m.Time(id), held);

    m.Resume(id);
    EXPECT_TRUE(m.IsPlaying(id));
    std::vector<float> resumed = Left(Render(m, 1024));
    // After the fade-in the output is the clip again, from where it paused.
    const auto heldFrame = static_cast<std::int64_t>(std::llround(held * kRate));
    for (int k = 200; k < 1024; ++k)
        ASSERT_FLOAT_EQ(resumed[static_cast<std::size_t>(k)], static_cast<float>(heldFrame + k + 1) / 65536.0f) << k;
    // Play on a paused source resumes too; Stop returns to the start.
    m.Pause(id);
    Render(m, 512);
    m.Play(id);
    EXPECT_TRUE(m.IsPlaying(id));
    EXPECT_GT(m.Time(id), held);
    m.Stop(id);
    Render(m, 512);
    EXPECT_EQ(m.State(id), VoiceState::Stopped);
    EXPECT_DOUBLE_EQ(m.Time(id), 0.0);
}

TEST(Mixer, MuteSilencesButKeepsPlaying) {
    Mixer m(MixerConfig{.sampleRate = kRate});
    VoiceId a = m.CreateVoice(), b = m.CreateVoice();
    m.SetClip(a, AudioClip::FromSamples("a", 1, kRate, std::vector<float>(kRate, 0.25f)));
    m.SetClip(b, AudioClip::FromSamples("b", 1, kRate, std::vector<float>(kRate, 0.5f)));
    m.SetVolume(b, 0.5f);
    m.Play(a);
    m.Play(b);
    EXPECT_FLOAT_EQ(Left(Render(m, 256))[10], 0.5f);
    m.SetMute(a, true);
    std::vector<float> out = Left(Render(m, 1024));
    EXPECT_FLOAT_EQ(out.back(), 0.25f) << "only the unmuted source is heard";
    EXPECT_TRUE(m.IsPlaying(a));
    EXPECT_NEAR(m.Time(a), 1280.0 / kRate, 1e-9);
    m.SetMute(a, false);
    EXPECT_FLOAT_EQ(Left(Render(m, 1024)).back(), 0.5f);
    // The master volume scales everything.
    m.SetMasterVolume(0.5f);
    EXPECT_FLOAT_EQ(Left(Render(m, 1024)).back(), 0.25f);
}

TEST(Mixer, ClipsEndOrLoop) {
    Mixer m(MixerConfig{.sampleRate = kRate});
    VoiceId once = m.CreateVoice(), looped = m.CreateVoice();
    m.SetClip(once, AudioClip::FromSamples("a", 2, kRate, std::vector<float>(2 * 1000, 0.1f)));
    m.SetClip(looped, AudioClip::FromSamples("b", 1, kRate, Counter(1000)));
    m.SetLoop(looped, true);
    m.Play(once);
    m.Play(looped);
    std::vector<float> out = Left(Render(m, 2560));
    EXPECT_EQ(m.State(once), VoiceState::Stopped);
    EXPECT_DOUBLE_EQ(m.Time(once), 0.0);
    EXPECT_TRUE(m.IsPlaying(looped));
    EXPECT_NEAR(m.Time(looped), 560.0 / kRate, 1e-9);
    // The loop wraps without a gap: frame 1000 is the clip's frame 0 again.
    EXPECT_FLOAT_EQ(out[1000], 1.0f / 65536.0f);
    EXPECT_FLOAT_EQ(out[2100], 101.0f / 65536.0f);
}

TEST(Mixer, SeekAndVoiceHandles) {
    Mixer m(MixerConfig{.sampleRate = kRate, .maxVoices = 2});
    VoiceId a = m.CreateVoice(), b = m.CreateVoice();
    EXPECT_EQ(m.CreateVoice(), 0u) << "no voice left";
    m.DestroyVoice(b);
    VoiceId c = m.CreateVoice();
    EXPECT_NE(c, 0u);
    m.SetVolume(b, 0.0f);  // a stale handle changes nothing
    m.SetClip(a, StreamedCounter(kRate, 0));
    m.SetTime(a, 0.5);
    m.Play(a);
    std::vector<float> out;
    for (int i = 0; i < 3000 && FirstNonZero(out) < 0; ++i) {  // bounded: the decoder thread may be slow on a busy machine
        out = Left(Render(m, 256));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int at = FirstNonZero(out);
    ASSERT_GE(at, 0);
    EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(at)], (kRate / 2 + 1) / 65536.0f) << "starts at the seek point";
    // Moved while paused (as a rewind does every frame), it resumes at the last place it was moved to.
    m.Pause(a);
    Render(m, 512);
    m.SetTime(a, 0.25);
    m.SetTime(a, 0.125);
    EXPECT_EQ(m.State(a), VoiceState::Paused);
    EXPECT_NEAR(m.Time(a), 0.125, 1e-9);
    m.Resume(a);
    out.clear();
    for (int i = 0; i < 3000 && FirstNonZero(out) < 0; ++i) {  // bounded: the decoder thread may be slow on a busy machine
        out = Left(Render(m, 256));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    at = FirstNonZero(out);
    ASSERT_GE(at, 0);
    EXPECT_NEAR(out[static_cast<std::size_t>(at)] * 65536.0f, kRate / 8 + 1, 1.0f);
    // Past the end of the clip the time is clamped; bad values are taken as 0.
    m.SetTime(a, 1e9);
    EXPECT_NEAR(m.Time(a), 1.0, 1e-9);
    m.SetTime(a, std::nan(""));
    EXPECT_EQ(m.Time(a), 0.0);
}

TEST(Mixer, PlayedTimeInterpolatesBetweenBlocks) {
    Mixer m(MixerConfig{.sampleRate = kRate});
    VoiceId id = m.CreateVoice();
    m.SetClip(id, AudioClip::Silent("s", kRate, kRate * 10));
    m.Play(id);
    std::vector<float> out(1024);
    m.Render(out.data(), 512, 100.0);  // stamped at t = 100 s
    const double block = 512.0 / kRate;
    EXPECT_NEAR(m.PlayedTime(id, 100.0, 0.0), 0.0, 1e-9);
    EXPECT_NEAR(m.PlayedTime(id, 100.0 + block / 2, 0.0), block / 2, 1e-9);
    EXPECT_NEAR(m.PlayedTime(id, 100.0 + 5 * block, 0.0), block, 1e-9) << "never ahead of what was rendered";
    EXPECT_NEAR(m.PlayedTime(id, 100.0 + block, block / 2), block / 2, 1e-9) << "latency delays it";
    m.SetPitch(id, 0.5f);
    m.Render(out.data(), 512, 100.0 + block);
    double rate = (m.Time(id) - block) / block;
    EXPECT_NEAR(m.PlayedTime(id, 100.0 + 1.5 * block, 0.0), block + rate * block / 2, 1e-9);
}

}  // namespace
}  // namespace rieles
