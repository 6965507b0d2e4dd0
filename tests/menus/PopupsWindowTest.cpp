// The options and login pop-ups drawn in a real window (Xvfb, Mesa's software OpenGL) over a stand-in menu,
// at a desktop and a phone-shaped size: the frame is saved and its pixels checked where the layout puts the
// shade, the panel and the title.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlMedia.h"
#include "engine/backend/sdl/SdlTextRasterizer.h"
#include "engine/backend/sdl/VirtualDisplay.h"
#include "engine/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Time.h"
#include "menus/HojaDeMenus.h"
#include "menus/popups/ConstruirPopups.h"
#include "menus/popups/PopupOptions.h"
#include "progress/GlobalData.h"
#include "support/TestSupport.h"

namespace rieles {
namespace {

// The window size and the pop-up opened.
class PopupsWindow : public ::testing::TestWithParam<std::tuple<glm::ivec2, PopupName>> {};

// Bright stripes where a menu would be, so that the shade's dimming shows.
void MenuDeFondo() {
    auto* go = GameObject::Create("MenuDeFondo");
    for (int i = 0; i < 6; ++i) {
        auto* rt = menus::Lleno(&go->transform(), "Franja");
        rt->anchorMin = {static_cast<float>(i) / 6.0f, 0.0f};
        rt->anchorMax = {static_cast<float>(i + 1) / 6.0f, 1.0f};
        menus::Imagen(rt, UiShape::None, i % 2 ? Color{0.95f, 0.55f, 0.25f, 1.0f} : Color{0.30f, 0.75f, 0.95f, 1.0f});
    }
    menus::CanvasDeMenu(go, 0);
}

TEST_P(PopupsWindow, PopupOverTheMenu) {
    const auto [size, which] = GetParam();
    std::string error;
    if (!sdl::VirtualDisplay::Shared(&error)) {
        if (error.empty()) GTEST_SKIP() << "Xvfb is not installed";
        FAIL() << error;
    }
    Engine engine;
    sdl::WindowOptions o;
    o.width = size.x;
    o.height = size.y;
    o.vsync = false;
    sdl::SdlBackend backend(engine, o);
    ASSERT_TRUE(backend.ok()) << backend.error();
    const bool conFuente = sdl::SdlTextRasterizer::Install(&error);
    if (!conFuente) std::printf("no font (%s): box glyphs\n", error.c_str());
    auto tabla = Files::ReadFile(test::SourceDir() / "assets" / "Languages.json");
    ASSERT_TRUE(tabla);
    std::optional<int> idioma = 1;
    LanguageManager::StartManager({[&] { return idioma; }, [&](int v) { idioma = v; }}, "es", *tabla);
    GlobalData::AuthorName("Marisol");
    Camera& cam = backend.fallbackCamera();
    cam.pixelWidth = backend.window().DrawableSize().x;
    cam.pixelHeight = backend.window().DrawableSize().y;
    Camera::SetMain(&cam);

    MenuDeFondo();
    PopupsManager* m = ConstruirPopups();
    ASSERT_TRUE(backend.Step());
    const bool login = which == PopupName::LOGIN;
    if (login) {
        // As the player gets there: the options' log-in button.
        m->OpenPopUpOptions();
        m->Get<PopupOptions>(PopupName::OPTIONS)->Login();
        auto* l = m->Get<PopupLogin>(PopupName::LOGIN);
        l->emailField->ActivateInputField();
        l->emailField->Type("marisol@example.org");
        l->emailField->DeactivateInputField();
        l->passwordField->ActivateInputField();
        l->passwordField->Type("secreto");
    } else {
        m->OpenPopUpOptions();
    }
    // The opening lasts under a third of a second of real time.
    const double hasta = Time::RealtimeSinceStartup() + 0.5;
    while (Time::RealtimeSinceStartup() < hasta) ASSERT_TRUE(backend.Step());
    const auto file = test::OutputFile(std::string(login ? "popup-login-" : "popup-options-") + std::to_string(o.width) +
                                       "x" + std::to_string(o.height) + ".png");
    bool saved = false;
    backend.ScreenshotNextFrame(file, [&](bool ok, const std::filesystem::path&) { saved = ok; });
    ASSERT_TRUE(backend.Step());
    ASSERT_TRUE(saved);
    std::printf("pop-up: %s\n", test::Keep(file).c_str());

    auto picture = sdl::LoadPicture(file, &error);
    ASSERT_NE(picture, nullptr) << error;
    const auto& px = picture->pixels();
    auto* canvas = m->GetComponent<Canvas>();
    const float s = canvas->ScaleFactor();
    auto at = [&](glm::vec2 c) {
        const int x = std::clamp(static_cast<int>(c.x * s), 0, picture->width() - 1);
        const int y = std::clamp(picture->height() - 1 - static_cast<int>(c.y * s), 0, picture->height() - 1);
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture->width()) + static_cast<std::size_t>(x)) * 4;
        return glm::ivec3(px[i], px[i + 1], px[i + 2]);
    };
    PopupBase* abierto = m->Get(which);
    const UiRect panel = abierto->panel->WorldRect();
    // Outside the panel the stripes show dimmed by the shade.
    const glm::ivec3 fuera = at({panel.min.x * 0.5f, panel.Center().y});
    EXPECT_LT(std::max({fuera.r, fuera.g, fuera.b}), 140) << "the shade dims the menu";
    EXPECT_GT(std::max({fuera.r, fuera.g, fuera.b}), 30) << "the menu still shows through";
    const glm::ivec3 dentro = at({panel.min.x + 12.0f, panel.Center().y});
    EXPECT_LT(dentro.g, 80) << "the panel is dark violet";
    EXPECT_GT(dentro.b, dentro.g);
    int claros = 0;
    Text* title = login ? m->Get<PopupLogin>(PopupName::LOGIN)->titleText : m->Get<PopupOptions>(PopupName::OPTIONS)->titleText;
    const UiRect titulo = title->rect()->WorldRect();
    for (float y = titulo.min.y; y < titulo.max.y; y += 1.0f / s)
        for (float x = titulo.min.x; x < titulo.max.x; x += 1.0f / s) {
            const glm::ivec3 c = at({x, y});
            claros += c.r > 200 && c.g > 200 && c.b > 200;
        }
    EXPECT_GT(claros, 60) << "the title's white letters";
    Camera::SetMain(nullptr);
    TextRasterizer::SetCurrent(nullptr);
    LanguageManager::dicTranslation.clear();
}

INSTANTIATE_TEST_SUITE_P(Ventanas, PopupsWindow,
                         ::testing::Combine(::testing::Values(glm::ivec2{450, 800}, glm::ivec2{1280, 720}),
                                            ::testing::Values(PopupName::OPTIONS, PopupName::LOGIN)),
                         [](const auto& caso) {
                             const glm::ivec2 size = std::get<0>(caso.param);
                             return std::string(std::get<1>(caso.param) == PopupName::LOGIN ? "Login" : "Options") +
                                    std::to_string(size.x) + "x" + std::to_string(size.y);
                         });

}  // namespace
}  // namespace rieles
