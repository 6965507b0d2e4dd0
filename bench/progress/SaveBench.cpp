// Save record with 100 level results: "save.dat" write (with fsync) and read, and the cloud JSON form, each
// next to a baseline measured in the same run (the bare file write/read of the same bytes, the JSON parse).
#include "engine/core/Files.h"
#include "progress/LevelResult.h"
#include "progress/SaveFile.h"
#include "progress/SaveJson.h"
#include "progress/SaveManager.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace rieles {
namespace {

// Times the save path layer by layer on one fixed record, with the input built before each timed
// loop. Encoding, a raw durable write and the full save through SaveManager can be set against
// each other, and so can decoding, a raw read and the two together. Files go in a folder that the
// first call to Folder creates. SaveManager's state is static, so the one benchmark that uses it
// resets it before and after.
SaveData Record() {
    SaveData s;
    s.globalData = {12, "Ñandú Pérez", true, 3, "2026-12-23T14:05:09"};
    s.currencyData = {123456, 789};
    s.ropaData.ropasID = {"top_arlequin", "feet_boots", "face_glasses", "bot_jeans", "top_star"};
    for (int i = 0; i < 100; ++i) {
        LevelResult r;
        r.completado = i % 3 != 0;
        r.puntajeFinal = 1000.5 * i;
        r.cantEstrellasFloat = 0.037f * i;
        r.precision = 0.0093f * i;
        r.maxCombo = 7 * i;
        // Results are stored in their ToJson form here, so that conversion is never part of a
        // timed loop.
        s.levelData.levelsResults.push_back(r.ToJson());
    }
    return s;
}

std::filesystem::path Folder() {
    // One folder per run (named by the process, removed at exit), so two runs at once never share a file.
    struct RunFolder {
        std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("rieles-bench-progress-" + std::to_string(::getpid()));
        RunFolder() { std::filesystem::create_directories(dir); }
        ~RunFolder() {
            // With an error code, a failed removal does not throw out of the destructor, which
            // would end the process.
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    };
    // Built on the first call; later calls return the same path.
    static const RunFolder folder;
    return folder.dir;
}

void BM_WriteFileFsync_Baseline(benchmark::State& st) {
    const std::string bytes = WriteSaveFile(Record());
    const auto path = Folder() / "raw.dat";
    for (auto _ : st) benchmark::DoNotOptimize(Files::WriteFileAtomic(path, bytes, Files::Durability::Fsync, nullptr));
    st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_SaveGameData(benchmark::State& st) {
    SaveManager::ResetState();
    // The folder and the record are set after the reset, so nothing it clears can undo them.
    SaveManager::SetFolder(Folder());
    SaveManager::save = std::make_unique<SaveData>(Record());
    for (auto _ : st) benchmark::DoNotOptimize(SaveManager::SaveGameData(false));
    SaveManager::ResetState();
}

void BM_EncodeSaveFile(benchmark::State& st) {
    const SaveData s = Record();
    for (auto _ : st) benchmark::DoNotOptimize(WriteSaveFile(s));
}

void BM_ReadFile_Baseline(benchmark::State& st) {
    const auto path = Folder() / "read.dat";
    if (!Files::WriteFileAtomic(path, WriteSaveFile(Record()), nullptr)) st.SkipWithError("cannot write the save file");
    for (auto _ : st) benchmark::DoNotOptimize(Files::ReadFile(path));
}

void BM_ReadSaveFile(benchmark::State& st) {
    const auto path = Folder() / "read.dat";
    // Written again instead of relying on the baseline's file, so the benchmark also works when a
    // filter runs it alone. If the write fails, SkipWithError makes the loop run zero times and
    // bytes is never dereferenced.
    if (!Files::WriteFileAtomic(path, WriteSaveFile(Record()), nullptr)) st.SkipWithError("cannot write the save file");
    for (auto _ : st) {
        auto bytes = Files::ReadFile(path);
        benchmark::DoNotOptimize(ReadSaveFile(*bytes, nullptr));
    }
}

void BM_DecodeSaveFile(benchmark::State& st) {
    // No file is touched in this one, so BM_ReadSaveFile less this figure is roughly the cost of
    // the file read.
    const std::string bytes = WriteSaveFile(Record());
    for (auto _ : st) benchmark::DoNotOptimize(ReadSaveFile(bytes, nullptr));
}

void BM_CloudJsonWrite(benchmark::State& st) {
    const SaveData s = Record();
    for (auto _ : st) benchmark::DoNotOptimize(SaveToJson(s));
}

void BM_CloudJsonRead(benchmark::State& st) {
    const std::string json = SaveToJson(Record());
    for (auto _ : st) benchmark::DoNotOptimize(SaveFromJson(json, nullptr));
}

BENCHMARK(BM_WriteFileFsync_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveGameData)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeSaveFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadFile_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadSaveFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeSaveFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CloudJsonWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CloudJsonRead)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rieles

BENCHMARK_MAIN();
