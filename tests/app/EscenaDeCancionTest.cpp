// The song scene as the game builds it, headless: the pause keys go through the display.
#include "app/EscenaDeCancion.h"

#include "app/PreparacionDeNivel.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "gameplay/EscenaGameplay.h"
#include "gameplay/feedback/Feedback.h"
#include "engine/core/Time.h"
#include "presentation/EscenaPlayfield.h"
#include "presentation/RielesDeGameplay.h"
#include "presentation/hud/IdentidadDeCancion.h"
#include "presentation/hud/UIGameplay.h"
#include "progress/GlobalData.h"

#include <gtest/gtest.h>

namespace rieles {
namespace {

// Esc and P pause as the pause button does (its panel shows) and resume as the panel's resume button does.
// The song scene of the first campaign level as the game builds it, headless.
struct CancionSinVentana {
    Engine engine;
    HeadlessBackend headless{engine};
    app::EscenaDeCancion* cancion = nullptr;
    // Empty when the scene plays; why not otherwise.
    std::string Construir() {
        std::string error;
        if (!PrepararJuegoYNivel({"", 0, "", 0}, &error)) return error;
        cancion = GameObject::Create("EscenaDeCancion")->AddComponent<app::EscenaDeCancion>(app::EscenaDeCancion::Opciones{});
        return cancion->Error().empty() ? std::string() : cancion->Error();
    }
    ~CancionSinVentana() {
        Camera::SetMain(nullptr);
        GlobalData::nivelDeUsuario.reset();
    }
};

TEST(EscenaDeCancion, PauseKeysShowAndHideTheSamePanelAsTheButton) {
    CancionSinVentana s;
    ASSERT_EQ(s.Construir(), "");
    auto& headless = s.headless;
    auto* cancion = s.cancion;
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

// The camera stands where the window's framing puts it, a shake moves it around that place and leaves it
// there again, at a wide and at a tall window (the rails never shift under a held finger).
TEST(EscenaDeCancion, CameraShakesAroundTheFramingAndRestsOnIt) {
    CancionSinVentana s;
    ASSERT_EQ(s.Construir(), "");
    auto& headless = s.headless;
    auto* cancion = s.cancion;
    EscenaGameplay& escena = *cancion->Escena();
    GameObject* portador = GameObject::Find("CamaraPrincipal");
    ASSERT_NE(portador, nullptr);
    auto* sacudida = portador->GetComponent<CameraShakeDeCamara>();
    ASSERT_NE(sacudida, nullptr);
    ASSERT_TRUE(headless.RunUntil([&] { return escena.reloj.IsPlaying() && escena.reloj.Time() > 0.5; }, 600));
    for (glm::ivec2 size : {glm::ivec2{1280, 720}, glm::ivec2{450, 800}}) {
        SCOPED_TRACE(size.x);
        escena.camara.pixelWidth = size.x;
        escena.camara.pixelHeight = size.y;
        headless.RunFrames(2);
        const glm::vec3 encuadre = cancion->Playfield()->camara.position;
        EXPECT_EQ(encuadre, EscenaPlayfield::EncuadreDeVentana(size.x, size.y).posicion) << "framed for the window";
        EXPECT_EQ(escena.camara.position, encuadre) << "the camera stands at the framing";
        sacudida->Shake(0.25f);
        headless.RunFrame();
        EXPECT_NE(escena.camara.position, encuadre) << "it shakes";
        EXPECT_LE(glm::length(escena.camara.position - encuadre), sacudida->shakeAmount + 1e-4f) << "around the framing";
        headless.RunFrames(40);
        EXPECT_EQ(escena.camara.position, encuadre) << "and rests at the framing again";
    }
}

}  // namespace
}  // namespace rieles
