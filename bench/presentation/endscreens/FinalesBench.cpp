// Frame cost and heap allocations of the win screen while its animations run (the panel fading in, the stars
// filling one by one, each popping), and once they have ended, against the idle frame of the playing display
// measured in the same run (BM_FinalHudQuieto). Showing the screen (the result worked out from the notes)
// happens outside the timed part.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "gameplay/MngGameplay.h"
#include "gameplay/MngVidaYPuntos.h"
#include "presentation/hud/ConstruirHud.h"

#include "ContarAsignaciones.h"

using rieles::bench::gAllocs;

namespace rieles {
namespace {

struct Mundo {
    Engine engine;
    HeadlessBackend headless{engine};
    MngGameplay gameplay;
    MngVidaYPuntos vida;
    UIGameplay* ui = nullptr;
    Mundo() {
        OpcionesHud o;
        o.pantalla = {1080, 1920};
        o.tiempos = [] {
            TiemposDeCorrida t;
            for (int i = 0; i < 300; ++i) t.Agregar(static_cast<double>((i * 37) % 121) - 55.0);
            return t;
        };
        ui = ConstruirHud(gameplay, vida, o);
        vida.puntos = vida.puntajeMaximo = 1000.0f;  // every star full
        gameplay.ganaste = true;
        headless.RunFrames(3);
    }
    void MostrarGanar() {
        ui->popUpGano->SetActive(false);
        ui->popUpGano->SetActive(true);
    }
};

// Frames until the animation has run its course: the fade (0.25 s) and five stars 0.3 s apart, at 60 fps.
constexpr int kCuadrosDeAnimacion = 15 + 5 * 18 + 6;

void Informar(benchmark::State& state, std::size_t allocs, Mundo& m) {
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["allocs/frame"] = static_cast<double>(allocs) / n;
    state.counters["draws"] = static_cast<double>(m.ui->gameObject()->GetComponent<Canvas>()->drawCount());
}

// Baseline: the playing display with nothing changing.
void BM_FinalHudQuieto(benchmark::State& state) {
    Mundo m;
    const std::size_t a0 = gAllocs.load();
    for (auto _ : state) m.headless.RunFrame();
    Informar(state, gAllocs.load() - a0, m);
}
BENCHMARK(BM_FinalHudQuieto);

// The win screen while it animates: every frame is one of the animation's (it is shown again, untimed, when
// the animation ends).
void BM_FinalGanarAnimando(benchmark::State& state) {
    Mundo m;
    std::size_t allocs = 0;
    int cuadro = kCuadrosDeAnimacion;
    for (auto _ : state) {
        if (cuadro == kCuadrosDeAnimacion) {
            state.PauseTiming();
            m.MostrarGanar();
            cuadro = 0;
            state.ResumeTiming();
        }
        const std::size_t a = gAllocs.load();
        m.headless.RunFrame();
        allocs += gAllocs.load() - a;
        ++cuadro;
    }
    Informar(state, allocs, m);
}
BENCHMARK(BM_FinalGanarAnimando);

// The win screen once its animation has ended.
void BM_FinalGanarQuieto(benchmark::State& state) {
    Mundo m;
    m.MostrarGanar();
    m.headless.RunFrames(kCuadrosDeAnimacion + 2);
    const std::size_t a0 = gAllocs.load();
    for (auto _ : state) m.headless.RunFrame();
    Informar(state, gAllocs.load() - a0, m);
}
BENCHMARK(BM_FinalGanarQuieto);

}  // namespace
}  // namespace rieles
BENCHMARK_MAIN();
