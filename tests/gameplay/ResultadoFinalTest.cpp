// The numbers of a finished run: counts per precision level, precision and the final score recomputed from
// the notes, the gold of a win and of a replay, and the timing of the hits.
#include "gameplay/ResultadoFinal.h"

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
    for (int i = 0; i < 50; ++i) tarde.Agregar(12.0);
    EXPECT_TRUE(tarde.SugerirAjuste());
}

}  // namespace
}  // namespace rieles
