// Practice through the song's scene as the game builds it, headless, played by the bot: at 0.5× and 1.5× the
// clock follows the rate, the win stores nothing, pays nothing (no chest, no gold offer) and says so, and its
// Replay practises again; a normal run of the same level does pay and store, and a practice chosen but left
// behind never reaches the next normal run.
#include "app/EscenaDeCancion.h"

#include "app/PreparacionDeNivel.h"
#include "app/SongAudio.h"
#include "engine/audio/AudioTimelineClock.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "gameplay/EscenaGameplay.h"
#include "gameplay/practica/Practica.h"
#include "presentation/endscreens/PopPremioExtra.h"
#include "presentation/endscreens/UIPopLose.h"
#include "presentation/endscreens/UIPuntajeFinal.h"
#include "presentation/hud/PanelDePractica.h"
#include "presentation/hud/UIGameplay.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"
#include "wardrobe/MngCurrency.h"
#include "support/CancionDePrueba.h"

#include <gtest/gtest.h>

#include <optional>

namespace rieles {
namespace {

// The first campaign level's scene as the game builds it, headless, over an empty save record, started with
// `practica` chosen (played by the bot or by nobody); with none given, with whatever is chosen as it stands.
struct CancionDePrueba {
    CancionDePrueba(std::optional<Practica> practica, bool bot) {
        SaveManager::ResetState();
        SaveManager::save = std::make_unique<SaveData>();
        SaveManager::initialized = true;
        MngCurrency::LoadData();
        std::string error;
        EXPECT_TRUE(PrepararJuegoYNivel({"", 0, "", 0}, &error)) << error;
        antes = *SaveManager::save;
        if (practica) Practica::Elegida() = *practica;
        Empezar(bot);
    }
    // A start of the level's scene (the one before, if any, has gone).
    void Empezar(bool bot) {
        app::EscenaDeCancion::Opciones o;
        o.autoplay = bot;
        o.botVuelveAlMenu = false;
        cancion = test::EmpezarCancion(std::move(o), &transiciones);
    }
    ~CancionDePrueba() {
        Practica::Elegida() = Practica{};
        Camera::SetMain(nullptr);
        GlobalData::nivelDeUsuario.reset();
        SaveManager::ResetState();
    }
    EscenaGameplay& escena() { return *cancion->Escena(); }
    UIGameplay& hud() { return *cancion->Hud(); }
    // The rate the level clock runs at against real time over two seconds of frames.
    double RitmoDelReloj() {
        const double reloj0 = escena().reloj.Time(), real0 = Time::UnscaledTime();
        headless.RunFrames(120);
        return (escena().reloj.Time() - reloj0) / (Time::UnscaledTime() - real0);
    }

    Engine engine;
    HeadlessBackend headless{engine};
    SaveData antes;  // the save record before the level
    std::vector<std::string> transiciones;
    app::EscenaDeCancion* cancion = nullptr;
};

TEST(PracticaEnEscena, APracticeRunStoresAndPaysNothingWhileANormalRunDoes) {
    struct Caso {
        bool practica;
        double ritmo;
    };
    for (const Caso c : {Caso{true, 0.5}, Caso{true, 1.5}, Caso{false, 1.0}}) {
        SCOPED_TRACE(c.ritmo);
        CancionDePrueba p(c.practica ? Practica{.activa = true, .ritmo = c.ritmo} : Practica{}, true);
        EXPECT_FALSE(Practica::Elegida().activa) << "the scene takes the choice; the next start is a normal one";
        EscenaGameplay& escena = p.escena();
        ASSERT_TRUE(p.headless.RunUntil([&] { return escena.reloj.Time() > 2.0; }, 60 * 60));
        EXPECT_NEAR(p.RitmoDelReloj(), c.ritmo, 0.02);
        ASSERT_TRUE(p.cancion->Cancion() && p.cancion->Cancion()->Bound()) << "the level's song plays";
        EXPECT_DOUBLE_EQ(p.cancion->Cancion()->Clock()->SongRate(), c.ritmo) << "stretched to the rate, pitch kept";
        auto* chip = p.hud().gameObject()->GetComponent<EtiquetaDePractica>();
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->chip->ActiveSelf(), c.practica);
        if (c.practica) {
            EXPECT_NE(chip->texto->text().find(Practica::TextoDeRitmo(c.ritmo)), std::string::npos);
        }

        ASSERT_TRUE(p.headless.RunUntil([&] { return escena.gameplay.ganaste; }, 60 * 60 * 5));
        p.headless.RunFrames(2);
        UIPuntajeFinal& win = *p.hud().popupWin;
        if (!c.practica) {
            EXPECT_TRUE(win.popPremioExtra->gameObject()->ActiveSelf()) << "the first win opens the prize chest";
            EXPECT_GT(SaveManager::save->currencyData.monedas, 0);
            ASSERT_FALSE(SaveManager::save->levelData.levelsResults.empty());
            EXPECT_FALSE(*SaveManager::save == p.antes);
            continue;
        }
        EXPECT_FALSE(win.popPremioExtra->gameObject()->ActiveSelf());
        EXPECT_FALSE(win.OfertaAbierta()) << "no gold on offer";
        EXPECT_NE(win.textCompletado->text().find("no reward"), std::string::npos) << win.textCompletado->text();
        EXPECT_FALSE(GlobalData::animarPasoAlSigNivel) << "the carousel does not step on";
        p.headless.RunFrames(120);
        EXPECT_TRUE(*SaveManager::save == p.antes) << "the save record is untouched";
        EXPECT_EQ(MngCurrency::Monedas(), 0);
        EXPECT_EQ(MngCurrency::Gemas(), 0);
        // Return replays, in practice again at the same rate.
        p.headless.KeyPress(KeyCode::Return);
        p.headless.RunFrames(5);
        ASSERT_EQ(p.transiciones.size(), 1u);
        EXPECT_NE(p.transiciones[0], "MenuScene");
        EXPECT_TRUE(Practica::Elegida().activa);
        EXPECT_DOUBLE_EQ(Practica::Elegida().ritmo, c.ritmo);
    }
}

// A practice chosen in a normal run and then not played (the player went home, or the scene went another way,
// as to the editor) is gone: the next normal start pays and stores its win.
TEST(PracticaEnEscena, AChoiceLeftBehindDoesNotReachTheNextNormalRun) {
    struct Caso {
        const char* como;
        bool aCasa;  // the display asked for the menu first; otherwise the scene just goes
    };
    for (const Caso c : {Caso{"home", true}, Caso{"the scene goes", false}}) {
        SCOPED_TRACE(c.como);
        CancionDePrueba p(Practica{}, false);
        p.headless.RunFrames(30);
        Practica::Elegida() = Practica{.activa = true, .ritmo = 0.75};  // as the pause pop-up's panel sets it
        if (c.aCasa) p.hud().iniciarTransicion("MenuScene");  // the display's way home, past its blocker
        // The scene goes as a scene change takes it: every object of it (the display and the camera's carrier
        // stand beside the scene's own object and point into it).
        const std::vector<GameObject*> raices = SceneManager::GetActiveScene()->RootObjects();
        for (GameObject* go : raices) Destroy(go);
        p.headless.RunFrames(1);
        p.Empezar(true);  // the next start, with whatever is chosen now
        EscenaGameplay& escena = p.escena();
        EXPECT_FALSE(escena.gameplay.practica.activa);
        ASSERT_TRUE(p.headless.RunUntil([&] { return escena.gameplay.ganaste; }, 60 * 60 * 5));
        p.headless.RunFrames(2);
        EXPECT_GT(SaveManager::save->currencyData.monedas, 0) << "the win pays";
        EXPECT_FALSE(SaveManager::save->levelData.levelsResults.empty()) << "and is stored";
    }
}

// A practice run without a loop can be lost: its lose screen offers no revive, says it pays nothing, and the
// save record stays as it was.
TEST(PracticaEnEscena, APracticeLossOffersNoRevive) {
    CancionDePrueba p(Practica{.activa = true, .ritmo = 1.25}, false);
    EscenaGameplay& escena = p.escena();
    ASSERT_TRUE(p.headless.RunUntil([&] { return escena.eventosPerder > 0; }, 60 * 60 * 3)) << "nobody plays: the run is lost";
    p.headless.RunFrames(2);
    auto* lose = p.hud().popUpPerdio->GetComponent<UIPopLose>();
    ASSERT_NE(lose, nullptr);
    EXPECT_FALSE(lose->OfreceRevivir());
    EXPECT_TRUE(lose->contBotonesFinales->ActiveSelf()) << "replay and back at once";
    EXPECT_NE(lose->textObjetivo->text().find("no reward"), std::string::npos) << lose->textObjetivo->text();
    EXPECT_TRUE(*SaveManager::save == p.antes);
}

// The home screen's way in: the level opens with the practice pop-up and its clock waiting; Start practice
// plays it at the chosen rate from the loop's A.
TEST(PracticaEnEscena, ChosenBeforeTheLevelTheClockWaitsForThePopUp) {
    CancionDePrueba p(Practica{.activa = true, .preguntar = true}, false);
    EscenaGameplay& escena = p.escena();
    PanelDePractica& panel = *p.hud().panelPractica;
    p.headless.RunFrames(300);
    ASSERT_TRUE(panel.Abierto());
    EXPECT_FALSE(escena.reloj.IsPlaying()) << "the clock waits for the choice";
    EXPECT_DOUBLE_EQ(escena.reloj.Time(), 0.0);
    panel.botonMenos->Click();
    panel.botonMenos->Click();  // 0.90×
    panel.slider->SetValue(0.25f);
    panel.botonA->Click();
    panel.slider->SetValue(0.5f);
    panel.botonB->Click();
    const Practica elegida = panel.eleccion;
    panel.botonEmpezar->Click();
    p.headless.RunFrames(2);
    EXPECT_NEAR(escena.reloj.Time(), elegida.desde, 0.1) << "the loop starts at A";
    EXPECT_NEAR(p.RitmoDelReloj(), 0.9, 0.02);
    EXPECT_DOUBLE_EQ(p.cancion->Cancion()->Clock()->SongRate(), 0.9);
    EXPECT_TRUE(escena.gameplay.practica.HayBucle());
    EXPECT_DOUBLE_EQ(escena.gameplay.practica.hasta, elegida.hasta);
    EXPECT_TRUE(p.transiciones.empty());
}

}  // namespace
}  // namespace rieles
