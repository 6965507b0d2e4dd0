// The level editor in a real window (Xvfb, Mesa's software OpenGL) at a phone-shaped, a wide and a full-HD
// size: a frame in the writing mode and one in the erase mode are saved into build/test-output, and their
// pixels checked: the notes on the rails turn red in the erase mode, and the grid's lines cross the rails. The
// control strip at the foot leaves the rails' buttons and zero line clear, and a touch on each button's
// middle reaches its rail.
#include "app/EscenaDeCancion.h"

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlMedia.h"
#include "engine/render/Camera.h"
#include "gameplay/EscenaGameplay.h"
#include "gameplay/GameplayFixture.h"
#include "presentation/RielesEnPantalla.h"
#include "presentation/hud/UIGameplay.h"
#include "services/Popups.h"
#include "support/TestSupport.h"
#include "support/Ventana.h"
#include "support/CancionDePrueba.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace rieles::test {
namespace {

class EditorWindow : public ::testing::TestWithParam<glm::ivec2> {};

// Pixels of the picture's middle band (where the rails run) that pass a test.
template <typename F>
int EnLosRieles(const Texture& t, F&& pasa) {
    const auto& px = t.pixels();
    int n = 0;
    for (int y = t.height() / 4; y < t.height() * 3 / 4; ++y)
        for (int x = t.width() / 5; x < t.width() * 4 / 5; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width()) + static_cast<std::size_t>(x)) * 4;
            n += pasa(int{px[i]}, int{px[i + 1]}, int{px[i + 2]}) ? 1 : 0;
        }
    return n;
}

TEST_P(EditorWindow, WritingAndEraseModes) {
    RIELES_PANTALLA_VIRTUAL();
    std::string error;
    MundoDeJuego mundo;
    MngGameplay::elegirModoDeJuego = ModoDeJuego::Editando;
    std::vector<NotaDePrueba> notas;
    for (int i = 0; i < 24; ++i) notas.push_back({i % 4, 2.0 + 0.25 * i, i % 5 == 0 ? 0.75 : 0.0});
    mundo.Usuario(notas, 4);
    GlobalData::nivelDeUsuario->strName = "Mi nivel";
    PopupsGrabador popups;
    Popups::Install(&popups);
    {
        VentanaDePrueba ventana(mundo.engine, GetParam());
        ASSERT_TRUE(ventana.ok()) << ventana.error();
        sdl::SdlBackend& backend = ventana.backend;
        auto* cancion = EmpezarCancion();
        ASSERT_NE(cancion, nullptr);
        EscenaGameplay& escena = *cancion->Escena();
        for (int i = 0; i < 2000 && !(escena.reloj.IsPlaying() && escena.reloj.Time() > 0.05); ++i) ASSERT_TRUE(backend.Step());
        escena.gameplay.Tiempo(6.5);
        ASSERT_TRUE(backend.Step());

        const std::string sufijo = Medida(GetParam()) + ".png";
        auto captura = [&](const std::string& nombre) {
            const auto file = ventana.Captura(nombre + sufijo);
            std::printf("%s\n", file.c_str());
            auto picture = sdl::LoadPicture(file, &error);
            EXPECT_NE(picture, nullptr) << error;
            return picture;
        };
        const auto rojo = [](int r, int g, int b) { return r > 170 && g < 110 && b < 110; };
        const auto linea = [](int r, int g, int b) { return r > 200 && g > 190 && b > 120 && b < 200; };
        auto escribir = captura("editor-place-");
        ASSERT_NE(escribir, nullptr);
        {
            // The strip's top edge in pixels, and the rails above it: the buttons' ends and middles
            // (where a touch on each reaches its rail) and the zero line.
            UIGameplay* hud = cancion->Hud();
            ASSERT_NE(hud->tiraEditor, nullptr);
            const float tope = hud->tiraEditor->WorldRect().max.y * hud->GetComponent<Canvas>()->ScaleFactor();
            const Camera& cam = escena.camara;
            const auto& g = escena.gameplay;
            const float puntas = -0.5f * g.anchoTotal / 4.0f;  // the buttons' round ends
            EXPECT_GE(RielesEnPantalla::CajaDeRieles(g, cam, puntas, puntas).min.y, tope) << "the strip covers the buttons' ends";
            EXPECT_GE(RielesEnPantalla::CajaDeRieles(g, cam, g.offsetCeroEditando.z, g.offsetCeroEditando.z).min.y, tope)
                << "the strip covers the zero line";
            EXPECT_LE(RielesEnPantalla::CajaDeRieles(g, cam, 0.0f, 12.0f).max.y, static_cast<float>(escena.camara.pixelHeight)) << "the far end in view";
            for (int riel = 0; riel < 4; ++riel) {
                const glm::vec3 p = RielesEnPantalla::APantalla(g, cam, RielesEnPantalla::LocalDeRiel(g, riel, 0.5f));
                EXPECT_GT(p.y, tope) << "rail " << riel << "'s button under the strip";
                EXPECT_EQ(escena.gameplay.BotonMasCercano(p.x, p.y), riel) << "a touch on rail " << riel << "'s button";
            }
        }
        EXPECT_EQ(EnLosRieles(*escribir, rojo), 0) << "no red notes while writing";
        EXPECT_GT(EnLosRieles(*escribir, linea), 20) << "the beat lines cross the rails";

        cancion->Hud()->ToggleBorrar();
        ASSERT_TRUE(backend.Step());
        auto borrar = captura("editor-erase-");
        ASSERT_NE(borrar, nullptr);
        EXPECT_GT(EnLosRieles(*borrar, rojo), 200) << "the notes turn red in the erase mode";
    }
    Popups::Install(nullptr);
    MngGameplay::elegirModoDeJuego = ModoDeJuego::Jugando;
}

INSTANTIATE_TEST_SUITE_P(Ventanas, EditorWindow, ::testing::Values(glm::ivec2{450, 800}, glm::ivec2{1280, 720}, glm::ivec2{1920, 1080}),
                         [](const auto& caso) { return std::to_string(caso.param.x) + "x" + std::to_string(caso.param.y); });

}  // namespace
}  // namespace rieles::test
