// The mixer's cost per second of audio at 48 kHz in 512-frame blocks. Baseline: one in-memory voice at its
// own rate (a plain copy through the interpolator). Compared: a streamed song plus 8 effects at other rates
// and pitches, as in a level with effects going off, with and without a game frame's calls before each block.
// And the song stream at practice rates, time-stretched,
// against the same stream at rate 1 (decoding and stretching counted in: the mixer decodes inline here); the
// end of the output gives the ratios and the share of a core the stretching takes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/Mixer.h"

namespace rieles {
namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;

std::vector<float> Noise(int frames, int channels) {
    std::vector<float> s(static_cast<std::size_t>(frames * channels));
    unsigned x = 1;
    for (float& v : s) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<float>(x >> 8) / 16777216.0f - 0.5f;
    }
    return s;
}

class NoiseStream final : public AudioStream {
public:
    std::int64_t Read(float* out, std::int64_t frames) override {
        for (std::int64_t i = 0; i < frames * 2; ++i) out[i] = 0.1f * static_cast<float>(std::sin(0.01 * static_cast<double>(pos_ + i)));
        pos_ += frames * 2;
        return frames;
    }
    bool Seek(std::int64_t frame) override {
        pos_ = frame * 2;
        return true;
    }

private:
    std::int64_t pos_ = 0;
};

// Renders one second of audio per iteration: the time per iteration is the cost per second of audio.
void RenderSecond(benchmark::State& state, Mixer& m) {
    std::vector<float> out(kBlock * 2);
    for (auto _ : state) {
        for (int done = 0; done < kRate; done += kBlock) m.Render(out.data(), kBlock, 0.0);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_Baseline_OneVoice(benchmark::State& state) {
    Mixer m(MixerConfig{.sampleRate = kRate, .decodeInline = true});
    VoiceId v = m.CreateVoice();
    m.SetClip(v, AudioClip::FromSamples("fx", 2, kRate, Noise(kRate * 2, 2)));
    m.SetLoop(v, true);
    m.Play(v);
    RenderSecond(state, m);
}
BENCHMARK(BM_Baseline_OneVoice)->Unit(benchmark::kMicrosecond);

// A streamed song and 8 looping effects at other rates and pitches; returns the effects.
std::vector<VoiceId> SongAndEightEffects(Mixer& m) {
    VoiceId song = m.CreateVoice();
    m.SetClip(song, AudioClip::Streamed("song", 2, 44100, 44100LL * 600, [] { return std::make_unique<NoiseStream>(); }));
    m.SetLoop(song, true);
    m.SetPitch(song, 0.97f);
    m.Play(song);
    std::vector<VoiceId> effects;
    for (int i = 0; i < 8; ++i) {
        VoiceId fx = m.CreateVoice();
        m.SetClip(fx, AudioClip::FromSamples("fx", 1 + i % 2, i % 2 ? 44100 : kRate, Noise(kRate / 2, 1 + i % 2)));
        m.SetLoop(fx, true);
        m.SetPitch(fx, 0.95f + 0.01f * static_cast<float>(i));
        m.SetVolume(fx, 0.5f);
        m.Play(fx);
        effects.push_back(fx);
    }
    return effects;
}

void BM_StreamAndEightEffects(benchmark::State& state) {
    Mixer m(MixerConfig{.sampleRate = kRate, .decodeInline = true});
    SongAndEightEffects(m);
    RenderSecond(state, m);
}
BENCHMARK(BM_StreamAndEightEffects)->Unit(benchmark::kMicrosecond);

// The same, with a game frame's calls before every block: the clock's read, a volume set, a state read, and
// a stop and a seek of a voice not playing (commands through the queue that leave the mixing as it is).
// Against BM_StreamAndEightEffects: what handing calls over to Render costs.
void BM_StreamAndEightEffectsWithCalls(benchmark::State& state) {
    Mixer m(MixerConfig{.sampleRate = kRate, .decodeInline = true});
    std::vector<VoiceId> fx = SongAndEightEffects(m);
    const VoiceId idle = m.CreateVoice();
    m.SetClip(idle, AudioClip::FromSamples("idle", 1, kRate, Noise(kRate, 1)));
    std::vector<float> out(kBlock * 2);
    double sum = 0.0;
    for (auto _ : state) {
        for (int done = 0, b = 0; done < kRate; done += kBlock, ++b) {
            sum += m.PlayedTime(fx[0], 0.0, 0.0);
            m.SetVolume(fx[static_cast<std::size_t>(b % 8)], 0.5f);
            sum += static_cast<double>(m.State(idle));
            m.Stop(idle);
            m.SetTime(idle, 0.25);
            m.Render(out.data(), kBlock, 0.0);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_StreamAndEightEffectsWithCalls)->Unit(benchmark::kMicrosecond);

// A 44.1 kHz stereo song streamed at the given rate (percent; 100 = the plain path).
void BM_SongAtRate(benchmark::State& state) {
    Mixer m(MixerConfig{.sampleRate = kRate, .decodeInline = true});
    VoiceId song = m.CreateVoice();
    m.SetClip(song, AudioClip::Streamed("song", 2, 44100, 44100LL * 600, [] { return std::make_unique<NoiseStream>(); }));
    m.SetLoop(song, true);
    m.SetTempo(song, static_cast<double>(state.range(0)) / 100.0);
    m.Play(song);
    std::vector<float> warm(kBlock * 2);
    for (int i = 0; i < 20; ++i) m.Render(warm.data(), kBlock, 0.0);  // the stretcher's first blocks
    RenderSecond(state, m);
}
BENCHMARK(BM_SongAtRate)->Arg(100)->Arg(50)->Arg(75)->Arg(125)->Arg(150)->Unit(benchmark::kMicrosecond);

// Prints the stretched song's cost against the plain one of the same run, and as a share of one core (an
// iteration is one second of audio). Under --benchmark_repetitions the median of a name's runs is taken.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                cpu_[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)].push_back(
                    r.GetAdjustedCPUTime());
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double blocks = Median("BM_StreamAndEightEffects"), calls = Median("BM_StreamAndEightEffectsWithCalls");
        if (blocks > 0 && calls > 0)
            std::printf("a frame's calls before each block: %.2fx the blocks alone\n", calls / blocks);
        const double plain = Median("BM_SongAtRate/100");
        if (plain <= 0) return;
        std::printf("song stream at rate 1: %.3f%% of a core\n", plain / 1e4);  // µs per second of audio
        for (const char* rate : {"50", "75", "125", "150"}) {
            const double cpu = Median(std::string("BM_SongAtRate/") + rate);
            if (cpu <= 0) continue;
            std::printf("stretched at %s%%: %.2f%% of a core, %.0fx the plain stream (goal: at most 10%% of a core)\n",
                        rate, cpu / 1e4, cpu / plain);
        }
    }

private:
    double Median(const std::string& name) {
        auto it = cpu_.find(name);
        if (it == cpu_.end() || it->second.empty()) return 0.0;
        std::vector<double>& v = it->second;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
    }
    std::map<std::string, std::vector<double>> cpu_;
};

}  // namespace
}  // namespace rieles

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    rieles::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
