// The song scene as the game builds it, headless: the pause keys go through the display.
#include "app/EscenaDeCancion.h"

#include "app/PreparacionDeNivel.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "gameplay/EscenaGameplay.h"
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

}  // namespace
}  // namespace rieles
