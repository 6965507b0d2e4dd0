// Frame cost of the gameplay heads-up display on the headless engine, as ratios to an empty engine frame
// measured in the same run (BM_HudMotorVacio), with the heap allocations per frame (an idle display frame
// makes none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/render/Graphics.h"
#include "gameplay/MngGameplay.h"
#include "gameplay/MngVidaYPuntos.h"
#include "presentation/hud/ConstruirHud.h"

#include "ContarAsignaciones.h"

using rieles::bench::gAllocs;

// Heap allocations so far (every benchmark of this program counts with it).
std::size_t AsignacionesDelBench() { return gAllocs.load(); }

namespace rieles {
namespace {

struct Mundo {
    Engine engine;
    HeadlessBackend headless{engine};
    MngGameplay gameplay;
    MngVidaYPuntos vida;
    UIGameplay* ui = nullptr;
    explicit Mundo(bool conHud) {
        if (conHud) {
            OpcionesHud o;
            o.pantalla = {1080, 1920};
            ui = ConstruirHud(gameplay, vida, o);
        }
        headless.RunFrames(3);
    }
};

void Medir(benchmark::State& state, Mundo& m, const std::function<void(int)>& antes) {
    int i = 0;
    const std::size_t a0 = gAllocs.load();
    for (auto _ : state) {
        if (antes) antes(i++);
        m.headless.RunFrame();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(gAllocs.load() - a0) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    if (m.ui) state.counters["draws"] = static_cast<double>(m.ui->gameObject()->GetComponent<Canvas>()->drawCount());
}

// Baseline: an engine frame with nothing in it.
void BM_HudMotorVacio(benchmark::State& state) {
    Mundo m(false);
    Medir(state, m, nullptr);
}
BENCHMARK(BM_HudMotorVacio);

// The display with nothing changing (the mesh is rebuilt, compared and not sent again).
void BM_HudQuieto(benchmark::State& state) {
    Mundo m(true);
    Medir(state, m, nullptr);
}
BENCHMARK(BM_HudQuieto);

// The score and combo change every frame (two texts laid out again, the mesh sent again).
void BM_HudPuntosCadaCuadro(benchmark::State& state) {
    Mundo m(true);
    Medir(state, m, [&m](int i) {
        m.vida.AlVariarPuntaje.Invoke(static_cast<float>(i * 37));
        m.vida.AlVariarCombo.Invoke(i % 500);
    });
}
BENCHMARK(BM_HudPuntosCadaCuadro);

}  // namespace
}  // namespace rieles

