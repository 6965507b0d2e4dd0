// The gameplay scene run by the engine's own frame loop: touches go through the engine's input injector and
// the persistent dispatcher, exactly as a player's do.
#include "GameplayFixture.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "gameplay/ComponentesDeGameplay.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace rieles::test {
namespace {

std::vector<NotaDePrueba> Nivel(int n) {
    std::vector<NotaDePrueba> v;
    for (int i = 0; i < n; ++i) v.push_back({(i * 3) % 4, 1.0 + 0.37 * i, i % 6 == 5 ? 0.2 : 0.0});
    return v;
}

EscenaGameplay& Montar(MundoDeJuego& mundo, std::optional<BotAutoplay::Opciones> bot) {
    EscenaGameplayComponente::Config c;
    c.anticipoPermitido = c.retrasoPermitido = 0.15;
    c.bot = bot;
    c.serviciosReales = false;
    auto* comp = GameObject::Create("Gameplay")->AddComponent<EscenaGameplayComponente>(c);
    comp->Construir();
    return *comp->Escena();
}

TEST(EngineRun, BotThroughTheInjectorAtAnyFrameRate) {
    for (double fps : {30.0, 60.0, 240.0}) {
        SCOPED_TRACE(fps);
        for (bool perfecto : {true, false}) {
            MundoDeJuego mundo;
            mundo.Campania(Nivel(50), 4, TypeOfObjective::None, 0, 100000.0f);
            HeadlessBackend headless(mundo.engine, 1.0 / fps);
            EscenaGameplay& e = Montar(mundo, BotAutoplay::Opciones{.perfecto = perfecto, .sigma = 0.04, .semilla = 9});
            headless.RunUntil([&] { return e.gameplay.ganaste || e.eventosPerder > 0; }, 100000);
            const auto r = e.Resultado();
            EXPECT_TRUE(r.gano);
            EXPECT_GT(r.tapsVerificados, 30);
            EXPECT_LT(r.maxDiferenciaPrecisionMs, 0.5);
            if (perfecto) {
                EXPECT_EQ(r.maxCombo, 50);
                EXPECT_NEAR(r.puntos, r.puntajeMaximo, r.puntajeMaximo * 1e-5);
            }
        }
    }
}

// A window's frames are uneven: the bot plans each frame from the last one's length, and a longer frame
// must not leave the notes of the stretch it added unpressed.
TEST(EngineRun, BotMissesNothingWhenFrameTimesJitter) {
    MundoDeJuego mundo;
    mundo.Campania(Nivel(50), 4, TypeOfObjective::None, 0, 100000.0f);
    HeadlessBackend headless(mundo.engine, 1.0 / 60.0);
    EscenaGameplay& e = Montar(mundo, BotAutoplay::Opciones{.perfecto = true});
    const double pasos[] = {1.0 / 120.0, 1.0 / 60.0, 1.0 / 24.0, 1.0 / 90.0, 1.0 / 30.0};
    for (int i = 0; i < 20000 && !e.gameplay.ganaste && e.eventosPerder == 0; ++i) {
        headless.SetStepSeconds(pasos[i % 5]);
        headless.RunFrame();
    }
    const auto r = e.Resultado();
    EXPECT_TRUE(r.gano);
    EXPECT_EQ(r.maxCombo, 50);
}

// A dense chart: presses on one rail closer than a frame at 30 fps, and long notes between them.
std::vector<NotaDePrueba> NivelDenso(int n) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> paso(0.008, 0.06);
    std::uniform_int_distribution<int> riel(0, 3);
    std::vector<NotaDePrueba> v;
    double t = 1.0;
    for (int i = 0; i < n; ++i) {
        t += paso(rng);
        v.push_back({i % 5 == 0 ? v.empty() ? 0 : v.back().riel : riel(rng), t, i % 11 == 10 ? 0.25 : 0.0});
    }
    return v;
}

// Every event of a frame is applied in the order it happened: a release frees its rail at its own moment,
// so a second press on that rail in the same frame is judged, not dropped, and the run comes out the same
// at every frame rate.
TEST(EngineRun, DensePressesAreNeverDroppedAndJudgedAlikeAtAnyFrameRate) {
    struct Juicio {
        bool tocada;
        std::string nivel;
        float precision;
    };
    struct Corrida {
        std::vector<Juicio> notas;
        float puntos;
        int32_t maxCombo;
        float vida;
    };
    std::vector<Corrida> corridas;
    for (double fps : {30.0, 60.0, 240.0}) {
        SCOPED_TRACE(fps);
        MundoDeJuego mundo;
        mundo.Campania(NivelDenso(400), 4, TypeOfObjective::None, 0, 100000.0f);
        HeadlessBackend headless(mundo.engine, 1.0 / fps);
        EscenaGameplay& e = Montar(mundo, BotAutoplay::Opciones{.perfecto = false, .sigma = 0.01, .semilla = 3});
        int presionados = 0;
        auto sub = e.gameplay.AlTocarRiel.Subscribe([&](int32_t) { ++presionados; });
        headless.RunUntil([&] { return e.gameplay.ganaste || e.eventosPerder > 0; }, 100000);
        ASSERT_TRUE(e.gameplay.ganaste);
        EXPECT_GT(e.gameplay.Notas().size(), 300u);
        EXPECT_EQ(e.Bot()->Pulsaciones(), static_cast<int>(e.gameplay.Notas().size()));
        EXPECT_EQ(presionados, e.Bot()->Pulsaciones()) << "presses dropped";
        Corrida c{{}, e.vidaYPuntos.puntos, e.vidaYPuntos.maxCombo, e.vidaYPuntos.vida};
        for (const auto& n : e.gameplay.Notas()) {
            const ValorDePrecision* v = mundo.def->PrecisionDeNota(*n, true);
            c.notas.push_back({n->Tocada(), v ? v->nombreDePrecision : "", n->precisionToque});
        }
        corridas.push_back(std::move(c));
    }
    for (std::size_t r = 1; r < corridas.size(); ++r) {
        const Corrida &a = corridas[0], &b = corridas[r];
        EXPECT_EQ(b.maxCombo, a.maxCombo);
        EXPECT_NEAR(b.puntos, a.puntos, 1e-2f);
        EXPECT_NEAR(b.vida, a.vida, 1e-2f);
        ASSERT_EQ(b.notas.size(), a.notas.size());
        for (std::size_t i = 0; i < a.notas.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(b.notas[i].tocada, a.notas[i].tocada);
            EXPECT_EQ(b.notas[i].nivel, a.notas[i].nivel);
            EXPECT_NEAR(b.notas[i].precision, a.notas[i].precision, 1e-4f);
        }
    }
}

// A rail key that goes down, up and down again within one frame presses its rail twice.
TEST(EngineRun, ARailKeyPressedTwiceWithinAFrameHitsTwoNotes) {
    MundoDeJuego mundo;
    mundo.Campania({{1, 3.0}, {1, 3.02}}, 4);
    HeadlessBackend headless(mundo.engine, 1.0 / 30.0);
    EscenaGameplay& e = Montar(mundo, std::nullopt);
    headless.RunUntil([&] { return e.reloj.Time() + headless.StepSeconds() >= 3.025; });
    const double base = 3.0 - e.reloj.Time();
    headless.KeyDown(KeyCode::F, base);
    headless.KeyUp(KeyCode::F, base + 0.01);
    headless.KeyDown(KeyCode::F, base + 0.02);
    headless.RunFrame();
    ASSERT_TRUE(e.gameplay.Notas()[0]->Tocada());
    ASSERT_TRUE(e.gameplay.Notas()[1]->Tocada());
    EXPECT_NEAR(e.gameplay.Notas()[0]->precisionToque, 1.0f, 1e-4);
    EXPECT_NEAR(e.gameplay.Notas()[1]->precisionToque, 1.0f, 1e-4);
    EXPECT_TRUE(e.gameplay.RielesTocados()[1]);
}

TEST(EngineRun, InjectedTouchIsJudgedAtItsStamp) {
    MundoDeJuego mundo;
    mundo.Campania({{2, 3.0}}, 4);
    HeadlessBackend headless(mundo.engine, 1.0 / 60.0);
    EscenaGameplay& e = Montar(mundo, std::nullopt);
    headless.RunUntil([&] { return e.reloj.Time() + headless.StepSeconds() >= 3.03; });
    // A press 0.03 s late, between two frames.
    const double falta = 3.03 - e.reloj.Time();
    headless.TouchBegin(11, e.gameplay.BotonEnPantalla(2), falta);
    headless.RunFrame();
    EXPECT_NEAR(e.gameplay.Notas()[0]->precisionToque, 0.8f, 1e-4);
    EXPECT_TRUE(e.gameplay.RielesTocados()[2]);
    headless.TouchEnd(11, e.gameplay.BotonEnPantalla(2));
    headless.RunFrame();
    headless.RunFrame();
    EXPECT_FALSE(e.gameplay.RielesTocados()[2]);
}

TEST(EngineRun, KeysPressRailsThroughTheEngine) {
    MundoDeJuego mundo;
    mundo.Campania({{3, 3.0}}, 4);
    HeadlessBackend headless(mundo.engine, 1.0 / 60.0);
    EscenaGameplay& e = Montar(mundo, std::nullopt);
    headless.RunUntil([&] { return e.reloj.Time() + headless.StepSeconds() >= 3.0; });
    headless.KeyDown(KeyCode::K, 3.0 - e.reloj.Time());
    headless.RunFrame();
    EXPECT_NEAR(e.gameplay.Notas()[0]->precisionToque, 1.0f, 1e-4);
    headless.KeyUp(KeyCode::K);
    headless.RunFrame();
    headless.RunFrame();
    EXPECT_FALSE(e.gameplay.RielesTocados()[3]);
}

}  // namespace
}  // namespace rieles::test
