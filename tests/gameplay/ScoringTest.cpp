// The scoring definition and difficulty records with their loaders, and the keeper of life, score, combo and
// stars.
#include "GameplayFixture.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace rieles::test {
namespace {

// Checks the scoring definition and the difficulties as data first: loading, writing back,
// refusing bad texts and looking up levels, steps and stars. The Keeper tests then build a scene
// with Preparar and raise its note events by hand, so life, score and combo are observed without
// timing or input. The closing test takes the opposite route and lets the bot play whole random
// levels through the scene, comparing the score earned with the maximum computed beforehand.
TEST(DefinicionDePuntajes, ShippedAssetsLoad) {
    std::string error;
    auto def = DefinicionDePuntajesCombosEtc::CargarDeArchivo((SourceDir() / "assets/scoring.json").string(), &error);
    ASSERT_TRUE(def) << error;
    EXPECT_GE(def->valorDePrecisions.size(), 3u);  // long-note precision needs three levels
    EXPECT_TRUE(def->BonusSegunCombo(0));          // a step for every combo from 0 on
    EXPECT_TRUE(def->curacion->EsRelativo());
    // Compares pointers: healing must be linked to this definition's own damage table, not to a
    // copy with equal values, or later changes to the damage would not reach it.
    EXPECT_EQ(def->curacion->RelativoAQue(), def->dano);
    auto list = DefinicionDificultad::CargarListaDeArchivo((SourceDir() / "assets/difficulties.json").string(), &error);
    ASSERT_FALSE(list.empty()) << error;
    // The definition is passed in because a difficulty that sets no rail count of its own takes
    // the base one from it.
    for (const auto& d : list) EXPECT_GE(d->CantidadDeRieles(def.get()), 2);
    // What is written reads back the same.
    auto again = DefinicionDePuntajesCombosEtc::CrearFromJSON(def->ToJSON(), &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->ToJSON(), def->ToJSON());
}

TEST(DefinicionDePuntajes, BadTextsAreErrorsNotCrashes) {
    const char* casos[] = {
        "{",                                           // not JSON
        "[1, 2]",                                      // not an object
        R"({"cantidadDeRielesBase": "cuatro"})",       // wrong type
        R"({"dano": {"valoresSerializados": [1, "x"]}})",
        R"({"valorDePrecisions": [{"colorDePrecision": [1, 2]}]})",
        R"({"estrellasDificultad": [[0.1]]})",
        R"({"comboBonus": [{"materialDeNotas": 5}]})",
    };
    for (const char* texto : casos) {
        // Declared inside the loop so that each text has to produce its own message.
        std::string error;
        EXPECT_FALSE(DefinicionDePuntajesCombosEtc::CrearFromJSON(texto, &error)) << texto;
        EXPECT_FALSE(error.empty()) << texto;
    }
    // An empty list is the sign of failure here. The third text is valid JSON but has no
    // "dificultades", and that must count as an error too, not as a list with nothing in it.
    for (const char* texto : {"{", R"({"dificultades": [{"vidaMaxima": "x"}]})", R"({"otra": []})"}) {
        std::string error;
        EXPECT_TRUE(DefinicionDificultad::CargarListaFromJSON(texto, &error).empty()) << texto;
        EXPECT_FALSE(error.empty()) << texto;
    }
}

// A linked table stores factors and multiplies them by the linked table's current value on each
// read: 0.5 x 40 = 20, and 0.5 x 100 = 50 once the damage changes.
TEST(DefinicionDePuntajes, RelativeTableFollowsItsLink) {
    auto dano = std::make_shared<ValoresSegunTipoDeNota>();
    dano->Item(TipoDeNota::Simple, 40.0f);
    ValoresSegunTipoDeNota curacion(dano);
    curacion.Item(TipoDeNota::Simple, 0.5f);  // writes the factor
    EXPECT_FLOAT_EQ(curacion[TipoDeNota::Simple], 20.0f);
    dano->Item(TipoDeNota::Simple, 100.0f);
    EXPECT_FLOAT_EQ(curacion[TipoDeNota::Simple], 50.0f);
    // The pointer gets a deleter that does nothing because curacion lives on the stack. The link
    // to itself is ignored and the old one stays; following it would make a lookup depend on its
    // own result.
    curacion.RelativoAQue(std::shared_ptr<const ValoresSegunTipoDeNota>(&curacion, [](auto*) {}));  // itself
    EXPECT_EQ(curacion.RelativoAQue(), dano);
    curacion.RelativoAQue(nullptr);
    EXPECT_FALSE(curacion.EsRelativo());
    // The factor 0.5 is not carried over as a value: once unlinked, the table reads its own entry,
    // which was not written.
    EXPECT_FLOAT_EQ(curacion[TipoDeNota::Simple], 0.0f);  // its own value
}

TEST(DefinicionDePuntajes, PrecisionLevelsBonusStepsAndStars) {
    MundoDeJuego mundo;
    const auto& d = *mundo.def;
    const std::pair<float, const char*> niveles[] = {
        {1.0f, "perfect"}, {0.85f, "perfect"}, {0.84f, "great"}, {0.0f, "bad"}, {-1.0f, "miss"}, {-5.0f, "miss"}};
    // The lower bound belongs to the level: 0.85 is still perfect and 0.84 is already great. With
    // true as second argument, a precision below the lowest level still gives miss; with false it
    // gives null.
    for (auto [p, nombre] : niveles) EXPECT_EQ(d.PrecisionDeNota(p, true)->nombreDePrecision, nombre) << p;
    EXPECT_EQ(d.PrecisionDeNota(-5.0f, false), nullptr);
    // Pairs of combo and multiplier. Each step starts exactly at its own combo, so 9 still gives 1
    // and 10 gives 2, while a combo of -1 has no multiplier and comes out as 0.
    const std::pair<int, int> pasos[] = {{0, 1}, {9, 1}, {10, 2}, {19, 2}, {20, 3}, {500, 3}, {-1, 0}};
    for (auto [c, m] : pasos) EXPECT_EQ(DefinicionDePuntajesCombosEtc::Mult(d.BonusSegunCombo(c)), m) << c;
    // Thresholds (0.3, 0.5), (0.6, 0.8) at star difficulty 0.5: the first star needs 40 % of the maximum.
    EXPECT_FLOAT_EQ(d.ValorEstrellaSegundDificultad(0, 0.5f), 0.4f);
    EXPECT_FLOAT_EQ(d.ValorEstrellaSegundDificultad(0, 7.0f), 0.5f);  // clamped
    // 200 is half of the 400 points needed for the first star.
    EXPECT_FLOAT_EQ(d.PorcentajeDeEstrella(0, 200.0f, 1000.0f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(d.SumaDeEstrellas(200.0f, 1000.0f, 0.5f), 0.5f);
    // The second star's threshold at 0.5 is 0.7, and a star fills from the previous threshold to
    // its own: (550 - 400) / (700 - 400) = 0.5. The sum adds the full first star and gives 1.5.
    EXPECT_FLOAT_EQ(d.PorcentajeDeEstrella(1, 550.0f, 1000.0f, 0.5f), 0.5f);  // between 400 and 700
    EXPECT_FLOAT_EQ(d.SumaDeEstrellas(550.0f, 1000.0f, 0.5f), 1.5f);
    EXPECT_FLOAT_EQ(d.SumaDeEstrellas(1000.0f, 1000.0f, 0.5f), 5.0f);
    // With a maximum of 0 both ends of the star fall on 0; the result must be 0 and not a division
    // by zero.
    EXPECT_FLOAT_EQ(d.PorcentajeDeEstrella(0, 10.0f, 0.0f, 0.5f), 0.0f);  // lo = hi
}

TEST(DefinicionDificultad, EmptyDifficultyFallsBackToTheBase) {
    DefinicionDePuntajesCombosEtc base;
    base.cantidadDeRielesBase = 5;
    base.vidaMaximaBase = 321.0f;
    base.tiempoFuturoMostradoBase = 3.3;
    const auto vacia = DefinicionDificultad::DificultadVacia();
    // Both calls must hand out the same shared object.
    EXPECT_EQ(vacia, DefinicionDificultad::DificultadVacia());
    EXPECT_EQ(vacia->CantidadDeRieles(&base), 5);
    EXPECT_FLOAT_EQ(vacia->VidaMaxima(&base), 321.0f);
    EXPECT_DOUBLE_EQ(vacia->TiempoVistoFuturo(&base), 3.3);
    DefinicionDificultad propia;
    propia.cantidadDeRieles = 3;
    propia.vidaMaxima = 50.0f;
    EXPECT_EQ(propia.CantidadDeRieles(&base), 3);
    EXPECT_FLOAT_EQ(propia.VidaMaxima(&base), 50.0f);
}

// The keeper on its own: note events raised by hand on a prepared scene.
class Keeper : public ::testing::Test {
protected:
    MundoDeJuego mundo;
    std::unique_ptr<Partida> p;
    std::vector<std::string> log;

    void Preparar(int notas, float vidaMaxima = -1.0f) {
        // The old scene goes before Campania changes the world it was built on, which lets a test
        // call Preparar more than once.
        p.reset();
        std::vector<NotaDePrueba> lista;
        for (int i = 0; i < notas; ++i) lista.push_back({i % 4, 1.0 + i});
        mundo.Campania(lista, 4, TypeOfObjective::None, 0, vidaMaxima);
        p = std::make_unique<Partida>();
        p->Construir();
        auto& k = p->k();
        // Listeners are added after Construir, so events raised while building are not logged.
        // They capture the fixture, whose log outlasts each call to Preparar.
        k.AlVariarBonus.AddListener([this](const ComboBonus* a, const ComboBonus* b) {
            log.push_back("bonus " + std::to_string(DefinicionDePuntajesCombosEtc::Mult(a)) + "->" +
                          std::to_string(DefinicionDePuntajesCombosEtc::Mult(b)));
        });
        k.AlVariarVida.AddListener([this](float v) { log.push_back("vida " + std::to_string(static_cast<int>(v))); });
    }
    // The precision is set before the event because the keeper reads it from the note while
    // scoring. The index is not checked and must be below the count given to Preparar.
    void Acertar(int i, float precision = 1.0f) {
        Nota* n = p->g().Notas()[static_cast<size_t>(i)].get();
        n->PrecisionToque(precision);
        p->g().AlTocarNota.Invoke(n);
    }
    void Perder(int i) { p->g().AlPerderNota.Invoke(p->g().Notas()[static_cast<size_t>(i)].get()); }
};

TEST_F(Keeper, MaximumScoreOfTapNotes) {
    Preparar(10);
    EXPECT_FLOAT_EQ(p->k().puntajeMaximo, 1100.0f);  // 9 × 100 × ×1, the 10th with ×2
    Preparar(25);
    // A note is scored with the step its own hit reaches: hits 1 to 9 at x1, 10 to 19 at x2 and 20
    // to 25 at x3, which makes 900 + 2000 + 1800 = 4700.
    EXPECT_FLOAT_EQ(p->k().puntajeMaximo, 9 * 100.0f + 10 * 200.0f + 6 * 300.0f);
}

TEST_F(Keeper, ComboBonusStepsWithSoundsAndEvents) {
    Preparar(12);
    for (int i = 0; i < 9; ++i) Acertar(i);
    EXPECT_FLOAT_EQ(p->k().puntos, 900.0f);
    EXPECT_TRUE(p->audio.sonidos.empty());
    Acertar(9);  // the 10th hit is scored with ×2
    EXPECT_FLOAT_EQ(p->k().puntos, 1100.0f);
    EXPECT_EQ(p->audio.Contar(AudioId::ObtuvoBonus2), 1);
    Acertar(10, 0.7f);  // great: 80 % of 100, ×2
    EXPECT_FLOAT_EQ(p->k().puntos, 1260.0f);
    log.clear();
    Perder(11);
    EXPECT_EQ(p->k().Combo(), 0);
    EXPECT_EQ(p->k().MaxCombo(), 11);
    EXPECT_EQ(p->audio.Contar(AudioId::PerdioBonus), 1);
    EXPECT_EQ(p->audio.Contar(AudioId::PerdioNota), 1);
    // The order matters: life is announced before the bonus change. Life was still full, so it
    // falls from 1000 to 900, and the bonus drops straight to the step of combo 0.
    EXPECT_EQ(log, (std::vector<std::string>{"vida 900", "bonus 2->1"}));
    EXPECT_EQ(p->k().cuentaMiss, 1);
}

TEST_F(Keeper, HealingIsRelativeToDamageAndCapped) {
    Preparar(4);
    EXPECT_FLOAT_EQ(p->k().vida, 1000.0f);
    Perder(0);
    EXPECT_FLOAT_EQ(p->k().vida, 900.0f);
    Acertar(1);  // heals half of what a lost tap costs
    EXPECT_FLOAT_EQ(p->k().vida, 950.0f);
    Acertar(2);
    Acertar(3);
    EXPECT_FLOAT_EQ(p->k().vida, 1000.0f);  // capped at the maximum
}

TEST_F(Keeper, LifeBelowZeroLosesOnce) {
    Preparar(4, 150.0f);
    log.clear();
    Perder(0);
    EXPECT_FALSE(p->g().perdiste);
    Perder(1);  // 50 - 100 = -50
    EXPECT_TRUE(p->g().perdiste);
    // Life is not held at zero: it goes on falling and being announced after the loss, but the
    // loss itself is reported to analytics once.
    EXPECT_FLOAT_EQ(p->k().vida, -50.0f);
    Perder(2);
    EXPECT_FLOAT_EQ(p->k().vida, -150.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"vida 50", "vida -50", "vida -150"}));
    EXPECT_EQ(p->analytics.Contar("PerdioPorVida LevelNum=Level_1"), 1);
}

TEST_F(Keeper, EmptyTapCostsAndBreaksTheCombo) {
    Preparar(4);
    Acertar(0);
    Acertar(1);
    // An empty tap costs 10 of life and the combo, yet it is not counted as a miss because no note
    // was lost.
    p->g().AlFallarNota.Invoke(2);
    EXPECT_FLOAT_EQ(p->k().vida, 990.0f);
    EXPECT_EQ(p->k().Combo(), 0);
    EXPECT_EQ(p->k().cuentaMiss, 0);
}

}  // namespace
}  // namespace rieles::test

namespace rieles::test {
namespace {

// Random levels with long notes, played perfectly: the score lands exactly on the maximum (long notes end
// after later taps, so the order notes are scored in is not the order of the list).
TEST(ScoreCap, PerfectRunEqualsTheMaximumOnRandomLevelsWithLongNotes) {
    for (uint32_t semilla = 1; semilla <= 12; ++semilla) {
        SCOPED_TRACE(semilla);
        std::mt19937 rng(semilla);
        // The generator's sequence is fixed by the standard but the distributions' results are
        // not, so levels may differ between libraries; the test depends on no particular level.
        std::uniform_real_distribution<double> hueco(0.25, 1.0), largo(0.3, 2.5), u(0.0, 1.0);
        std::vector<NotaDePrueba> notas;
        for (int riel = 0; riel < 4; ++riel) {
            double t = 1.0 + u(rng);
            for (int i = 0; i < 12; ++i) {
                const double d = u(rng) < 0.35 ? largo(rng) : 0.0;
                notas.push_back({riel, t, d});
                // The next note on a rail starts at least 0.25 s after the previous one ends, so
                // notes overlap only across rails.
                t += d + hueco(rng);
            }
        }
        std::stable_sort(notas.begin(), notas.end(), [](const NotaDePrueba& a, const NotaDePrueba& b) { return a.segundo < b.segundo; });
        MundoDeJuego mundo;
        mundo.Usuario(notas, 4);
        Partida p(0.1);
        p.escena.UsarBot(BotAutoplay::Opciones{.perfecto = true});
        p.Empezar();
        p.escena.JugarHastaElFinal(Partida::kDt, 100000);
        ASSERT_TRUE(p.g().ganaste);
        EXPECT_EQ(p.k().maxCombo, static_cast<int32_t>(notas.size()));
        // Without this, a maximum and a score that were both 0 would pass the next check.
        EXPECT_GT(p.k().puntajeMaximo, 0.0f);
        // Compared exactly, not within a tolerance. The multiplier of a long note depends on when
        // it is scored, so a maximum reckoned in list order could differ from what a perfect run
        // earns.
        EXPECT_EQ(p.k().puntos, p.k().puntajeMaximo);
    }
}

}  // namespace
}  // namespace rieles::test
