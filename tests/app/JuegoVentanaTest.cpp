// The whole game in a real window (Xvfb, Mesa's software OpenGL), driven by a script: the loading scene's logo,
// the home screen and the carousel after a step are saved as pictures at 720p, 1080p, 4K and a phone-shaped size (into
// build/test-output, where the README's picture comes from) and their pixels checked where the layout puts
// the logo, the currency bar, the focused card and the tab bar.

#include "app/Juego.h"
#include "engine/backend/sdl/SdlMedia.h"
#include "engine/core/Paths.h"
#include "engine/render/Material.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"
#include "support/Pixeles.h"
#include "support/TestSupport.h"
#include "support/Ventana.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace rieles {
namespace {

class JuegoVentana : public ::testing::TestWithParam<glm::ivec2> {};

TEST_P(JuegoVentana, LoadingSceneHomeScreenAndCarousel) {
    RIELES_PANTALLA_VIRTUAL();
    std::string error;
    SaveManager::ResetState();
    GlobalData::ResetState();
    for (const char* f : {"save.dat", "save.dat.bak", "cloud"}) std::filesystem::remove_all(Paths::DataDir() / f);
    const glm::ivec2 size = GetParam();
    const auto out = std::filesystem::path(RIELES_BUILD_DIR) / "test-output";
    std::filesystem::create_directories(out);
    const std::string sufijo = std::to_string(size.x) + "x" + std::to_string(size.y) + ".png";
    const auto carga = out / ("game-loading-" + sufijo), home = out / ("game-home-" + sufijo),
               carrusel = out / ("game-carousel-" + sufijo);
    test::TempDir dir;
    const auto guion = dir.path() / "guion.txt";
    std::ofstream(guion) << "wait 1.2\nscreenshot " << carga.string() << "\nwait-scene MenuScene\nwait 0.5\nscreenshot "
                         << home.string() << "\nkey Right\nwait 0.6\nscreenshot " << carrusel.string() << "\nquit\n";
    app::OpcionesDeEjecucion o;
    o.modo = app::OpcionesDeEjecucion::Modo::Ventana;
    o.guion = guion.string();
    o.ancho = size.x;
    o.alto = size.y;
    o.sinVsync = true;
    ASSERT_EQ(app::CorrerJuego(o), 0);

    auto leer = [&](const std::filesystem::path& p) {
        auto t = sdl::LoadPicture(p, &error);
        EXPECT_NE(t, nullptr) << p << ": " << error;
        if (t) {
            EXPECT_EQ(t->width(), size.x);
            EXPECT_EQ(t->height(), size.y);
        }
        return t;
    };
    auto claro = [](int r, int g, int b) { return r > 150 && g > 150 && b > 150; };
    auto verde = [](int r, int g, int b) { return g > 170 && r < 140 && b < 140; };  // the accent of the focused card
    auto oscuro = [](int r, int g, int b) { return r < 40 && g < 40 && b < 50; };

    const auto tc = leer(carga), th = leer(home), tk = leer(carrusel);
    ASSERT_TRUE(tc && th && tk);
    // The first logo is fading in, in the middle of a dark screen; the corners stay dark.
    EXPECT_GT(test::ContarPixeles(*tc, {0.3f, 0.3f}, {0.7f, 0.7f}, [](int r, int g, int b) { return r + g + b > 150; }), 50);
    EXPECT_EQ(test::ContarPixeles(*tc, {0.0f, 0.85f}, {0.15f, 1.0f}, [&](int r, int g, int b) { return !oscuro(r, g, b); }), 0);
    // Home: the currency numbers at the top right, the focused card's ring in the middle, the tab labels below.
    EXPECT_GT(test::ContarPixeles(*th, {0.55f, 0.0f}, {1.0f, 0.09f}, claro), 30);
    EXPECT_GT(test::ContarPixeles(*th, {0.2f, 0.4f}, {0.8f, 0.9f}, verde), 200);
    EXPECT_GT(test::ContarPixeles(*th, {0.0f, 0.9f}, {1.0f, 1.0f}, claro), 40);
    // After a step the middle card shows another level: the picture there changed.
    const auto& a = th->pixels();
    const auto& b = tk->pixels();
    ASSERT_EQ(a.size(), b.size());
    int distintos = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) distintos += std::abs(int{a[i]} - int{b[i]}) > 40 ? 1 : 0;
    EXPECT_GT(distintos, 500);
}

INSTANTIATE_TEST_SUITE_P(Ventanas, JuegoVentana,
                         ::testing::Values(glm::ivec2{1280, 720}, glm::ivec2{1920, 1080}, glm::ivec2{3840, 2160},
                                           glm::ivec2{450, 800}),
                         [](const ::testing::TestParamInfo<glm::ivec2>& p) { return std::to_string(p.param.x) + "x" + std::to_string(p.param.y); });

}  // namespace
}  // namespace rieles
