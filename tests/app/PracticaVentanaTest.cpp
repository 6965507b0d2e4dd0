// Practice in a real window (Xvfb, Mesa's software OpenGL) at a phone-shaped and a wide size: the practice
// chip over a level played at 0.75× with a loop, the pause pop-up with its Practice entry, and the practice
// pop-up (rate, section loop on the song slider, start and cancel) are saved into build/test-output; the rate
// buttons stop at the ends of the range.
#include "app/EscenaDeCancion.h"

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlMedia.h"
#include "engine/render/Camera.h"
#include "gameplay/EscenaGameplay.h"
#include "gameplay/GameplayFixture.h"
#include "gameplay/practica/Practica.h"
#include "presentation/hud/PanelDePractica.h"
#include "presentation/hud/UIGameplay.h"
#include "support/Pixeles.h"
#include "support/TestSupport.h"
#include "support/Ventana.h"
#include "support/CancionDePrueba.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace rieles::test {
namespace {

// The parameter is the window size in pixels; the checks below use fractions of the picture, so
// the same areas serve both shapes.
class PracticaVentana : public ::testing::TestWithParam<glm::ivec2> {};

TEST_P(PracticaVentana, ChipPausePopUpAndPracticePopUp) {
    RIELES_PANTALLA_VIRTUAL();
    std::string error;
    MundoDeJuego mundo;
    std::vector<NotaDePrueba> notas;
    // Sixty notes 0.4 s apart, from 2.0 s to 25.6 s, going round the four rails; i = 3, 10, 17 and
    // so on carry 0.6 as their third value, the others 0. Notes 5 to 25 fall within the 4 s to 12
    // s loop.
    for (int i = 0; i < 60; ++i) notas.push_back({i % 4, 2.0 + 0.4 * i, i % 7 == 3 ? 0.6 : 0.0});
    mundo.Campania(notas, 4);
    // Set before EmpezarCancion, because the scene takes the choice when it starts.
    Practica::Elegida() = Practica{.activa = true, .ritmo = 0.75, .desde = 4.0, .hasta = 12.0};
    {
        // The inner block makes the window go before the world whose engine it uses.
        VentanaDePrueba ventana(mundo.engine, GetParam());
        ASSERT_TRUE(ventana.ok()) << ventana.error();
        sdl::SdlBackend& backend = ventana.backend;
        auto* cancion = EmpezarCancion();
        ASSERT_NE(cancion, nullptr);
        EscenaGameplay& escena = *cancion->Escena();
        UIGameplay& hud = *cancion->Hud();
        // Runs real frames until the clock is 1.5 s past A, which takes about 2 s at 0.75×. The
        // cap of 4000 frames keeps a clock that never starts from hanging the test.
        for (int i = 0; i < 4000 && !(escena.reloj.IsPlaying() && escena.reloj.Time() > 5.5); ++i) ASSERT_TRUE(backend.Step());
        ASSERT_GT(escena.reloj.Time(), 5.5) << "the loop starts at A";

        const std::string sufijo = Medida(GetParam()) + ".png";
        // A picture that can't be read fails the test here but still comes back null, so callers
        // that count pixels assert on it first.
        auto captura = [&](const std::string& nombre) {
            const auto file = ventana.Captura(nombre + sufijo);
            std::printf("%s\n", file.c_str());
            auto picture = sdl::LoadPicture(file, &error);
            EXPECT_NE(picture, nullptr) << error;
            return picture;
        };
        const auto ambar = [](int r, int g, int b) { return r > 200 && g > 140 && g < 210 && b < 90; };
        auto jugando = captura("practice-hud-");
        ASSERT_NE(jugando, nullptr);
        EXPECT_GT(ContarPixeles(*jugando, {0.5f, 0.0f}, {1.0f, 0.5f}, ambar), 400) << "the practice chip at the top right";

        hud.Pausa();
        ASSERT_TRUE(backend.Step());
        ASSERT_TRUE(hud.botonPractica && hud.botonPractica->gameObject()->ActiveInHierarchy());
        captura("practice-pause-");

        hud.botonPractica->Click();
        ASSERT_TRUE(backend.Step());
        PanelDePractica& panel = *hud.panelPractica;
        ASSERT_TRUE(panel.Abierto());
        EXPECT_FALSE(hud.popUpPausa->ActiveSelf()) << "the practice pop-up takes the pause pop-up's place";
        // The panel opens with the running practice's values, not with defaults.
        EXPECT_EQ(panel.textRitmo->text(), "0.75\u00d7");
        EXPECT_EQ(panel.textBucle->text(), "A 0:04  \u2013  B 0:12");
        // A and B from the song slider: 30 % and 70 % of the level's two minutes.
        panel.slider->SetValue(0.7f);
        // B is moved first: with the old B at 12 s, an A at 30 % (36 s) would land after it.
        // Moving B to 84 s first keeps A before B throughout.
        panel.botonB->Click();
        panel.slider->SetValue(0.3f);
        panel.botonA->Click();
        EXPECT_NEAR(panel.eleccion.desde, 0.3 * panel.Duracion(), 0.01);
        EXPECT_NEAR(panel.eleccion.hasta, 0.7 * panel.Duracion(), 0.01);
        auto eleccion = captura("practice-panel-");
        ASSERT_NE(eleccion, nullptr);
        const auto tramo = [](int r, int g, int b) { return r > 150 && r > g + 30 && b < 90; };
        EXPECT_GT(ContarPixeles(*eleccion, {0.0f, 0.0f}, {1.0f, 1.0f}, tramo), 600) << "the A-B stretch on the slider";

        // One click is 0.05, so 15 clicks go from 0.75 to 1.50 and 20 from there down to 0.50; the
        // surplus clicks must leave the rate at its end.
        for (int i = 0; i < 30; ++i) panel.botonMas->Click();
        EXPECT_EQ(panel.textRitmo->text(), "1.50\u00d7");
        EXPECT_FALSE(panel.botonMas->interactable());
        for (int i = 0; i < 30; ++i) panel.botonMenos->Click();
        EXPECT_EQ(panel.textRitmo->text(), "0.50\u00d7");
        EXPECT_FALSE(panel.botonMenos->interactable());
        // Leaving the upper end has to enable the plus button again.
        EXPECT_TRUE(panel.botonMas->interactable());

        panel.botonCancelar->Click();
        ASSERT_TRUE(backend.Step());
        EXPECT_FALSE(panel.Abierto());
        EXPECT_TRUE(hud.popUpPausa->ActiveSelf()) << "Cancel goes back to the pause pop-up";
    }
    // The choice is static and outlives the scene, so it is cleared for the next test.
    Practica::Elegida() = Practica{};
}

// Medida gives both the test name and the picture's suffix, so its text must suit a GoogleTest
// name: letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ventanas, PracticaVentana, ::testing::Values(glm::ivec2{450, 800}, glm::ivec2{1280, 720}),
                         [](const auto& caso) { return Medida(caso.param); });

}  // namespace
}  // namespace rieles::test
