// The song scene as the game builds it, headless: the pause keys go through the display.
#include "app/EscenaDeCancion.h"

#include "app/PreparacionDeNivel.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "gameplay/EscenaGameplay.h"
#include "engine/core/Time.h"
#include "presentation/RielesDeGameplay.h"
#include "presentation/hud/IdentidadDeCancion.h"
#include "presentation/hud/UIGameplay.h"
#include "progress/GlobalData.h"

#include <gtest/gtest.h>

namespace rieles {
namespace {

// Esc and P pause as the pause button does (its panel shows) and resume as the panel's resume button does.
TEST(EscenaDeCancion, PauseKeysShowAndHideTheSamePanelAsTheButton) {
    Engine engine;
    HeadlessBackend headless(engine);
    std::string error;
    ASSERT_TRUE(PrepararJuegoYNivel({"", 0, "", 0}, &error)) << error;
    auto* cancion = GameObject::Create("EscenaDeCancion")->AddComponent<app::EscenaDeCancion>(app::EscenaDeCancion::Opciones{});
    ASSERT_TRUE(cancion->Error().empty()) << cancion->Error();
    EscenaGameplay& escena = *cancion->Escena();
    UIGameplay* hud = cancion->Hud();
    ASSERT_NE(hud, nullptr);
    for (KeyCode tecla : {KeyCode::Escape, KeyCode::P}) {
        SCOPED_TRACE(static_cast<int>(tecla));
        ASSERT_TRUE(headless.RunUntil([&] { return escena.reloj.IsPlaying() && escena.reloj.Time() > 1.0; }, 600));
        headless.KeyPress(tecla);
        headless.RunFrames(2);  // a key's release lands a frame after its press
        EXPECT_FALSE(escena.reloj.IsPlaying());
        EXPECT_TRUE(hud->popUpPausa->ActiveSelf()) << "the key shows the pause panel";
        EXPECT_TRUE(hud->uiPausaJugando->ActiveInHierarchy());
        headless.KeyPress(tecla);
        headless.RunFrames(2);
        EXPECT_FALSE(hud->popUpPausa->ActiveSelf()) << "the key resumes and hides it";
    }
    Camera::SetMain(nullptr);
    GlobalData::nivelDeUsuario.reset();
}

// A level whose first note comes at 1 s starts with a count-in: the notes travel in on a clock drawn behind
// the level clock, which waits at zero until the count ends; then it starts as always.
TEST(EscenaDeCancion, EarlyFirstNoteGetsACountInOnTheBeatGrid) {
    Engine engine;
    HeadlessBackend headless(engine);
    std::string error;
    ASSERT_TRUE(PrepararJuegoYNivel({RIELES_SOURCE_DIR "/assets/songs/metronomo/level.json", -1, "", 0}, &error)) << error;
    auto* cancion = GameObject::Create("EscenaDeCancion")->AddComponent<app::EscenaDeCancion>(app::EscenaDeCancion::Opciones{});
    ASSERT_TRUE(cancion->Error().empty()) << cancion->Error();
    EscenaGameplay& escena = *cancion->Escena();
    auto* rieles = GameObject::Find("GameRielesRenderer");
    ASSERT_NE(rieles, nullptr);
    auto& r = rieles->GetComponent<GameRielesRendererComponente>()->Rieles();
    ASSERT_GT(r.retraso, 1.0) << "four counts of the grid";
    const double duracion = r.retraso;
    auto* cuenta = cancion->Hud()->gameObject()->GetComponentInChildren<CuentaAtras>();
    ASSERT_NE(cuenta, nullptr);
    bool vioTres = false, dibujoAntes = false;
    double empezo = -1.0, primerRetraso = -1.0;
    headless.RunFrames(3);  // the manager's first frames play and stop the clock
    for (int i = 0; i < 600 && !escena.reloj.IsPlaying(); ++i) {
        headless.RunFrame();
        if (r.retraso < duracion && primerRetraso < 0.0) {
            primerRetraso = r.retraso;
            empezo = Time::UnscaledTime();
        }
        vioTres |= cuenta->texto->enabled() && cuenta->texto->text() == "3";
        dibujoAntes |= r.renderer.t < -0.5;
        if (!escena.reloj.IsPlaying()) {
            EXPECT_EQ(escena.reloj.Time(), 0.0) << "the level clock waits at zero";
        }
    }
    ASSERT_TRUE(escena.reloj.IsPlaying());
    EXPECT_TRUE(vioTres) << "the count shows";
    EXPECT_TRUE(dibujoAntes) << "the notes are drawn behind the clock during the count";
    EXPECT_NEAR(Time::UnscaledTime() - empezo, duracion, 0.05) << "the clock starts when the count ends";
    EXPECT_EQ(r.retraso, 0.0);
    Camera::SetMain(nullptr);
    GlobalData::nivelDeUsuario.reset();
}

}  // namespace
}  // namespace rieles
