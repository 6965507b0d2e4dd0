// The heads-up display over a played level in a real window (Xvfb, Mesa's software OpenGL): the frame is
// saved and its pixels checked where the layout puts the score box, the pause button and the stars, and the
// display costs only a couple of draw calls.

#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "support/Ventana.h"

#include <cstdio>
#include <filesystem>

#include "engine/backend/sdl/SdlMedia.h"
#include "gameplay/ComponentesDeGameplay.h"
#include "gameplay/GameplayFixture.h"
#include "presentation/EscenaPlayfield.h"
#include "presentation/GameRielesRenderer.h"
#include "presentation/RielesDeGameplay.h"
#include "presentation/hud/ConstruirHud.h"
#include "JuegoEnVentana.h"

namespace rieles {
namespace {

// A phone-shaped window and a 720p desktop one.
class HudWindow : public ::testing::TestWithParam<glm::ivec2> {};

// A real level is run to one second, the display's events are fired by hand, and one captured
// frame is then read back pixel by pixel at the places the layout boxes give.
TEST_P(HudWindow, PlayFrameShowsTheDisplayOverTheRails) {
    RIELES_PANTALLA_VIRTUAL();
    std::string error;
    test::MundoDeJuego mundo;
    // The first note falls at 2.0 s, so the frame taken at 1.0 s has no note due and no judgement
    // of its own.
    mundo.Usuario({{1, 2.0}, {3, 2.5, 1.0}, {0, 3.0}}, 4);
    GlobalData::nivelDeUsuario->strName = "Mi nivel";
    test::VentanaDePrueba ventana(mundo.engine, GetParam());
    ASSERT_TRUE(ventana.ok()) << ventana.error();
    sdl::SdlBackend& backend = ventana.backend;
    test::JuegoEnVentana juego(backend);
    EscenaGameplay& escena = *juego.escena;
    ASSERT_TRUE(escena.gameplay.errorDeCarga.empty()) << escena.gameplay.errorDeCarga;
    UIGameplay* ui = ConstruirHud(escena);
    ASSERT_TRUE(juego.AvanzarHasta(backend, 1.0));
    // Invoking the events directly puts a score and a full first star on the display without
    // playing a note. This must come before the capture, which is the frame the checks read.
    escena.vidaYPuntos.AlVariarPuntaje.Invoke(1234.0f);
    escena.vidaYPuntos.AlVariarEstrellas.Invoke(0, 1.0f);
    const auto file = ventana.Captura("hud-play-frame-" + test::Medida(GetParam()) + ".png");
    ASSERT_FALSE(file.empty());
    auto* canvas = ui->gameObject()->GetComponent<Canvas>();
    const std::size_t total = backend.renderer().stats().drawCalls;
    std::printf("play frame with the display: %s; GL draw calls %zu, of them the display's %zu (%zu quads)\n",
                file.c_str(), total, canvas->drawCount(), canvas->quadCount());
    EXPECT_LE(canvas->drawCount(), 2u);
    EXPECT_LE(total, 12u);

    auto picture = sdl::LoadPicture(file, &error);
    ASSERT_NE(picture, nullptr) << error;
    const auto& px = picture->pixels();
    const float s = canvas->ScaleFactor();
    // Canvas point (from the bottom left) to the picture's pixel (rows from the top).
    auto at = [&](glm::vec2 c) {
        // Rows count down from the top, so canvas y = 0 in an 800-pixel picture reads row 799.
        // Nothing is clamped here: the point has to lie inside the picture.
        const int x = static_cast<int>(c.x * s), y = picture->height() - 1 - static_cast<int>(c.y * s);
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture->width()) + static_cast<std::size_t>(x)) * 4;
        return glm::ivec3(px[i], px[i + 1], px[i + 2]);
    };
    auto brillante = [&](const UiRect& r) {
        int n = 0;
        // Steps of 1 / s canvas units are one screen pixel, so the count is in pixels at either
        // window size.
        for (float y = r.min.y; y < r.max.y; y += 1.0f / s)
            for (float x = r.min.x; x < r.max.x; x += 1.0f / s) {
                const glm::ivec3 c = at({x, y});
                // Requiring all three channels above 200 counts near-white and leaves out gold,
                // whose blue is low.
                n += c.r > 200 && c.g > 200 && c.b > 200;
            }
        return n;
    };
    const UiRect score = ui->textPuntos->rect()->WorldRect();
    EXPECT_GT(brillante(score), 40) << "the score's white digits";
    const UiRect pausa = ui->botonPausa->GetComponent<RectTransform>()->WorldRect();
    const glm::vec2 c = pausa.Center();
    // Half the side of an icon that takes 55% of the button's height. For a button 80 units high
    // this is 22, and the left bar is sampled 9.9 units left of the centre.
    const float lado = pausa.Size().y * 0.55f * 0.5f;
    const glm::ivec3 barra = at({c.x - lado * 0.45f, c.y}), medio = at({c.x, c.y});
    EXPECT_GT(barra.r, 200) << "the left bar of the pause icon";
    EXPECT_LT(medio.r, 120) << "the gap between the bars";
    const UiRect estrella = ui->padreDeAnimatorsEstrellas->Children()[0]->gameObject()->GetComponent<RectTransform>()->WorldRect();
    const glm::ivec3 llena = at(estrella.Center());
    // Gold needs high red and green with low blue; a white star would fail the blue check.
    EXPECT_GT(llena.r, 200) << "the full first star is gold";
    EXPECT_GT(llena.g, 150);
    EXPECT_LT(llena.b, 140);
    const UiRect segunda = ui->padreDeAnimatorsEstrellas->Children()[1]->gameObject()->GetComponent<RectTransform>()->WorldRect();
    // The event named index 0 alone, so the second star has to stay dark.
    EXPECT_LT(at(segunda.Center()).r, 150) << "the empty second star";
}

INSTANTIATE_TEST_SUITE_P(Ventanas, HudWindow, ::testing::Values(glm::ivec2{450, 800}, glm::ivec2{1280, 720}),
                         [](const auto& caso) { return std::to_string(caso.param.x) + "x" + std::to_string(caso.param.y); });

}  // namespace
}  // namespace rieles
