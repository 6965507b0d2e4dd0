// The audio thread's side of the mixer: Render takes no lock and allocates nothing while the game side
// hammers it with commands from another thread, and commands the queue has no room for wait in order.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include <pthread.h>

#include "engine/audio/Mixer.h"

// Counts heap allocations, so a test can show that mixing allocates nothing on the audio thread.
#include "support/CountAllocations.h"

// Counts the mutex locks a thread takes: the program's own pthread_mutex_lock stands in front of the C
// library's (std::mutex goes through it too). Sanitizer builds intercept it themselves: nothing is counted.
#if RIELES_COUNT_ALLOCATIONS && defined(__GLIBC__)
#define RIELES_COUNT_LOCKS 1
namespace rieles::test {
thread_local long tThreadLocks = 0;
}
extern "C" int rieles_libc_mutex_lock(pthread_mutex_t* m);
extern "C" int rieles_libc_mutex_trylock(pthread_mutex_t* m);
__asm__(".symver rieles_libc_mutex_lock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver rieles_libc_mutex_trylock, __pthread_mutex_trylock@GLIBC_2.2.5");
extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
    ++rieles::test::tThreadLocks;
    return rieles_libc_mutex_lock(m);
}
extern "C" int pthread_mutex_trylock(pthread_mutex_t* m) {
    ++rieles::test::tThreadLocks;
    return rieles_libc_mutex_trylock(m);
}
#else
#define RIELES_COUNT_LOCKS 0
#endif

namespace rieles {
namespace {

constexpr int kRate = 48000;

class SineStream final : public AudioStream {
public:
    explicit SineStream(std::int64_t frames) : frames_(frames) {}
    std::int64_t Read(float* out, std::int64_t n) override {
        std::int64_t k = std::max<std::int64_t>(0, std::min(n, frames_ - pos_));
        for (std::int64_t i = 0; i < k; ++i)
            out[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(pos_ + i) / kRate));
        pos_ += k;
        return k;
    }
    bool Seek(std::int64_t frame) override {
        pos_ = std::clamp<std::int64_t>(frame, 0, frames_);
        return true;
    }

private:
    std::int64_t frames_, pos_ = 0;
};

ClipPtr Song(double seconds) {
    auto frames = static_cast<std::int64_t>(seconds * kRate);
    return AudioClip::Streamed("song", 1, kRate, frames, [=] { return std::make_unique<SineStream>(frames); });
}

ClipPtr Effect(int frames, float level) {
    return AudioClip::FromSamples("fx", 1, kRate, std::vector<float>(static_cast<std::size_t>(frames), level));
}

// Renders 256-frame blocks on a thread of its own, as a sound card's callback does, until told to stop;
// counts what the blocks allocated and locked.
class AudioThread {
public:
    explicit AudioThread(Mixer& m) : m_(m), thread_([this] { Run(); }) {}
    ~AudioThread() { Stop(); }
    void Stop() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
    }
    long Allocations() const { return allocations_; }
    long Locks() const { return locks_; }
    long Blocks() const { return blocks_.load(); }
    double Loudest() const { return loudest_; }
    void WaitBlocks(long n) const {
        const long until = blocks_.load() + n;
        while (blocks_.load() < until) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

private:
    void Run() {
        std::vector<float> out(2 * 256);
        long allocations = 0, locks = 0;
        for (long block = 0; !stop_.load(); ++block) {
            const long a = test::tThreadAllocations;
#if RIELES_COUNT_LOCKS
            const long l = test::tThreadLocks;
#endif
            m_.Render(out.data(), 256, static_cast<double>(block) * 256 / kRate);
            allocations += test::tThreadAllocations - a;
#if RIELES_COUNT_LOCKS
            locks += test::tThreadLocks - l;
#endif
            for (float x : out) loudest_ = std::max(loudest_, static_cast<double>(std::abs(x)));
            blocks_.store(block + 1);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        allocations_ = allocations;
        locks_ = locks;
    }

    Mixer& m_;
    std::atomic<bool> stop_{false};
    std::atomic<long> blocks_{0};
    long allocations_ = 0, locks_ = 0;
    double loudest_ = 0.0;
    std::thread thread_;
};

// With the decoder thread stretching, the audio thread's Render only reads the ring: no allocation there,
// while the song plays stretched and across a change of rate.
TEST(MixerRealTime, MixingAStretchedSongAllocatesNothingOnTheAudioThread) {
#if !RIELES_COUNT_ALLOCATIONS
    GTEST_SKIP() << "sanitizer builds keep their own allocator";
#else
    Mixer m(MixerConfig{.sampleRate = kRate});
    VoiceId v = m.CreateVoice();
    m.SetClip(v, Song(60.0));
    m.SetTempo(v, 0.75);
    m.Play(v);
    std::atomic<bool> changed{false};
    double heard = 0.0;
    long allocations = -1;
    std::thread audio([&] {
        std::vector<float> out(2 * 256);
        const long before = test::tThreadAllocations;
        for (int block = 0; block < 1200; ++block) {
            m.Render(out.data(), 256, static_cast<double>(block) * 256 / kRate);
            for (float x : out) heard = std::max(heard, static_cast<double>(std::abs(x)));
            if (block == 600) changed.store(true);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        allocations = test::tThreadAllocations - before;
    });
    while (!changed.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m.SetTempo(v, 1.25);
    audio.join();
    EXPECT_GT(heard, 0.1);  // the song was heard
    EXPECT_EQ(allocations, 0);
#endif
}

// The game thread does everything a level and its menus do, as fast as it can, while blocks are rendered on
// another thread: clips set and replaced, voices made and dropped, starts on a frame, stems sought and
// changed in rate, pauses, volumes, and reads of every kind. The blocks take no lock and allocate nothing,
// and once the game side stops every voice ends where its last command put it. (Under ThreadSanitizer the
// same run shows the two sides share no data unguarded.)
TEST(MixerRealTime, RenderTakesNoLockAndAllocatesNothingWhileTheGameHammersIt) {
#if RIELES_COUNT_LOCKS
    {
        std::mutex probe;
        const long before = test::tThreadLocks;
        probe.lock();
        probe.unlock();
        ASSERT_EQ(test::tThreadLocks - before, 1) << "the lock counter does not see std::mutex";
    }
#endif
    Mixer m(MixerConfig{.sampleRate = kRate, .maxVoices = 32});
    const ClipPtr song = Song(120.0);
    std::vector<VoiceId> stems = {m.CreateVoice(), m.CreateVoice()};
    for (VoiceId s : stems) m.SetClip(s, song);
    m.PlayTogether(stems);
    std::vector<VoiceId> effects;
    for (int i = 0; i < 6; ++i) effects.push_back(m.CreateVoice());

    AudioThread audio(m);
    std::mt19937 random(7);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    double rate = 1.0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    long operations = 0;
    while (std::chrono::steady_clock::now() < until) {
        VoiceId& fx = effects[static_cast<std::size_t>(pick(6))];
        switch (pick(12)) {
            case 0: m.SetClip(fx, Effect(200 + pick(4000), 0.1f)); break;
            case 1: m.Play(fx); break;
            case 2: {
                const VoiceId two[] = {fx, effects[0]};
                m.PlayAt(two, m.RenderedFrames() + pick(600));
                break;
            }
            case 3: m.Stop(fx); break;
            case 4: m.Pause(fx); m.Resume(fx); break;
            case 5: m.SetVolume(fx, 0.1f * static_cast<float>(pick(10))); m.SetPitch(fx, 0.5f + 0.1f * static_cast<float>(pick(10))); break;
            case 6: m.DestroyVoice(fx); fx = m.CreateVoice(); break;
            case 7: m.SeekTogether(stems, 1.0 + 0.5 * pick(100)); break;
            case 8:
                if (pick(8) == 0) {
                    rate = rate == 1.0 ? 0.75 : 1.0;
                    m.SetTempoTogether(stems, rate);
                }
                break;
            case 9: m.SetLoop(fx, pick(2) == 0); m.SetMute(fx, pick(2) == 0); break;
            case 10: if (pick(4) == 0) { m.Pause(stems[0]); m.Pause(stems[1]); m.PlayTogether(stems); } break;
            default: {
                volatile double sink = m.Time(fx) + m.PlayedTime(stems[0], 0.0, 0.0) + static_cast<int>(m.State(fx));
                (void)sink;
            }
        }
        ++operations;
        if (operations % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // The last word: the stems at 30 s at rate 1, one effect looping, the others stopped.
    m.SetTempoTogether(stems, 1.0);
    for (VoiceId s : stems) m.Pause(s);
    m.SeekTogether(stems, 30.0);
    m.PlayTogether(stems);  // paused: goes on from where it is
    for (VoiceId fx : effects) m.Stop(fx);
    m.SetClip(effects[0], Effect(1000, 0.2f));
    m.SetLoop(effects[0], true);
    m.SetMute(effects[0], false);
    m.SetVolume(effects[0], 1.0f);
    m.Play(effects[0]);
    // Until the stems have data at 30 s (bounded: the decoder thread may be slow on a busy machine).
    for (int i = 0; i < 20000 && !(m.Time(stems[0]) > 30.0); ++i) audio.WaitBlocks(1);
    audio.WaitBlocks(8);
    audio.Stop();

    SCOPED_TRACE(::testing::Message() << operations << " operations, " << audio.Blocks() << " blocks");
    EXPECT_GT(operations, 2000);
    EXPECT_GT(audio.Blocks(), 200);
    EXPECT_EQ(m.Backlog(), 0u);
    EXPECT_TRUE(m.IsPlaying(stems[0]));
    EXPECT_TRUE(m.IsPlaying(stems[1]));
    EXPECT_GT(m.Time(stems[0]), 30.0);
    EXPECT_LT(m.Time(stems[0]), 31.0);
    EXPECT_DOUBLE_EQ(m.Time(stems[1]), m.Time(stems[0])) << "the stems went on together";
    EXPECT_TRUE(m.IsPlaying(effects[0]));
    for (std::size_t i = 1; i < effects.size(); ++i) EXPECT_EQ(m.State(effects[i]), VoiceState::Stopped) << i;
    EXPECT_GT(audio.Loudest(), 0.1);
#if RIELES_COUNT_ALLOCATIONS
    EXPECT_EQ(audio.Allocations(), 0);
#endif
#if RIELES_COUNT_LOCKS
    EXPECT_EQ(audio.Locks(), 0);
#endif
}

// No audio thread drains the queue (a stalled device): what does not fit waits on the game side, in order,
// the game side already answers with what it asked for, and the blocks that come apply all of it, the
// batches of voices started together whole.
TEST(MixerRealTime, CommandsBeyondTheQueueWaitInOrderAndNoneIsLost) {
    Mixer m(MixerConfig{.sampleRate = kRate, .maxVoices = 4, .decodeInline = true, .commandQueue = 4});
    std::vector<VoiceId> v;
    for (int i = 0; i < 4; ++i) v.push_back(m.CreateVoice());  // fills the queue
    EXPECT_EQ(m.Backlog(), 0u);
    std::vector<float> counter(kRate);
    for (int i = 0; i < kRate; ++i) counter[static_cast<std::size_t>(i)] = static_cast<float>(i + 1) / 65536.0f;
    for (VoiceId id : v) m.SetClip(id, AudioClip::FromSamples("c", 1, kRate, counter));
    // Order matters: the last seek wins, a pause after the start holds, the stems start on one frame.
    for (int k = 1; k <= 5; ++k) m.SetTime(v[0], 0.1 * k);
    m.Play(v[0]);
    m.Pause(v[0]);
    m.Play(v[1]);
    const VoiceId together[] = {v[2], v[3]};
    m.PlayAt(together, 1000);
    EXPECT_GT(m.Backlog(), 10u);
    EXPECT_EQ(m.Overflows(), m.Backlog());
    EXPECT_EQ(m.State(v[0]), VoiceState::Paused);
    EXPECT_NEAR(m.Time(v[0]), 0.5, 1e-9);
    EXPECT_TRUE(m.IsPlaying(v[2]));

    std::vector<float> out(2 * 256);
    std::vector<float> left;
    for (int block = 0; block < 20; ++block) {
        m.Render(out.data(), 256, 0.0);
        for (int i = 0; i < 256; ++i) left.push_back(out[2 * static_cast<std::size_t>(i)]);
        (void)m.Backlog();  // any call on the game side moves waiting commands into the room made
    }
    EXPECT_EQ(m.Backlog(), 0u);
    EXPECT_EQ(m.State(v[0]), VoiceState::Paused);
    EXPECT_NEAR(m.Time(v[0]), 0.5, 0.01) << "paused right after it started at the last seek";
    EXPECT_TRUE(m.IsPlaying(v[1]));
    EXPECT_TRUE(m.IsPlaying(v[2]));
    EXPECT_DOUBLE_EQ(m.Time(v[2]), m.Time(v[3]));
    // v[1] and the pair are heard as the sum of the counters: the pair joined on one frame.
    EXPECT_GT(m.Time(v[1]), m.Time(v[2]));
}

}  // namespace
}  // namespace rieles
