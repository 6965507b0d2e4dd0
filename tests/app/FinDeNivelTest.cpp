// The end of the first campaign level as the game builds its scene, headless, played by the bot: Return
// alone opens and collects the prize chest, takes the gold, closes the message and goes on to the next level
// (the end screens keep the focus on what it should press), and everything paid is in the save record by then.
#include "app/EscenaDeCancion.h"

#include "app/PreparacionDeNivel.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "gameplay/EscenaGameplay.h"
#include "menus/popups/PopupsManager.h"
#include "presentation/endscreens/PopPremioExtra.h"
#include "presentation/endscreens/UIPuntajeFinal.h"
#include "presentation/hud/UIGameplay.h"
#include "progress/CampaniaData.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"
#include "wardrobe/MngCurrency.h"
#include "support/CancionDePrueba.h"

#include <gtest/gtest.h>

namespace rieles {
namespace {

TEST(FinDeNivel, KeysTakeTheChestTheGoldAndGoOn) {
    Engine engine;
    HeadlessBackend headless(engine);
    SaveManager::ResetState();
    SaveManager::save = std::make_unique<SaveData>();
    SaveManager::initialized = true;
    MngCurrency::LoadData();
    std::string error;
    ASSERT_TRUE(PrepararJuegoYNivel({"", 0, "", 0}, &error)) << error;
    NivelDeCampania* nivel = GlobalData::NivelDeCampaniaActual();
    ASSERT_NE(nivel, nullptr);
    ASSERT_TRUE(nivel->HasPremio()) << "the first level carries a prize";
    ASSERT_EQ(nivel->Premio().premioType, TypeOfPremio::Oro);
    const int premio = nivel->Premio().cantidad;

    std::vector<std::string> transiciones;
    app::EscenaDeCancion::Opciones o;
    o.autoplay = true;
    o.botVuelveAlMenu = false;
    auto* cancion = test::EmpezarCancion(std::move(o), &transiciones);
    ASSERT_NE(cancion, nullptr);
    EscenaGameplay& escena = *cancion->Escena();
    UIGameplay* hud = cancion->Hud();
    ASSERT_TRUE(headless.RunUntil([&] { return escena.gameplay.ganaste; }, 60 * 60 * 5));
    headless.RunFrames(2);
    UIPuntajeFinal& win = *hud->popupWin;
    PopPremioExtra& cofre = *win.popPremioExtra;
    ASSERT_TRUE(cofre.gameObject()->ActiveSelf());
    EXPECT_EQ(SaveManager::save->currencyData.monedas, premio) << "the prize is saved as the chest shows";
    const auto tecla = [&](KeyCode k) {
        headless.KeyPress(k);
        headless.RunFrames(2);
    };
    tecla(KeyCode::Return);
    EXPECT_TRUE(cofre.opened);
    tecla(KeyCode::Return);
    EXPECT_TRUE(cofre.hided);
    headless.RunFrames(60);
    EXPECT_FALSE(cofre.gameObject()->ActiveSelf());
    ASSERT_TRUE(win.OfertaAbierta());
    const int oro = win.cantCoinsToWin;
    EXPECT_GT(oro, 0);

    tecla(KeyCode::Return);  // takes the gold
    EXPECT_FALSE(win.OfertaAbierta());
    EXPECT_EQ(SaveManager::save->currencyData.monedas, premio + oro);
    PopupsManager* popups = PopupsManager::Instance();
    ASSERT_NE(popups, nullptr) << "the scene shows its own messages";
    EXPECT_TRUE(popups->PopUpOpened());
    tecla(KeyCode::Return);  // the message's close button has the focus
    EXPECT_FALSE(popups->PopUpOpened());
    EXPECT_TRUE(transiciones.empty()) << "the key closed the message only";
    tecla(KeyCode::Return);  // the next level's button has the focus again
    headless.RunFrames(5);
    ASSERT_EQ(transiciones.size(), 1u);
    EXPECT_NE(transiciones[0], "MenuScene");
    const auto stored = LevelResult::FromJson(SaveManager::save->levelData.levelsResults.at(0));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->completado);
    Camera::SetMain(nullptr);
    GlobalData::nivelDeUsuario.reset();
    SaveManager::ResetState();
}

}  // namespace
}  // namespace rieles
