// How far the level clock strays from the samples the sound device has played.
//
//     SDL_AUDIODRIVER=disk audio_sync [seconds=180] [buffer frames=512] [song rate=1]
//
// A streamed song plays through the SDL device while a 60 Hz loop updates the timeline bound to it and reads
// its time, as the game does each frame. Half-way a loss slow-down (speed 1 → 0 over 3 s, out-circular) and a
// revive (speed back to 1, a rewind of 1.4 s) happen. At a song rate other than 1 (practice) the song is
// time-stretched, the timeline runs at that rate and `seconds` are seconds of the song. Afterwards each reading is compared with the position
// the device was playing at that moment: the device consumes each block between its callback and the next
// one, so the played position is interpolated between the logged callbacks. Prints the largest, 99.9th and 99th
// percentile and mean difference, and how often the clock went backwards while playing; and, as the baseline
// of the same run, the difference of the song position as last rendered (no interpolation). A reading is
// stamped right after the frame's update; a game thread preempted in between stamps it late, so the figures
// are also given for the moment the clock read the steady clock (the device's Now, recorded), with how long
// the updates took.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/anim/Timeline.h"
#include "engine/audio/AudioTimelineClock.h"
#include "engine/backend/sdl/audio/SdlAudioDevice.h"

using namespace rieles;

namespace {

class SineStream final : public AudioStream {
public:
    std::int64_t Read(float* out, std::int64_t frames) override {
        for (std::int64_t i = 0; i < frames; ++i) {
            float v = 0.2f * static_cast<float>(std::sin(2 * 3.14159265358979 * 220.0 * static_cast<double>(pos_ + i) / 48000.0));
            out[2 * i] = out[2 * i + 1] = v;
        }
        pos_ += frames;
        return frames;
    }
    bool Seek(std::int64_t frame) override {
        pos_ = frame;
        return true;
    }

private:
    std::int64_t pos_ = 0;
};

struct Block {
    double time;
    double position;  // song seconds after the block
    double work;      // seconds the callback took
};

double Steady() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The sound device as the clock sees it, noting when the clock last read the time.
class StampingDevice final : public AudioDevice {
public:
    explicit StampingDevice(std::shared_ptr<sdl::SdlAudioDevice> device) : device_(std::move(device)) {}
    Mixer& GetMixer() override { return device_->GetMixer(); }
    bool IsSilent() const override { return false; }
    double Now() const override { return read_ = device_->Now(); }
    double OutputLatency() const override { return device_->OutputLatency(); }
    int BufferFrames() const override { return device_->BufferFrames(); }
    double LastRead() const { return read_; }

private:
    std::shared_ptr<sdl::SdlAudioDevice> device_;
    mutable double read_ = 0.0;
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 180.0;
    int buffer = argc > 2 ? std::atoi(argv[2]) : 512;
    double rate = argc > 3 ? std::atof(argv[3]) : 1.0;
    if (!(seconds > 10)) seconds = 180.0;
    if (!(rate >= 0.5 && rate <= 1.5)) rate = 1.0;
    const double wall = seconds / rate;
    setenv("SDL_AUDIODRIVER", "disk", 0);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);

    std::string error;
    auto dev = sdl::SdlAudioDevice::Open({.bufferFrames = buffer}, error);
    if (!dev) {
        std::fprintf(stderr, "no audio device: %s\n", error.c_str());
        return 1;
    }
    auto song = AudioClip::Streamed("song", 2, 48000, static_cast<std::int64_t>(seconds * 48000) + 48000,
                                    [] { return std::make_unique<SineStream>(); });
    auto stamping = std::make_shared<StampingDevice>(dev);
    AudioTimelineClock clock({song}, stamping);
    VoiceId voice = clock.Stems().front().Voice();
    std::vector<Block> blocks(static_cast<std::size_t>(wall * 48000 / 64) + 1024);
    std::atomic<std::size_t> blockCount{0};
    dev->SetBlockObserver([&](double now, int) {
        std::size_t n = blockCount.load(std::memory_order_relaxed);
        if (n < blocks.size()) {
            double position = dev->GetMixer().RenderedTime(voice);
            blocks[n] = {now, position, Steady() - now};
            blockCount.store(n + 1, std::memory_order_release);
        }
    });

    Timeline timeline(seconds);
    timeline.SetClock(&clock);
    clock.SetSongRate(rate);
    timeline.SetSpeed(static_cast<float>(rate));
    timeline.Play();
    struct Reading {
        double before;  // steady time when the frame's update began
        double read;    // steady time the clock read
        double time, clock;
        double raw;  // baseline: the song position as last rendered, without interpolation
    };
    std::vector<Reading> readings;
    readings.reserve(static_cast<std::size_t>(wall * 61));
    const double frame = 1.0 / 60.0;
    const double start = Steady();
    const double slowAt = wall / 2, slowFor = 3.0;
    bool revived = false;
    int backwards = 0;
    double last = 0.0, previousFrame = start;
    for (int f = 1; timeline.State() == PlayState::Playing && timeline.Time() < timeline.Duration(); ++f) {
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(start + f * frame))));
        double now = Steady();
        double elapsed = now - start;
        if (elapsed > slowAt && elapsed < slowAt + slowFor) {
            double k = (elapsed - slowAt) / slowFor;
            timeline.SetSpeed(static_cast<float>(rate * (1.0 - std::sqrt(1.0 - (1.0 - k) * (1.0 - k)))));  // out-circular 1 → 0
        } else if (elapsed >= slowAt + slowFor + 1.0 && !revived) {
            revived = true;
            timeline.SetSpeed(static_cast<float>(rate));
            timeline.SetTime(timeline.Time() - 1.4);
            last = timeline.Time();
            continue;
        }
        const double before = Steady();
        timeline.Update(static_cast<float>(now - previousFrame));
        previousFrame = now;
        double t = timeline.Time();
        if (t < last) ++backwards;
        last = t;
        readings.push_back({before, stamping->LastRead(), Steady(), t, dev->GetMixer().Time(voice)});
        if (elapsed > wall + 30) break;  // safety
    }
    dev->SetBlockObserver(nullptr);
    std::size_t nb = blockCount.load();

    // The played position at time t: block i (logged at blocks[i].time, ending at blocks[i].position) is
    // heard from its callback to the next one.
    // The played position at steady time t; false inside a block that holds a seek.
    auto played = [&](double t, double& out) {
        auto it = std::upper_bound(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(nb), t,
                                   [](double x, const Block& b) { return x < b.time; });
        auto i = static_cast<std::size_t>(it - blocks.begin());
        if (i < 2 || i >= nb) return false;
        --i;  // blocks[i].time <= t < blocks[i + 1].time
        double p0 = blocks[i - 1].position, p1 = blocks[i].position;
        double t0 = blocks[i].time, t1 = blocks[i + 1].time;
        if (p1 < p0 || p1 - p0 > 4.0 * buffer / 48000.0) return false;
        out = p0 + (t - t0) / (t1 - t0) * (p1 - p0);
        return true;
    };
    std::vector<double> errors, rawErrors, readErrors, updates;
    struct Worst {
        double error, time;
    };
    std::vector<Worst> worst;
    for (const Reading& r : readings) {
        double truth = 0, atRead = 0;
        if (!played(r.time, truth)) continue;
        worst.push_back({std::fabs(r.clock - truth) * 1000.0, r.time});
        errors.push_back(std::fabs(r.clock - truth) * 1000.0);
        rawErrors.push_back(std::fabs(r.raw - truth) * 1000.0);
        if (r.read >= r.before && played(r.read, atRead)) readErrors.push_back(std::fabs(r.clock - atRead) * 1000.0);
        updates.push_back((r.time - r.before) * 1000.0);
    }
    if (errors.empty()) {
        std::fprintf(stderr, "no readings\n");
        return 1;
    }
    std::sort(errors.begin(), errors.end());
    std::sort(rawErrors.begin(), rawErrors.end());
    auto meanOf = [](const std::vector<double>& v) {
        double sum = 0;
        for (double e : v) sum += e;
        return sum / static_cast<double>(v.size());
    };
    double mean = meanOf(errors);
    std::printf("driver %s, buffer %d frames (%.2f ms), song rate %.2f, %zu callbacks, %zu frame readings over %.0f s\n",
                dev->Driver().c_str(), dev->BufferFrames(), dev->BufferFrames() / 48.0, rate, nb, errors.size(), wall);
    auto over = static_cast<long>(errors.end() - std::upper_bound(errors.begin(), errors.end(), 1.5));
    std::printf("clock vs played samples: max %.3f ms, p99.9 %.3f ms, p99 %.3f ms, mean %.3f ms; %ld readings over "
                "1.5 ms; backwards steps while playing: %d\n",
                errors.back(), errors[errors.size() * 999 / 1000], errors[errors.size() * 99 / 100], mean, over,
                backwards);
    std::printf("baseline (position as last rendered, not interpolated): max %.3f ms, p99 %.3f ms, mean %.3f ms; "
                "interpolated mean error is %.1fx smaller\n",
                rawErrors.back(), rawErrors[rawErrors.size() * 99 / 100], meanOf(rawErrors), meanOf(rawErrors) / mean);
    std::sort(readErrors.begin(), readErrors.end());
    std::sort(updates.begin(), updates.end());
    if (!readErrors.empty())
        std::printf("at the moment the clock read the time: max %.3f ms, p99.9 %.3f ms, p99 %.3f ms, mean %.3f ms "
                    "(%zu readings); frame updates took p99.9 %.3f ms, max %.3f ms\n",
                    readErrors.back(), readErrors[readErrors.size() * 999 / 1000],
                    readErrors[readErrors.size() * 99 / 100], meanOf(readErrors), readErrors.size(),
                    updates[updates.size() * 999 / 1000], updates.back());
    // Where the worst readings fell: the interval of the callbacks around them (a late callback stretches the
    // block being heard, which no clock can see coming).
    std::sort(worst.begin(), worst.end(), [](const Worst& a, const Worst& b) { return a.error > b.error; });
    std::printf("worst readings:");
    for (std::size_t k = 0; k < std::min<std::size_t>(5, worst.size()); ++k) {
        auto it = std::upper_bound(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(nb), worst[k].time,
                                   [](double x, const Block& b) { return x < b.time; });
        auto j = static_cast<std::size_t>(it - blocks.begin());
        if (j < 2 || j >= nb) continue;
        std::printf(" %.2f ms (%.1f ms into a %.1f ms interval after %.1f ms);", worst[k].error,
                    (worst[k].time - blocks[j - 1].time) * 1000.0, (blocks[j].time - blocks[j - 1].time) * 1000.0,
                    (blocks[j - 1].time - blocks[j - 2].time) * 1000.0);
    }
    std::printf("\n");
    std::vector<double> gaps, work;
    for (std::size_t k = 1; k < nb; ++k) gaps.push_back((blocks[k].time - blocks[k - 1].time) * 1000.0);
    for (std::size_t k = 0; k < nb; ++k) work.push_back(blocks[k].work * 1000.0);
    std::sort(work.begin(), work.end());
    if (!work.empty())
        std::printf("callback work: median %.3f ms, p99.9 %.3f ms, max %.3f ms\n", work[work.size() / 2],
                    work[work.size() * 999 / 1000], work.back());
    std::sort(gaps.begin(), gaps.end());
    if (!gaps.empty())
        std::printf("callback intervals: median %.3f ms, p1 %.3f ms, p99 %.3f ms, p99.9 %.3f ms, max %.3f ms\n",
                    gaps[gaps.size() / 2], gaps[gaps.size() / 100], gaps[gaps.size() * 99 / 100],
                    gaps[gaps.size() * 999 / 1000], gaps.back());
    return errors.back() <= 1.5 && backwards == 0 ? 0 : 2;
}
