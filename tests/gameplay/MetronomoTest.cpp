// The editor's metronome on the headless scene: a tick on every song beat the playing clock passes, only
// when it is switched on, and none for a scrub or a stopped song.
#include "gameplay/GameplayFixture.h"

#include <gtest/gtest.h>

namespace rieles::test {
namespace {

TEST(Metronomo, TicksOnTheBeatsThePlayingClockPassesWhenOn) {
    MundoDeJuego mundo;
    MngGameplay::elegirModoDeJuego = ModoDeJuego::Editando;
    mundo.Usuario({}, 4);
    {
        Partida p;
        p.escena.gameplay.guardarNivelDeUsuario = false;
        p.Empezar();
        const auto ticks = [&] { return p.audio.Contar(AudioId::MenuBotones); };
        p.AvanzarHasta(2.1);
        EXPECT_EQ(ticks(), 0) << "off by default";
        p.g().metronomo = true;
        p.AvanzarHasta(4.1);  // the beats at 2.5, 3.0, 3.5 and 4.0
        EXPECT_EQ(ticks(), 4);
        p.g().Tiempo(20.2);  // a scrub passes beats without a tick
        p.Cuadros(2);
        EXPECT_EQ(ticks(), 4);
        p.escena.reloj.Pause();
        p.Cuadros(60);
        EXPECT_EQ(ticks(), 4) << "a stopped song ticks nothing";
    }
    MngGameplay::elegirModoDeJuego = ModoDeJuego::Jugando;
}

}  // namespace
}  // namespace rieles::test
