// Importing the installed song packs: from scratch (every MIDI read, every level written) against a warm cache
// (every song taken from the manifest), and the MIDI reader alone on the largest chart.
#include "content/Chart.h"
#include "content/Midi.h"
#include "content/SongImporter.h"
#include "content/TempoMap.h"
#include "engine/core/Files.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace fs = std::filesystem;
using namespace rieles::content;

namespace {

// The random suffix keeps two runs from sharing a folder. The folder is created here, but the
// caller has to remove it.
fs::path ScratchDir(const char* name) {
    fs::path p = fs::temp_directory_path() / (std::string("rieles-bench-") + name + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(p);
    return p;
}

// On false the benchmark is already marked as skipped, so the caller only has to return before its
// timing loop.
bool PacksInstalled(benchmark::State& state) {
    if (fs::is_directory(InstalledSongPacksDir())) return true;
    state.SkipWithError("song packs not installed");
    return false;
}

void BM_ImportPacksFromScratch(benchmark::State& state) {
    if (!PacksInstalled(state)) return;
    fs::path out = ScratchDir("cold");
    for (auto _ : state) {
        // Deleting the last output is kept off the clock. The folder itself goes too, so each
        // import starts with no manifest or levels to reuse.
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        auto r = ImportSongs({InstalledSongPacksDir()}, out);
        benchmark::DoNotOptimize(r.songs.size());
        if (r.imported == 0) state.SkipWithError("nothing imported");
    }
    fs::remove_all(out);
}
BENCHMARK(BM_ImportPacksFromScratch)->Unit(benchmark::kMillisecond);

void BM_ImportPacksWarmCache(benchmark::State& state) {
    if (!PacksInstalled(state)) return;
    fs::path out = ScratchDir("warm");
    // This untimed import fills the cache, so the loop below times only imports that find their
    // songs in the manifest.
    ImportSongs({InstalledSongPacksDir()}, out);
    for (auto _ : state) {
        auto r = ImportSongs({InstalledSongPacksDir()}, out);
        benchmark::DoNotOptimize(r.songs.size());
        if (r.imported != 0) state.SkipWithError("the cache was not used");
    }
    fs::remove_all(out);
}
BENCHMARK(BM_ImportPacksWarmCache)->Unit(benchmark::kMillisecond);

void BM_ReadAndConvertChart(benchmark::State& state) {
    if (!PacksInstalled(state)) return;
    // The file is read once, before the loop, so disk time stays out of the figure and each pass
    // parses the same bytes in memory.
    auto bytes = rieles::Files::ReadFile(InstalledSongPacksDir() / "muldjord/armygeddon/notes.mid");
    if (!bytes) {
        state.SkipWithError("chart missing");
        return;
    }
    for (auto _ : state) {
        auto midi = ParseMidi(*bytes);
        TempoMap tempo(*midi);
        auto part = ExtractGuitarPart(*midi);
        auto notes = ToLevelNotes(part.notes[3], tempo, 0.0);
        benchmark::DoNotOptimize(notes.data());
    }
    // Gives throughput in terms of the MIDI file's size: 100 iterations over a 50,000-byte file
    // count as 5,000,000 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes->size()));
}
BENCHMARK(BM_ReadAndConvertChart)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
