// The numbers of a finished run: counts per precision level, precision and the final score recomputed from
// the notes, the gold of a win and of a replay, and the timing of the hits.
#include "gameplay/ResultadoFinal.h"
#include "gameplay/EscenaGameplay.h"

#include <nlohmann/json.hpp>

#include "GameplayFixture.h"

#include <gtest/gtest.h>

namespace rieles {
namespace {

TEST(ResultadoFinal, GoldOfAWinAndOfAReplay) {
    const struct {
        double score, max;
        float d;
        int gold, replay;
    } cases[] = {
        {800, 1000, 1.0f, 310, 155},  // W 200, V 100: 0.8 x 200 + 150
        {0, 1000, 0.0f, 50, 25},
        {1000, 1000, 0.5f, 225, 112},  // W 125, V 50; 112.5 rounds to the even 112
        {500, 0, 1.0f, 150, 75},       // no maximum: no share of the score
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OroGanado(c.score, c.max, c.d), c.gold) << c.score << "/" << c.max << " d=" << c.d;
        EXPECT_EQ(OroDeRepeticion(c.gold), c.replay);
    }
    EXPECT_EQ(OroDeRepeticion(5), 2);
    EXPECT_EQ(OroDeRepeticion(7), 4);
}

TEST(ResultadoFinal, CountsPrecisionAndScoreFromTheNotes) {
    std::string error;
    auto def = DefinicionDePuntajesCombosEtc::CrearFromJSON(test::kScoringDePrueba, &error);
    ASSERT_TRUE(def) << error;
    def->valorDePrecisions[1].impactoEnCalculoDePrecision = 0.8f;  // great
    def->valorDePrecisions[4].impactoEnCalculoDePrecision = 0.0f;  // miss
    Nota::SetBuscadorDePrecision([&](const Nota& n) { return def->PrecisionDeNota(n, true); });
    std::vector<std::shared_ptr<Nota>> notas;
    auto nota = [&](float precision, double dur, double held, int bonus) {
        auto n = std::make_shared<Nota>(0.5f, 1.0, dur);
        n->PrecisionToque(precision);
        n->duracionTocado = held;
        n->comboBonus = bonus >= 0 ? &def->comboBonus[static_cast<std::size_t>(bonus)] : nullptr;
        notas.push_back(n);
    };
    nota(0.9f, 0, 0, 0);     // perfect, x1: 100
    nota(0.7f, 0, 0, 1);     // great, x2: 0.8 x 100 x 2 = 160
    nota(0.95f, 2, 2, 2);    // perfect long, x3: 100 x 3 + 2 s x 50 x 3 = 600
    nota(-1.0f, 0, 0, -1);   // never hit: miss
    const ResultadoDeCorrida r = CalcularResultado(notas, *def);
    EXPECT_EQ(r.notasPorPrecision, (std::vector<int>{2, 1, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(r.puntajeFinal, 860.0);
    EXPECT_FLOAT_EQ(r.precision, 0.7f) << "(1 + 0.8 + 1 + 0) / 4";
    EXPECT_EQ(CalcularResultado({}, *def).puntajeFinal, 0.0);
    Nota::SetBuscadorDePrecision(nullptr);
}

TEST(ResultadoFinal, TimingOfTheHits) {
    TiemposDeCorrida t;
    for (double e : {-20.0, -10.0, 0.0, 10.0, 40.0, std::nan("")}) t.Agregar(e);
    EXPECT_EQ(t.golpes, 5);
    EXPECT_DOUBLE_EQ(t.mediaMs, 4.0);
    EXPECT_NEAR(t.desviacionMs, std::sqrt((576.0 + 196.0 + 16.0 + 36.0 + 1296.0) / 5.0), 1e-9);
    EXPECT_EQ(t.tempranos, 2);
    EXPECT_EQ(t.tardios, 2);
    int total = 0;
    for (int c : t.histograma) total += c;
    EXPECT_EQ(total, 5);
    EXPECT_EQ(t.histograma[7], 2) << "-10 and 0 fall in the middle bin (-10 .. +10)";
    EXPECT_FALSE(t.SugerirAjuste());
    TiemposDeCorrida tarde;
    for (int i = 0; i < 49; ++i) tarde.Agregar(i % 2 ? 4.0 : 20.0, i % 3);
    EXPECT_FALSE(tarde.SugerirAjuste()) << "49 hits are too few";
    tarde.Agregar(12.0, 2);
    EXPECT_TRUE(tarde.SugerirAjuste());
    EXPECT_NEAR(tarde.OffsetSugeridoMs(30.0), 30.0 + tarde.mediaMs, 1e-9);
    ASSERT_EQ(tarde.porRiel.size(), 3u);
    EXPECT_EQ(tarde.porRiel[0].golpes + tarde.porRiel[1].golpes + tarde.porRiel[2].golpes, 50);
    EXPECT_NEAR(tarde.porRiel[0].mediaMs, (9 * 20.0 + 8 * 4.0) / 17.0, 1e-9) << "rail 0 had hits 0, 3, .., 48";

    // The report in the run's JSON: the figures, the rails and the suggested offset from the one in force.
    ResultadoDePartida r;
    r.tiempos = tarde;
    r.offsetAudioMs = -5.0;
    const auto j = nlohmann::json::parse(r.ToJSON()).at("timing");
    EXPECT_EQ(j.at("hits"), 50);
    EXPECT_NEAR(j.at("meanMs").get<double>(), tarde.mediaMs, 1e-9);
    EXPECT_NEAR(j.at("sdMs").get<double>(), tarde.desviacionMs, 1e-9);
    EXPECT_EQ(j.at("early"), 0);
    EXPECT_EQ(j.at("late"), 25 + 1) << "4 ms is within the 5 ms in the middle";
    EXPECT_EQ(j.at("histogram").size(), static_cast<size_t>(TiemposDeCorrida::kCubetas));
    ASSERT_EQ(j.at("perRail").size(), 3u);
    EXPECT_EQ(j.at("perRail")[2].at("hits"), tarde.porRiel[2].golpes);
    EXPECT_NEAR(j.at("suggestion").at("audioOffsetMs").get<double>(), -5.0 + tarde.mediaMs, 1e-9);
    r.tiempos = t;
    EXPECT_TRUE(nlohmann::json::parse(r.ToJSON()).at("timing").at("suggestion").is_null());
}

// A run cut short: its frames are counted, its hits' timing is the presses' distance from the notes, a note
// passed untouched is a miss and the notes after the end were never reached.
TEST(ResultadoFinal, RunSummaryCountsFramesTimingAndNotesNotReached) {
    test::MundoDeJuego mundo;
    mundo.Campania({{1, 1.0}, {2, 2.0}, {0, 3.0}, {1, 10.0}, {2, 11.0}}, 4);
    test::Partida p(0.1);
    p.Empezar();
    p.Tocar(1, 1.02);
    p.Tocar(2, 1.99);
    p.AvanzarHasta(5.0);
    const ResultadoDePartida r = p.escena.Resultado();
    EXPECT_GT(r.cuadros, 250);
    EXPECT_NEAR(r.segundosDeJuego, 5.0, 0.05);
    EXPECT_EQ(r.tiempos.golpes, 2);
    EXPECT_NEAR(r.tiempos.mediaMs, 5.0, 0.5);
    EXPECT_NEAR(r.errorPeorMs, 20.0, 0.5);
    EXPECT_EQ(r.tiempos.tempranos, 1);
    EXPECT_EQ(r.tiempos.tardios, 1);
    EXPECT_EQ(r.notasNoAlcanzadas, 2);
    int contadas = 0, miss = 0;
    for (const auto& [nombre, cant] : r.notasPorPrecision) contadas += cant;
    miss = r.notasPorPrecision.back().second;
    EXPECT_EQ(contadas, 3);
    EXPECT_EQ(miss, 1) << "only the passed note is a miss";
    const std::string texto = r.ToTexto();
    EXPECT_NE(texto.find("not reached: 2"), std::string::npos) << texto;
    EXPECT_NE(texto.find("timing error over 2 hits: mean +5.0 ms"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("frames: 0"), std::string::npos) << texto;
}

}  // namespace
}  // namespace rieles
