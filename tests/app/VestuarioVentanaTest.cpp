// The wardrobe of the whole game in a real window (Xvfb, Mesa's software OpenGL), driven by a script: the home
// screen with the character, then the wardrobe opened from its tab and each category chosen by tapping its
// tab, saved as pictures at a wide and a phone-shaped size (build/test-output/wardrobe-*.png). The pixels are
// checked where the layout puts the chosen tab, the focused garment's ring and the figure: the figure stands
// in the stage's middle, and each category frames it differently (the camera moved).

#include "app/Juego.h"
#include "engine/backend/sdl/SdlMedia.h"
#include "engine/core/Paths.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"
#include "support/Pixeles.h"
#include "support/TestSupport.h"
#include "support/Ventana.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace rieles {
namespace {

class VestuarioVentana : public ::testing::TestWithParam<glm::ivec2> {};

TEST_P(VestuarioVentana, HomeAndEachCategory) {
    RIELES_PANTALLA_VIRTUAL();
    std::string error;
    SaveManager::ResetState();
    GlobalData::ResetState();
    for (const char* f : {"save.dat", "save.dat.bak", "cloud"}) std::filesystem::remove_all(Paths::DataDir() / f);
    const glm::ivec2 size = GetParam();
    const auto out = std::filesystem::path(RIELES_BUILD_DIR) / "test-output";
    std::filesystem::create_directories(out);
    const std::string sufijo = std::to_string(size.x) + "x" + std::to_string(size.y) + ".png";
    // The menu canvas keeps a 720 × 1280 area whole: the category tabs are 165 units apart, 174 below the top.
    const float s = std::min(static_cast<float>(size.x) / 720.0f, static_cast<float>(size.y) / 1280.0f);
    const float yTabs = 174.0f * s / static_cast<float>(size.y);
    const char* nombres[] = {"top", "bottom", "feet", "face"};
    test::TempDir dir;
    const auto guion = dir.path() / "guion.txt";
    {
        std::ofstream g(guion);
        g << "wait-scene MenuScene\nwait 0.6\nscreenshot " << (out / ("wardrobe-home-" + sufijo)).string()
          << "\ntap 0.7 0.95\nwait 1.0\n";
        for (int i = 0; i < 4; ++i) {
            const float x = 0.5f + (static_cast<float>(i) - 1.5f) * 165.0f * s / static_cast<float>(size.x);
            g << "tap " << x << " " << yTabs << "\nwait 1.0\nscreenshot "
              << (out / ("wardrobe-" + std::string(nombres[i]) + "-" + sufijo)).string() << "\n";
        }
        g << "quit\n";
    }
    app::OpcionesDeEjecucion o;
    o.modo = app::OpcionesDeEjecucion::Modo::Ventana;
    o.guion = guion.string();
    o.ancho = size.x;
    o.alto = size.y;
    o.sinVsync = true;
    ASSERT_EQ(app::CorrerJuego(o), 0);

    auto leer = [&](const std::string& nombre) {
        auto t = sdl::LoadPicture(out / ("wardrobe-" + nombre + "-" + sufijo), &error);
        EXPECT_NE(t, nullptr) << nombre << ": " << error;
        return t;
    };
    auto verde = [](int r, int g, int b) { return g > 170 && r < 140 && b < 140; };  // the focused ring
    auto figura = [](int r, int g, int b) { return r + g + b > 330; };                 // skin, clothes, light
    const auto home = leer("home");
    ASSERT_TRUE(home);
    EXPECT_GT(test::ContarPixeles(*home, {0.45f, 0.15f}, {0.55f, 0.45f}, figura), 200) << "the character stands above the carousel";
    std::vector<std::shared_ptr<Texture>> fotos;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(nombres[i]);
        auto t = leer(nombres[i]);
        ASSERT_TRUE(t);
        // The chosen tab is green (its highlight), the others are not.
        const float x = 0.5f + (static_cast<float>(i) - 1.5f) * 165.0f * s / static_cast<float>(size.x);
        const float medio = 40.0f * s / static_cast<float>(size.x);
        auto pastilla = [&](int r, int g, int b) { return g > 100 && g > r + 40 && g > b + 40; };
        EXPECT_GT(test::ContarPixeles(*t, {x - medio, yTabs - 0.01f}, {x + medio, yTabs + 0.01f}, pastilla), 20);
        // The focused garment's ring at the bottom middle, and the figure in the middle of the stage.
        EXPECT_GT(test::ContarPixeles(*t, {0.3f, 0.55f}, {0.7f, 0.92f}, verde), 200);
        EXPECT_GT(test::ContarPixeles(*t, {0.44f, 0.25f}, {0.56f, 0.6f}, figura), 300);
        fotos.push_back(std::move(t));
    }
    // Each category's framing differs from the others' in the stage.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            const auto& a = fotos[static_cast<std::size_t>(i)]->pixels();
            const auto& b = fotos[static_cast<std::size_t>(j)]->pixels();
            int distintos = 0;
            const int w = size.x;
            for (int y = static_cast<int>(0.2f * static_cast<float>(size.y)); y < static_cast<int>(0.6f * static_cast<float>(size.y)); ++y)
                for (int x = static_cast<int>(0.4f * static_cast<float>(w)); x < static_cast<int>(0.6f * static_cast<float>(w)); ++x) {
                    const std::size_t k = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
                    distintos += std::abs(int{a[k]} - int{b[k]}) > 40 ? 1 : 0;
                }
            EXPECT_GT(distintos, 300) << nombres[i] << " and " << nombres[j];
        }
}

INSTANTIATE_TEST_SUITE_P(Ventanas, VestuarioVentana, ::testing::Values(glm::ivec2{1280, 720}, glm::ivec2{450, 800}),
                         [](const ::testing::TestParamInfo<glm::ivec2>& p) { return std::to_string(p.param.x) + "x" + std::to_string(p.param.y); });

}  // namespace
}  // namespace rieles
