// Cost of the note hit effects in a frame, as ratios to an idle frame of the same scene measured in the same
// run: a hit burst every frame (with the per-precision flourish and a pop-up), a held long note's stream, and
// the frame that erases a long note in the editor. Particles stay alive between iterations, so each case runs
// with the number of live particles such a frame rate keeps (shown as "vivas").
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "gameplay/MngGameplay.h"
#include "level/DefinicionDePuntajesCombosEtc.h"
#include "level/LevelData.h"
#include "presentation/RielesDeGameplay.h"
#include "presentation/effects/ConstruirEfectos.h"

namespace rieles {
namespace {

struct EscenaDeEfectos {
    Engine engine;
    HeadlessBackend headless{engine, 1.0 / 60.0};
    MngGameplay gameplay;
    FuenteMngGameplay fuente{gameplay};
    GameRielesRenderer<NotaPtr> renderer;
    EfectosDeNotas efectos;
    Nota nota{0.4f, 1.0, 0.0};
    Nota larga{0.6f, 1.0, 2.0};

    EscenaDeEfectos() {
        std::string error;
        DefinicionDePuntajesCombosEtc::EstablecerActual(
            DefinicionDePuntajesCombosEtc::CargarDeArchivo(RIELES_SOURCE_DIR "/assets/scoring.json", &error));
        gameplay.levelData = std::make_shared<LevelData>();  // an empty level: no loading in the frames
        renderer.gameplay = &fuente;
        efectos = ConstruirEfectos(gameplay);
        efectos.particulas->gameRielesRenderer = &renderer;
        nota.posicion = 1;
        nota.tipoDePrecision = &gameplay.Definicion().valorDePrecisions.front();
        larga.posicion = 2;
        larga.tipoDePrecision = nota.tipoDePrecision;
        larga.duracionTocado = 0.5;
        headless.RunFrames(2);
    }
    ~EscenaDeEfectos() { DefinicionDePuntajesCombosEtc::EstablecerActual(nullptr); }
};

void BM_FrameSinEventos(benchmark::State& state) {
    EscenaDeEfectos e;
    for (auto _ : state) e.headless.RunFrame();
}
BENCHMARK(BM_FrameSinEventos);

void BM_FrameConToque(benchmark::State& state) {
    EscenaDeEfectos e;
    for (auto _ : state) {
        e.efectos.particulas->AlTocarNota(&e.nota);
        e.headless.RunFrame();
    }
}
BENCHMARK(BM_FrameConToque);

void BM_FrameConToqueYTexto(benchmark::State& state) {
    EscenaDeEfectos e;
    for (auto _ : state) {
        e.efectos.particulas->AlTocarNota(&e.nota);
        e.efectos.precision->AlTocarNota(&e.nota);
        e.headless.RunFrame();
    }
    state.counters["vivas"] = static_cast<double>(e.efectos.particulas->efectosNotaTocada->particulas.AliveCount());
    state.counters["textos"] = static_cast<double>(e.efectos.precision->textsUI.size());
}
BENCHMARK(BM_FrameConToqueYTexto);

void BM_FrameConNotaLargaCargando(benchmark::State& state) {
    EscenaDeEfectos e;
    for (auto _ : state) {
        e.efectos.particulas->AlCargarNotaLarga(&e.larga, 0.5);
        e.headless.RunFrame();
    }
}
BENCHMARK(BM_FrameConNotaLargaCargando);

void BM_FrameBorrandoNotaLarga(benchmark::State& state) {
    EscenaDeEfectos e;
    MngGameplay::elegirModoDeJuego = ModoDeJuego::Editando;
    for (auto _ : state) {
        e.efectos.particulas->AlPerderNota(&e.larga);
        e.headless.RunFrame();
    }
    MngGameplay::elegirModoDeJuego = ModoDeJuego::Jugando;
}
BENCHMARK(BM_FrameBorrandoNotaLarga);

}  // namespace
}  // namespace rieles
