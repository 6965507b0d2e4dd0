// Frame cost of the pop-ups on the headless engine, as ratios to an empty engine frame measured in the same
// run (BM_PopupsMotorVacio), with the heap allocations per frame: an idle open pop-up (the focus ring shown)
// makes none; a key that moves the focus gathers the controls once.
#include <benchmark/benchmark.h>


#include "engine/Engine.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/ui/Focus.h"
#include "menus/popups/ConstruirPopups.h"

#include "ContarAsignaciones.h"

namespace rieles {
namespace {

struct Mundo {
    Engine engine;
    HeadlessBackend headless{engine};
    PopupsManager* m = nullptr;
    explicit Mundo(bool conPopups) {
        if (conPopups) {
            OpcionesPopups o;
            o.pantalla = {1920, 1080};
            m = ConstruirPopups(o);
            headless.RunFrame();
            m->OpenPopUpOptions();
            headless.KeyPress(KeyCode::DownArrow);  // the ring shows
        }
        headless.RunFrames(30);  // the opening has ended
    }
};

void Medir(benchmark::State& state, Mundo& w, const std::function<void(int)>& antes) {
    int i = 0;
    const std::size_t a0 = bench::gAllocs.load();
    for (auto _ : state) {
        if (antes) antes(i++);
        w.headless.RunFrame();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(bench::gAllocs.load() - a0) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// Baseline: an engine frame with nothing in it.
void BM_PopupsMotorVacio(benchmark::State& state) {
    Mundo w(false);
    Medir(state, w, nullptr);
}
BENCHMARK(BM_PopupsMotorVacio);

// The options pop-up open over the shade, nothing changing.
void BM_OpcionesQuietas(benchmark::State& state) {
    Mundo w(true);
    Medir(state, w, nullptr);
}
BENCHMARK(BM_OpcionesQuietas);

// The focus moves down and up every frame (the ring moves, the mesh is sent again).
void BM_OpcionesFocoCadaCuadro(benchmark::State& state) {
    Mundo w(true);
    Medir(state, w, [&w](int i) { w.headless.KeyPress(i % 2 ? KeyCode::UpArrow : KeyCode::DownArrow); });
}
BENCHMARK(BM_OpcionesFocoCadaCuadro);

}  // namespace
}  // namespace rieles
BENCHMARK_MAIN();
