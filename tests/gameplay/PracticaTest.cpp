// Practice: the rate's steps, the loop's ends, and the loop itself played by the bot — at B the clock goes back
// to A, the notes between come back and every pass is judged afresh; inside a loop the run never fails.
#include "gameplay/GameplayFixture.h"
#include "gameplay/practica/Practica.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace rieles::test {
namespace {

TEST(Practica, RateStepsStayOnTheGridBetweenTheEnds) {
    struct Caso {
        double desde;
        int pasos;
        double espera;
    };
    for (const Caso& c : {Caso{1.0, 1, 1.05}, Caso{1.0, -1, 0.95}, Caso{1.5, 1, 1.5}, Caso{1.45, 3, 1.5}, Caso{0.5, -1, 0.5},
                          Caso{0.75, -10, 0.5}, Caso{0.52, 0, 0.5}, Caso{std::nan(""), 0, 1.0}}) {
        SCOPED_TRACE(c.desde);
        const double r = Practica::PasoDeRitmo(c.desde, c.pasos);
        EXPECT_NEAR(r, c.espera, 1e-9);
        std::string why;
        EXPECT_TRUE(MngGameplay::ValidarRitmo(r, &why)) << why;
    }
    EXPECT_EQ(Practica::TextoDeRitmo(0.75), "0.75\u00d7");
    EXPECT_EQ(Practica::TextoDeRitmo(Practica::PasoDeRitmo(1.0, 10)), "1.50\u00d7");
}

TEST(Practica, LoopEndsKeepTheirOrderAndTheSong) {
    Practica p;
    p.activa = true;
    p.FijarDesde(30.0, 100.0);  // A alone: to the song's end
    EXPECT_DOUBLE_EQ(p.hasta, 100.0);
    EXPECT_TRUE(p.HayBucle());
    p.FijarHasta(10.0, 100.0);  // B before A: A moves out of the way
    EXPECT_DOUBLE_EQ(p.hasta, 10.0);
    EXPECT_DOUBLE_EQ(p.desde, 10.0 - Practica::kTramoMinimo);
    p.FijarDesde(99.9, 100.0);  // A at the very end: the shortest loop before it
    EXPECT_DOUBLE_EQ(p.desde, 100.0 - Practica::kTramoMinimo);
    EXPECT_DOUBLE_EQ(p.hasta, 100.0);
    p.QuitarBucle();
    EXPECT_FALSE(p.HayBucle());
    p.FijarHasta(20.0, 100.0);  // B alone: from the start
    EXPECT_DOUBLE_EQ(p.desde, 0.0);
    p.activa = false;
    EXPECT_FALSE(p.HayBucle()) << "no loop outside practice";
}

// The level: taps every 0.3 s with a long note now and then, one long note held across B.
std::vector<NotaDePrueba> NotasDelTramo() {
    std::vector<NotaDePrueba> notas;
    for (int i = 0; i < 30; ++i) notas.push_back({i % 4, 1.0 + 0.3 * i, i % 6 == 5 ? 0.2 : 0.0});
    notas.push_back({2, 6.85, 0.4});
    std::stable_sort(notas.begin(), notas.end(), [](const auto& a, const auto& b) { return a.segundo < b.segundo; });
    return notas;
}

TEST(Practica, TheLoopGoesBackToAAndTheBotHitsEveryNoteOfEachPass) {
    constexpr double kA = 3.0, kB = 7.0;
    int enElTramo = 0;
    for (const auto& n : NotasDelTramo()) enElTramo += n.segundo >= kA && n.segundo < kB ? 1 : 0;
    for (double ritmo : {0.5, 1.0, 1.5}) {
        SCOPED_TRACE(ritmo);
        MundoDeJuego mundo;
        mundo.Campania(NotasDelTramo(), 4, TypeOfObjective::None, 0, 1000.0f);
        Partida p(0.05);
        p.g().ritmo = ritmo;
        p.g().practica = Practica{.activa = true, .ritmo = ritmo, .desde = kA, .hasta = kB, .vueltasMaximas = 3};
        p.escena.UsarBot({});
        std::vector<double> relojAlVolver;
        const Subscription s = p.g().AlTerminarVuelta.Subscribe([&] { relojAlVolver.push_back(p.g().Tiempo()); });
        p.Empezar();
        double menor = std::numeric_limits<double>::infinity();
        for (int i = 0; i < 60 * 60 && !p.g().ganaste; ++i) {
            p.escena.Cuadro(Partida::kDt);
            menor = std::min(menor, p.g().Tiempo());
        }
        ASSERT_TRUE(p.g().ganaste) << "the run ends after its last pass";
        EXPECT_GE(menor, kA - 1e-9) << "the run starts at A";
        ASSERT_EQ(p.g().vueltasDeBucle.size(), 3u);
        ASSERT_EQ(relojAlVolver.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const auto& v = p.g().vueltasDeBucle[i];
            EXPECT_EQ(v.notas, enElTramo);
            EXPECT_EQ(v.golpes, enElTramo);
            EXPECT_EQ(v.perdidas, 0);
            if (i < 2) {
                EXPECT_NEAR(relojAlVolver[i], kA, 1e-9) << "at B the clock is back at A";
            }
            if (i > 0) {
                EXPECT_FLOAT_EQ(v.puntos, p.g().vueltasDeBucle[0].puntos) << "each pass scores afresh";
            }
        }
        const auto r = p.escena.Resultado();
        EXPECT_EQ(r.notas, enElTramo);
        EXPECT_EQ(r.notasPorPrecision.front().second, enElTramo) << "all perfect (the one held across B as far as B)";
        EXPECT_EQ(r.maxCombo, enElTramo);
        EXPECT_LT(r.maxDiferenciaPrecisionMs, 0.01);
    }
}

TEST(Practica, NoPassFailsInsideTheLoop) {
    MundoDeJuego mundo;
    mundo.Campania(NotasDelTramo(), 4, TypeOfObjective::NotasPerdidas, 1, 150.0f);
    Partida p(0.05);
    p.g().practica = Practica{.activa = true, .desde = 2.0, .hasta = 5.0, .vueltasMaximas = 2};
    p.Empezar();  // nobody plays: every note is missed, life runs out, the objective fails
    for (int i = 0; i < 60 * 30 && !p.g().ganaste; ++i) p.escena.Cuadro(Partida::kDt);
    EXPECT_TRUE(p.g().ganaste);
    EXPECT_FALSE(p.g().perdiste);
    EXPECT_EQ(p.escena.eventosPerder, 0);
    ASSERT_EQ(p.g().vueltasDeBucle.size(), 2u);
    for (const auto& v : p.g().vueltasDeBucle) EXPECT_EQ(v.perdidas, v.notas);
    EXPECT_GT(p.g().vueltasDeBucle[0].notas, 5);
}

}  // namespace
}  // namespace rieles::test
