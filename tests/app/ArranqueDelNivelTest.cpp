// A level's start: its clock starts from zero when the entrance ends, however long the frames around the
// start take (a slow machine, a window that took a while to open) and whenever the entrance ends.
#include "gameplay/GameplayFixture.h"

#include <gtest/gtest.h>

namespace rieles::test {
namespace {

TEST(ArranqueDelNivel, TheClockStartsFromZeroWhenTheEntranceEndsWhateverTheFirstFrameTook) {
    struct Caso {
        const char* nombre;
        float primerCuadro;         // the first frame's step (the scene was built at the end of the one before)
        bool entradaAntesDelPrimero;  // the entrance ends from outside before the first frame
    };
    const Caso casos[] = {
        {"a usual first frame", Partida::kDt, false},
        {"a first frame as long as the entrance", 0.5f, false},
        {"a first frame longer than the entrance", 0.8f, false},
        {"the entrance ended before the first frame", Partida::kDt, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        MundoDeJuego mundo;
        mundo.Campania({{0, 3.0, 0.0}, {1, 4.0, 0.0}}, 4);
        Partida p;
        p.Construir();
        if (c.entradaAntesDelPrimero) p.escena.transicion.alTerminarTransicion.Invoke();
        p.escena.Cuadro(c.primerCuadro);
        // The clock runs from the end of the entrance: within a second of frames it plays and has not
        // skipped the frames before.
        int cuadros = 0;
        while (!p.escena.reloj.IsPlaying() && cuadros < 60) {
            p.escena.Cuadro(Partida::kDt);
            ++cuadros;
        }
        EXPECT_TRUE(p.escena.reloj.IsPlaying()) << "the clock never started";
        if (!p.escena.reloj.IsPlaying()) continue;
        const double empezo = p.escena.reloj.Time();
        EXPECT_LE(empezo, 0.6) << "the clock started ahead of zero";
        for (int i = 0; i < 30; ++i) p.escena.Cuadro(Partida::kDt);
        EXPECT_TRUE(p.escena.reloj.IsPlaying());
        EXPECT_NEAR(p.escena.reloj.Time() - empezo, 30 * Partida::kDt, 1e-3);
    }
}

}  // namespace
}  // namespace rieles::test
