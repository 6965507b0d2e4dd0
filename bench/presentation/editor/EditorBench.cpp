// `bench_editor`: the level editor's costs, headless, with the rails renderer and the display as in the game.
//   - one edit at the cap (420 notes: a tap that writes a note on an empty spot, with the grid search, the
//     insertion and the history's step, then the erase of that note), against the same at 20 notes;
//   - an editing frame while a held rail key stretches a note, and the same scene's frame in play mode (the
//     baseline), with the heap allocations per frame.
// Run: build/bench/presentation/bench_editor

#include "engine/Engine.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "gameplay/ComponentesDeGameplay.h"
#include "gameplay/EscenaGameplay.h"
#include "gameplay/MngInputBasico.h"
#include "level/DefinicionDePuntajesCombosEtc.h"
#include "level/LevelData.h"
#include "presentation/EscenaPlayfield.h"
#include "presentation/RielesDeGameplay.h"
#include "presentation/hud/ConstruirHud.h"
#include "progress/CampaniaData.h"
#include "progress/GlobalData.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "ContarAsignaciones.h"
#include "MundoDeBench.h"

using rieles::bench::gAllocs;

namespace rieles {
namespace {

// The bench world with a three-minute song and a user level of n notes on four rails (none in the first 20 s,
// where the edits happen), in the editor or in play, with its renderer and display.
class Editor : public bench::MundoDeBench {
public:
    Editor(int notas, ModoDeJuego modo) : MundoDeBench(180.5) {
        MngGameplay::elegirModoDeJuego = modo;
        auto nivel = std::make_shared<LevelData>();
        nivel->cantRielesBase = 4;
        nivel->songId = "Bench";
        for (int i = 0; i < notas; ++i)
            nivel->notasLevel.push_back(std::make_shared<Nota>((static_cast<float>(i % 4) + 0.5f) / 4.0f,
                                                               20.0 + 150.0 * i / notas, i % 7 == 6 ? 0.2 : 0.0));
        nivel->Song(song);
        GlobalData::nivelDeUsuario = nivel;

        headless = std::make_unique<HeadlessBackend>(engine, 1.0 / 60.0);
        EscenaGameplayComponente::Config c;
        c.anticipoPermitido = c.retrasoPermitido = 0.15;
        c.serviciosReales = false;
        c.guardarNivelDeUsuario = false;
        juego = GameObject::Create("Gameplay")->AddComponent<EscenaGameplayComponente>(c);
        escena = juego->Escena();
        escena->gameplay.establecerDivisorDeBeats = true;
        auto* rieles = GameObject::Create("Rieles")->AddComponent<GameRielesRendererComponente>(*juego, playfield);
        OpcionesHud o;
        o.pantalla = {720, 1280};
        UIGameplay* hud = ConstruirHud(*escena, o);
        PuertasDeGameplay puertas;
        puertas.UIgameplay = hud;
        puertas.gameRielesRenderer = &rieles->Rieles();
        juego->Construir(puertas);
        headless->RunUntil([&] { return escena->reloj.IsPlaying() && escena->reloj.Time() > 0.1; }, 1000);
        headless->RunFrames(30);
    }
    ~Editor() { headless.reset(); }
    MngGameplay& g() { return escena->gameplay; }

    std::unique_ptr<HeadlessBackend> headless;
    EscenaPlayfield playfield;
    EscenaGameplayComponente* juego = nullptr;
    EscenaGameplay* escena = nullptr;
};

// One tap on an empty spot of rail 0 (a new note on the grid) and the erase of that note.
void BM_EscribirYBorrar(benchmark::State& state) {
    const int notas = static_cast<int>(state.range(0));
    Editor ed(notas - 1, ModoDeJuego::Editando);
    auto& g = ed.g();
    ed.escena->reloj.Pause();
    const glm::vec2 p = g.BotonEnPantalla(0);
    Touch arriba;
    arriba.fingerId = 1;
    arriba.position = p;
    arriba.phase = TouchPhase::Ended;
    std::size_t allocs = 0;
    for (auto _ : state) {
        g.Tiempo(10.0);
        const std::size_t a0 = gAllocs.load(std::memory_order_relaxed);
        g.PresionarEnPantalla(p.x, p.y, 1, -1.0);
        MngInputBasico::alUp.Invoke(arriba);
        const NotaPtr nota = g.notasPorRiel[0].front();
        g.BorrarNota(nota);
        allocs += gAllocs.load(std::memory_order_relaxed) - a0;
        benchmark::DoNotOptimize(nota);
        g.Update();  // the rail's edit entry is freed the frame after
    }
    if (g.Notas().size() != static_cast<std::size_t>(notas - 1)) state.SkipWithError("the edits left notes behind");
    state.counters["notes"] = notas;
    state.counters["allocs/edit-pair"] = benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EscribirYBorrar)->Arg(20)->Arg(420);

// Frames of the scene (input, gameplay, renderer, display) at 420 notes: in play mode (the baseline), and in
// the editor while a held rail key stretches a note (released and undone every two seconds).
void BM_Cuadro(benchmark::State& state) {
    const bool editando = state.range(0) == 1;
    Editor ed(420, editando ? ModoDeJuego::Editando : ModoDeJuego::Jugando);
    ed.g().publicIgnorarPerdidasDebug = true;  // the baseline plays on: nothing is lost, nothing hurts
    std::size_t allocs = 0, cuadros = 0;
    int enTecla = 0;
    ed.g().Tiempo(5.0);
    for (auto _ : state) {
        if (editando && enTecla == 0) {
            state.PauseTiming();
            ed.headless->KeyUp(KeyCode::D);
            ed.headless->RunFrame();
            ed.g().Deshacer();
            ed.g().Tiempo(5.0);
            ed.headless->KeyDown(KeyCode::D);
            ed.headless->RunFrames(2);
            state.ResumeTiming();
        }
        enTecla = (enTecla + 1) % 120;
        if (!editando && ed.g().Tiempo() > 170.0) ed.g().Tiempo(5.0);
        const std::size_t a0 = gAllocs.load(std::memory_order_relaxed);
        ed.headless->RunFrame();
        allocs += gAllocs.load(std::memory_order_relaxed) - a0;
        ++cuadros;
    }
    state.SetLabel(editando ? "editing, a note stretching" : "playing (baseline)");
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(std::max<std::size_t>(cuadros, 1)));
}
BENCHMARK(BM_Cuadro)->Arg(0)->Arg(1);

}  // namespace
}  // namespace rieles

BENCHMARK_MAIN();
