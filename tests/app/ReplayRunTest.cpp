// A campaign level played by the human-like bot through the engine's own frame loop (as `rieles autoplay`
// runs it) and kept as a replay comes to the same judgement and score when the replay is played back the
// way `rieles replay` does, at 30, 60 and 240 frames per second.
#include "app/PartidaSinVentana.h"
#include "gameplay/replay/GrabadorDeRepeticion.h"

#include <gtest/gtest.h>

namespace rieles {
namespace {

TEST(ReplayRun, HumanBotCampaignRunIsReproducedThroughTheEngine) {
    for (double fps : {30.0, 60.0, 240.0}) {
        SCOPED_TRACE(fps);
        PartidaSinVentana p;
        p.nivel.campania = 0;
        p.paso = 1.0 / fps;
        p.desfases = {25.0, 0.0};
        p.bot = BotAutoplay::Opciones{.perfecto = false, .sigma = 0.04, .semilla = 3};
        GrabadorDeRepeticion grabador;
        Repeticion rep;
        p.alConstruir = [&](EscenaGameplay& e, std::string*) {
            Repeticion cabecera;
            cabecera.campania = 0;
            cabecera.pasoFijo = p.paso;
            grabador.Empezar(e, cabecera);
            return true;
        };
        p.alTerminar = [&](EscenaGameplay& e) { rep = grabador.Terminar(e); };
        ResultadoDePartida original;
        std::string why;
        ASSERT_TRUE(JugarSinVentana(p, &original, &why)) << why;
        ASSERT_GT(original.tiempos.golpes, 50);

        auto leida = Repeticion::Leer(rep.Escribir(), &why);
        ASSERT_TRUE(leida) << why;
        ReproductorDeRepeticion rr(*leida);
        PartidaSinVentana q;
        q.nivel.campania = 0;
        q.paso = leida->pasoFijo;
        q.cuadrosMaximos = leida->cuadros;
        q.alConstruir = [&](EscenaGameplay& e, std::string* w) { return rr.Empezar(e, w); };
        bool coincide = false;
        q.alTerminar = [&](EscenaGameplay& e) { coincide = rr.Coincide(e, &why); };
        ResultadoDePartida otra;
        ASSERT_TRUE(JugarSinVentana(q, &otra, &why)) << why;
        EXPECT_TRUE(coincide) << why;
        EXPECT_EQ(otra.puntos, original.puntos);
        EXPECT_EQ(otra.notasPorPrecision, original.notasPorPrecision);
        EXPECT_EQ(otra.maxCombo, original.maxCombo);
        EXPECT_DOUBLE_EQ(otra.offsetAudioMs, 25.0);
    }
}

}  // namespace
}  // namespace rieles
