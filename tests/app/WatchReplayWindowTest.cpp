// "Watch replay" in a real window (Xvfb, Mesa's software OpenGL) at a desktop and a phone-shaped size: a
// player's own level is played by a human-like player and recorded, its win screen shows the button, the
// replay plays with its tag and the way back to the results over the display, and at its end it says that it
// matched. The pictures are saved for people to look at.
#include "app/EscenaDeCancion.h"
#include "app/MiradorDeRepeticion.h"

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlTextRasterizer.h"
#include "engine/backend/sdl/VirtualDisplay.h"
#include "engine/core/Files.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "gameplay/GameplayFixture.h"
#include "presentation/endscreens/UIPuntajeFinal.h"
#include "presentation/hud/UIGameplay.h"
#include "services/LanguageManager.h"
#include "support/CancionDePrueba.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace rieles {
namespace {

class WatchReplayWindow : public ::testing::TestWithParam<glm::ivec2> {};

TEST_P(WatchReplayWindow, PlayerLevelRunIsRecordedWatchedAndMatches) {
    std::string error;
    if (!sdl::VirtualDisplay::Shared(&error)) {
        if (error.empty()) GTEST_SKIP() << "Xvfb is not installed";
        FAIL() << error;
    }
    auto reglas = Files::ReadFile(test::SourceDir() / "assets" / "scoring.json");
    ASSERT_TRUE(reglas);
    test::MundoDeJuego mundo(reglas->c_str());
    std::vector<test::NotaDePrueba> notas;
    for (int i = 0; i < 14; ++i) notas.push_back({(i * 3) % 4, 2.2 + 0.3 * i, i % 4 == 3 ? 0.4 : 0.0});
    {  // A short song: the level ends a few seconds after its last note.
        auto corta = std::make_shared<SongData>(*mundo.song);
        std::string beats;
        for (int i = 0; i <= 14; ++i) beats += std::to_string(i * 0.5) + "\n";
        corta->PopulateSongBeats(beats);
        mundo.song = corta;
        auto lista = std::make_shared<SongList>();
        lista->canciones = {corta};
        mundo.global->songList = lista;
    }
    mundo.Usuario(notas, 4);
    GlobalData::nivelDeUsuario->strName = "My level";
    sdl::WindowOptions o;
    o.width = GetParam().x;
    o.height = GetParam().y;
    o.vsync = false;
    sdl::SdlBackend backend(mundo.engine, o);
    ASSERT_TRUE(backend.ok()) << backend.error();
    if (!sdl::SdlTextRasterizer::Install(&error)) std::printf("no font (%s): box glyphs\n", error.c_str());
    auto tabla = Files::ReadFile(test::SourceDir() / "assets" / "Languages.json");
    ASSERT_TRUE(tabla);
    std::optional<int> idioma = 0;
    LanguageManager::StartManager({[&] { return idioma; }, [&](int v) { idioma = v; }}, "en", *tabla);

    // The song scene, loaded as the transition loads it (the one before goes whole).
    std::vector<std::string> transiciones;
    auto nueva = [&] { return test::CargarCancion([&] { return backend.Step(); }, &transiciones); };
    const std::string tam = std::to_string(o.width) + "x" + std::to_string(o.height);
    auto foto = [&](const std::string& nombre) {
        const auto file = test::OutputFile(nombre + "-" + tam + ".png");
        bool saved = false;
        backend.ScreenshotNextFrame(file, [&](bool ok, const std::filesystem::path&) { saved = ok; });
        ASSERT_TRUE(backend.Step());
        EXPECT_TRUE(saved);
        std::printf("%s: %s\n", nombre.c_str(), test::Keep(file).c_str());
    };
    auto durante = [&](double segundos) {
        const double hasta = Time::RealtimeSinceStartup() + segundos;
        while (Time::RealtimeSinceStartup() < hasta) ASSERT_TRUE(backend.Step());
    };

    app::EscenaDeCancion* cancion = nueva();
    ASSERT_NE(cancion, nullptr);
    cancion->Escena()->UsarBot({.perfecto = false, .sigma = 0.03, .semilla = 9});
    const double limite = Time::RealtimeSinceStartup() + 90.0;
    while (!cancion->Escena()->gameplay.ganaste && Time::RealtimeSinceStartup() < limite) ASSERT_TRUE(backend.Step());
    ASSERT_TRUE(cancion->Escena()->gameplay.ganaste);
    durante(1.5);  // the win screen's animation
    const auto rep = cancion->RepeticionTerminada();
    ASSERT_NE(rep, nullptr) << "a run on a player's level is recorded";
    EXPECT_EQ(rep->campania, -1);
    EXPECT_TRUE(std::filesystem::exists(rep->archivo)) << rep->archivo;
    UIPuntajeFinal& win = *cancion->Hud()->popupWin;
    ASSERT_EQ(win.botonesVerRepeticion.size(), 2u);
    Button* ver = win.botonesVerRepeticion[1];  // the user level's row
    ASSERT_TRUE(ver->gameObject()->ActiveInHierarchy());
    foto("replay-results");
    const float puntos = cancion->Escena()->vidaYPuntos.puntos;

    ver->Click();
    ASSERT_EQ(transiciones.size(), 1u);
    app::EscenaDeCancion* mira = nueva();
    ASSERT_NE(mira, nullptr);
    ASSERT_NE(mira->Mirador(), nullptr);
    // The replay takes the run's frames one by one.
    const auto cuadros = static_cast<int>(rep->cuadros) + 10;
    for (int i = 0; i < cuadros && mira->Escena()->reloj.Time() < 3.0; ++i) ASSERT_TRUE(backend.Step());
    ASSERT_FALSE(mira->Mirador()->Terminada());
    EXPECT_TRUE(mira->Mirador()->BotonSalir()->gameObject()->ActiveInHierarchy());
    foto("replay-playing");
    for (int i = 0; i < cuadros && !mira->Mirador()->Terminada(); ++i) ASSERT_TRUE(backend.Step());
    EXPECT_TRUE(mira->Mirador()->Coincide()) << mira->Mirador()->Diferencia();
    EXPECT_EQ(mira->Escena()->vidaYPuntos.puntos, puntos);
    durante(1.5);
    EXPECT_TRUE(mira->Hud()->popupWin->gameObject()->ActiveInHierarchy());
    foto("replay-matched");
    Camera::SetMain(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WatchReplayWindow, ::testing::Values(glm::ivec2{1280, 720}, glm::ivec2{450, 800}),
                         [](const auto& caso) { return std::to_string(caso.param.x) + "x" + std::to_string(caso.param.y); });

}  // namespace
}  // namespace rieles
