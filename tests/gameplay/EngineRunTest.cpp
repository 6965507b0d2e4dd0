// The gameplay scene run by the engine's own frame loop: touches go through the engine's input injector and
// the persistent dispatcher, exactly as a player's do.
#include "GameplayFixture.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "gameplay/ComponentesDeGameplay.h"

#include <gtest/gtest.h>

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
