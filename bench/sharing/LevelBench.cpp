// Per-note cost of the level paths at the editor's limit (420 notes) and at a large imported chart (20,000):
// JSON read and write, V5 encode and decode, and the distribution onto rails with merges. The "per_note"
// counter is the time per note; the 20,000-note figure over the 420-note one shows how each grows.
#include "level/LevelData.h"
#include "sharing/MngFormats.h"

#include <benchmark/benchmark.h>

#include <random>

namespace rieles {
namespace {

// Notes on 4 rails, rising in time, with some taps at the same time and some long notes that swallow the next
// notes on their rail, so about a quarter of the notes merge.
std::shared_ptr<LevelData> Nivel(int n, bool todoEnUnRiel = false) {
    std::mt19937 rng(42);
    auto nivel = std::make_shared<LevelData>();
    nivel->songId = "Metronomo";
    nivel->strAuthor = "Bench";
    nivel->strName = "Nivel de prueba";
    nivel->cantRielesBase = 4;
    double t = 1.0;
    for (int i = 0; i < n; ++i) {
        const int riel = todoEnUnRiel ? 0 : static_cast<int>(rng() % 4);
        if (rng() % 4 != 0) t += 0.125 * (1 + rng() % 3);
        const double dur = (todoEnUnRiel || rng() % 8 == 0) ? 0.5 : 0.0;
        auto nota = std::make_shared<Nota>((riel + 0.5f) / 4, t, dur);
        nota->posicion = riel;
        nivel->notasLevel.push_back(std::move(nota));
    }
    return nivel;
}

void PorNota(benchmark::State& state, std::int64_t notas) {
    state.counters["per_note"] =
        benchmark::Counter(static_cast<double>(notas), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_JsonWrite(benchmark::State& state) {
    auto nivel = Nivel(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(nivel->ToJSON(true));
    PorNota(state, state.range(0));
}

void BM_JsonRead(benchmark::State& state) {
    const std::string texto = Nivel(static_cast<int>(state.range(0)))->ToJSON(true);
    for (auto _ : state) benchmark::DoNotOptimize(LevelData::CrearOriginal(texto));
    PorNota(state, state.range(0));
}

// The encoder keeps at most 420 notes and cuts the level's own list: a 20,000-note level costs the cut plus
// 420 notes (a fresh copy of the level is made outside the timing each round).
void BM_V5Encode(benchmark::State& state) {
    const auto original = Nivel(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        LevelData nivel = *original;
        state.ResumeTiming();
        benchmark::DoNotOptimize(MngFormats::LevelDataToByteArrayV5(nivel));
        state.PauseTiming();
        nivel = LevelData();
        state.ResumeTiming();
    }
    PorNota(state, state.range(0));
}

// The decoder reads notes up to the end of the bytes, however many there are.
void BM_V5Decode(benchmark::State& state) {
    auto base = Nivel(LevelData::MAX_NOTAS_CUSTOM);
    std::vector<std::uint8_t> bytes = MngFormats::LevelDataToByteArrayV5(*base);
    const std::size_t inicioNotas = bytes.size() - LevelData::MAX_NOTAS_CUSTOM * 9;
    for (std::int64_t i = LevelData::MAX_NOTAS_CUSTOM; i < state.range(0); ++i)
        bytes.insert(bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(inicioNotas + (i % 420) * 9),
                     bytes.begin() + static_cast<std::ptrdiff_t>(inicioNotas + (i % 420) * 9 + 9));
    bytes.resize(inicioNotas + static_cast<std::size_t>(state.range(0)) * 9);
    for (auto _ : state) benchmark::DoNotOptimize(MngFormats::ByteArrayToLevelDataV5(bytes));
    PorNota(state, state.range(0));
}

void Repartir(benchmark::State& state, bool todoEnUnRiel) {
    auto original = Nivel(static_cast<int>(state.range(0)), todoEnUnRiel);
    for (auto _ : state) {
        state.PauseTiming();
        auto nivel = MngFormats::Clonar(*original);
        state.ResumeTiming();
        nivel->RepartirNotasEnRielesYEliminarColisiones(4);
        benchmark::DoNotOptimize(nivel->notasLevel.size());
    }
    PorNota(state, state.range(0));
}
void BM_Repartir(benchmark::State& state) { Repartir(state, false); }
// Every note on one rail overlapping the next: all but one are merged away.
void BM_RepartirTodoFusionado(benchmark::State& state) { Repartir(state, true); }

BENCHMARK(BM_JsonWrite)->Arg(420)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JsonRead)->Arg(420)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_V5Encode)->Arg(420)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_V5Decode)->Arg(420)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Repartir)->Arg(420)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepartirTodoFusionado)->Arg(420)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rieles

BENCHMARK_MAIN();
