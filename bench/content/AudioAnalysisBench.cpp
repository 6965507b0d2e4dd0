// Music analysis of a three-minute song against decoding it: the decode alone is the baseline, measured in
// the same run; the analysis (spectral front end, onsets, beats, sections) and the charts are the work on top.
// Uses the installed song packs' first song (its main stem), skipped when they are not installed.
#include "content/AudioAnalysis.h"
#include "content/AudioDecoder.h"
#include "content/ChartMaker.h"
#include "content/SongImporter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using namespace rieles::content;

namespace {

std::vector<fs::path> SongFile() {
    auto dirs = FindSongFolders({InstalledSongPacksDir()});
    if (dirs.empty()) return {};
    return {dirs.front() / "song.ogg"};
}

void BM_DecodeOnly(benchmark::State& state) {
    auto file = SongFile();
    if (file.empty()) return state.SkipWithError("song packs not installed");
    std::vector<float> block(16384);
    for (auto _ : state) {
        auto d = AudioDecoder::Open(file, {}, nullptr);
        if (!d) return state.SkipWithError("cannot open the song");
        size_t total = 0;
        for (size_t n; (n = d->Read(block.data(), block.size())) > 0;) total += n;
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);

void BM_DecodeAndAnalyse(benchmark::State& state) {
    auto file = SongFile();
    if (file.empty()) return state.SkipWithError("song packs not installed");
    for (auto _ : state) {
        auto d = AudioDecoder::Open(file, {}, nullptr);
        if (!d) return state.SkipWithError("cannot open the song");
        auto a = AnalyseAudio(*d, {}, nullptr);
        if (!a) return state.SkipWithError("analysis failed");
        auto charts = MakeCharts(*a);
        benchmark::DoNotOptimize(charts[3].size());
        state.counters["song_s"] = a->durationSeconds;
    }
}
BENCHMARK(BM_DecodeAndAnalyse)->Unit(benchmark::kMillisecond);

}  // namespace
