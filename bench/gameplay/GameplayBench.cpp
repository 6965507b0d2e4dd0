// Per-frame costs of the gameplay manager as the level grows (420 notes, a three-minute level, against 20,000
// notes at the same density), and the simulation speed of a bot run of a three-minute level.
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "gameplay/ComponentesDeGameplay.h"
#include "gameplay/EscenaGameplay.h"
#include "level/DefinicionDePuntajesCombosEtc.h"
#include "level/LevelData.h"
#include "progress/CampaniaData.h"
#include "progress/GlobalData.h"

#include <benchmark/benchmark.h>

#include "MundoDeBench.h"

#include <memory>
#include <string>

namespace rieles {
namespace {

constexpr double kPaso = 180.0 / 420.0;  // 420 notes in three minutes

// The bench world with one campaign level of n notes (every 7th a long note).
class Mundo : public bench::MundoDeBench {
public:
    explicit Mundo(int notas, TypeOfObjective objetivo = TypeOfObjective::None, int cantidad = 0)
        : MundoDeBench(notas * kPaso + 2.0) {
        auto nivel = std::make_shared<LevelData>();
        nivel->cantRielesBase = 4;
        for (int i = 0; i < notas; ++i)
            nivel->notasLevel.push_back(std::make_shared<Nota>((static_cast<float>((i * 3) % 4) + 0.5f) / 4.0f,
                                                               1.0 + kPaso * i, i % 7 == 6 ? 0.25 : 0.0));
        auto d = std::make_shared<DefinicionDificultad>();
        d->cantidadDeRieles = 4;
        d->vidaMaxima = 1e9f;
        global->campania->dificultades = {d};
        NivelDeCampania n;
        n.cancion = song;
        n.jsonNivel = nivel->ToJSON(false);
        n.objetivo = objetivo;
        n.objetivoCantidad = cantidad;
        n.dificultad = 0;
        global->campania->nivelesDeCampania = {n};
    }
};

// A scene whose clock is moved by hand, frame by frame, from the middle of the level.
struct EscenaManual {
    explicit EscenaManual(int notas) {
        escena.Construir();
        escena.reloj.Play();
        inicio = 1.0 + kPaso * notas * 0.25;
        fin = 1.0 + kPaso * notas * 0.75;
        Reiniciar();
    }
    void Reiniciar() {
        auto& g = escena.gameplay;
        for (auto& n : g.Notas()) n->Reset();
        g.indiceMenorEnLaZona = g.indiceMayorEnLaZona = 0;
        g.ultimoTiempoRegistrado = 0.0;
        escena.reloj.Time(inicio);
        g.ActualizarIndicesEnLaZona();
    }
    // One frame forward; back to the start of the stretch when it is used up.
    void Paso(benchmark::State& state) {
        double t = escena.reloj.Time() + 1.0 / 60.0;
        if (t > fin) {
            state.PauseTiming();
            Reiniciar();
            state.ResumeTiming();
            t = escena.reloj.Time() + 1.0 / 60.0;
        }
        escena.reloj.Time(t);
    }
    EscenaGameplay escena;
    double inicio, fin;
};

void BM_HitWindowUpdate(benchmark::State& state) {
    Mundo mundo(static_cast<int>(state.range(0)));
    EscenaManual m(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        m.Paso(state);
        m.escena.gameplay.ActualizarIndicesEnLaZona();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HitWindowUpdate)->Arg(420)->Arg(20000);

void BM_ObjectiveCheck(benchmark::State& state) {
    Mundo mundo(static_cast<int>(state.range(0)), TypeOfObjective::Estrellas, 3);
    EscenaManual m(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        m.escena.gameplay.ChequearObjetivosCumplidos();
        benchmark::DoNotOptimize(m.escena.gameplay.objetivoCompletado);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectiveCheck)->Arg(420)->Arg(20000);

// A press on the rail of the next note at its time, judged through the press path, then the release.
void BM_Judgement(benchmark::State& state) {
    Mundo mundo(static_cast<int>(state.range(0)));
    EscenaManual m(static_cast<int>(state.range(0)));
    auto& g = m.escena.gameplay;
    size_t i = static_cast<size_t>(g.indiceMenorEnLaZona);
    Touch up;
    up.fingerId = 5;
    up.phase = TouchPhase::Ended;
    for (auto _ : state) {
        if (i >= g.Notas().size() || g.Notas()[i]->segundo > m.fin) {
            state.PauseTiming();
            m.Reiniciar();
            i = static_cast<size_t>(g.indiceMenorEnLaZona);
            state.ResumeTiming();
        }
        const Nota& n = *g.Notas()[i];
        m.escena.reloj.Time(n.segundo);
        g.ActualizarIndicesEnLaZona();
        const glm::vec2 p = g.BotonEnPantalla(n.posicion);
        g.DownJugando(p.x, p.y, 5);
        MngInputBasico::alUp.Invoke(up);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Judgement)->Arg(420)->Arg(20000);

// The whole three-minute level of 420 notes played by the perfect bot at 60 frames per second, as
// `rieles autoplay` runs it: the engine's frame loop with the bot's touches through the input injector.
void BM_AutoplaySimulation(benchmark::State& state) {
    int64_t cuadros = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto mundo = std::make_unique<Mundo>(420);
        HeadlessBackend headless(mundo->engine, 1.0 / 60.0);
        EscenaGameplayComponente::Config config;
        config.bot = BotAutoplay::Opciones{};
        MngInputBasicoComponente::Inicializar();
        auto* comp = GameObject::Create("Gameplay")->AddComponent<EscenaGameplayComponente>(config);
        comp->Construir();
        EscenaGameplay& e = *comp->Escena();
        state.ResumeTiming();
        while (!e.gameplay.ganaste && e.eventosPerder == 0) {
            headless.RunFrame();
            ++cuadros;
        }
        state.PauseTiming();
        mundo.reset();
        state.ResumeTiming();
    }
    state.counters["frames_per_run"] = static_cast<double>(cuadros) / static_cast<double>(state.iterations());
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(cuadros), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AutoplaySimulation)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rieles

BENCHMARK_MAIN();
