// The whole game headless, driven by injected input only (a script of keys): the logos, the menu, the
// carousel's focused level played by the bot, back to the menu with the result stored and the carousel on the
// next level; then a new start from the saved file lands on that level.

#include "app/GlobalManager.h"
#include "app/Guion.h"
#include "app/Juego.h"
#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "engine/core/Settings.h"
#include "gameplay/practica/Practica.h"
#include "menus/ControlSliderNiveles.h"
#include "menus/MainMenuManager.h"
#include "progress/CampaniaData.h"
#include "progress/GlobalData.h"
#include "progress/LevelResult.h"
#include "progress/SaveManager.h"
#include "sharing/LinkAnalyticsManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace rieles {
namespace {

std::filesystem::path Guion(const test::TempDir& dir, const std::string& texto) {
    const auto p = dir.path() / "guion.txt";
    std::ofstream(p) << texto;
    return p;
}

struct Visto {
    int indice = -1;
    int nivelEnfocado = -1;
    int pantalla = -1;
    bool completado = false;
    float estrellas = 0.0f;
};

Visto Correr(const std::filesystem::path& guion, int* codigo) {
    Visto v;
    app::OpcionesDeEjecucion o;
    o.modo = app::OpcionesDeEjecucion::Modo::Headless;
    o.guion = guion.string();
    o.autoplay = true;
    o.antesDeCerrar = [&v] {
        v.indice = GlobalData::NivelDeCampaniaActualIndex();
        if (auto* c = app::GlobalManager::Carrusel())
            if (BotonDeNivel* b = c->BotonEnfocado(); b && b->Nivel()) v.nivelEnfocado = b->Nivel()->Indice();
        if (auto* m = app::GlobalManager::Menu()) v.pantalla = m->_actualScreenIndex;
        if (NivelDeCampania* n = GlobalData::GetNivelDeCampania(0)) {
            v.completado = n->Completado();
            v.estrellas = n->Resultados().cantEstrellasFloat;
        }
    };
    *codigo = app::CorrerJuego(o);
    return v;
}

void NuevoProceso() {
    // What a new start of the program begins with: nothing in memory, the files on disk.
    SaveManager::ResetState();
    GlobalData::ResetState();
}

TEST(JuegoCompleto, ACampaignWinIsStoredAndTheNextStartIsOnTheNextLevel) {
    NuevoProceso();
    Settings::DeleteAll();
    // A machine that never played: no save, no backup, no cloud copy.
    for (const char* f : {"save.dat", "save.dat.bak", "cloud"}) std::filesystem::remove_all(Paths::DataDir() / f);
    // A practice chosen and never played by an earlier game in this process (a bot's, a test's): a new game
    // starts its levels as normal runs, so this win is stored.
    Practica::Elegida() = Practica{.activa = true, .ritmo = 0.5};
    test::TempDir dir;
    int codigo = -1;
    const Visto primera = Correr(Guion(dir,
                                       "wait-scene MenuScene\n"
                                       "key Return\n"
                                       "wait-scene GameplayTrenDeMedianoche\n"
                                       "wait-scene MenuScene\n"
                                       "wait 1\n"
                                       "quit\n"),
                                 &codigo);
    EXPECT_EQ(codigo, 0);
    EXPECT_TRUE(primera.completado);
    EXPECT_GE(primera.estrellas, 4.0f);
    EXPECT_EQ(primera.indice, 1);
    EXPECT_EQ(primera.nivelEnfocado, 1);  // the carousel stepped on by itself
    EXPECT_EQ(primera.pantalla, MainMenuManager::kPantallaHome);

    NuevoProceso();
    const Visto segunda = Correr(Guion(dir, "wait-scene MenuScene\nquit\n"), &codigo);
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(segunda.indice, 1);
    EXPECT_EQ(segunda.nivelEnfocado, 1);
    EXPECT_TRUE(segunda.completado);
}

std::vector<nlohmann::json> LeerRegistroDeEventos() {
    std::vector<nlohmann::json> eventos;
    std::ifstream in(Paths::DataDir() / "analytics.jsonl");
    for (std::string linea; std::getline(in, linea);) eventos.push_back(nlohmann::json::parse(linea, nullptr, false));
    return eventos;
}

// The event log over one whole game (boot, menu, the bot wins level 1, back in the menu): every line a JSON
// record of time, name and parameters; the level's start with its parameters, once; nothing of the player's
// account. With the switch off, a run adds nothing.
TEST(JuegoCompleto, TheEventLogHoldsTheRunsEvents) {
    NuevoProceso();
    Settings::DeleteAll();
    for (const char* f : {"save.dat", "save.dat.bak", "cloud", "analytics.jsonl"})
        std::filesystem::remove_all(Paths::DataDir() / f);
    test::TempDir dir;
    const std::string guion =
        "wait-scene MenuScene\nkey Return\nwait-scene GameplayTrenDeMedianoche\nwait-scene MenuScene\nwait 1\nquit\n";
    int codigo = -1;
    Correr(Guion(dir, guion), &codigo);
    ASSERT_EQ(codigo, 0);
    const auto eventos = LeerRegistroDeEventos();
    std::vector<std::string> nombres;
    for (const auto& e : eventos) {
        ASSERT_TRUE(e.is_object()) << "every line is one JSON record";
        ASSERT_TRUE(e.contains("time") && e["time"].is_string() && e["time"].get<std::string>().ends_with("Z")) << e;
        ASSERT_TRUE(e.contains("event") && e["event"].is_string()) << e;
        ASSERT_TRUE(e.contains("params") && e["params"].is_object()) << e;
        nombres.push_back(e["event"].get<std::string>());
        const std::string texto = e.dump();
        for (const char* secreto : {"@", "token", "Pass", "Email"}) EXPECT_EQ(texto.find(secreto), std::string::npos) << texto;
    }
    auto buscar = [&](const std::string& nombre, std::size_t desde) {
        for (std::size_t i = desde; i < eventos.size(); ++i)
            if (nombres[i] == nombre) return i;
        return eventos.size();
    };
    const std::size_t inicio = buscar("level_start", 0), zInicio = buscar("z_level_start_1", inicio);
    ASSERT_LT(zInicio, eventos.size()) << "the level's start, in order, among: " << ::testing::PrintToString(nombres);
    const auto& p0 = eventos[inicio]["params"];
    EXPECT_EQ(p0.value("NivelNum", ""), "Level_1");
    EXPECT_FALSE(p0.value("level_name", "").empty());
    EXPECT_TRUE(p0.value("DifNum", "").starts_with("Dif_"));
    EXPECT_EQ(eventos[zInicio]["params"].size(), 0u);
    EXPECT_EQ(buscar("level_start", inicio + 1), eventos.size()) << "one level played, one start";
    // The win screen reports the level's end once, after its start, with the same level and the run's result.
    const std::size_t fin = buscar("level_end", zInicio), zFin = buscar("z_level_win_1", fin);
    ASSERT_LT(zFin, eventos.size()) << "the level's end, in order, among: " << ::testing::PrintToString(nombres);
    const auto& p1 = eventos[fin]["params"];
    for (const char* clave : {"level_name", "NivelNum", "DifNum"}) EXPECT_EQ(p1.value(clave, "-"), p0.value(clave, "")) << clave;
    ASSERT_TRUE(p1.contains("Stars") && p1["Stars"].is_number_integer()) << p1;
    EXPECT_GE(p1["Stars"].get<int>(), 1) << "a win has a star";
    EXPECT_LE(p1["Stars"].get<int>(), 5);
    ASSERT_TRUE(p1.contains("Accuracy") && p1["Accuracy"].is_number()) << p1;
    EXPECT_GT(p1["Accuracy"].get<double>(), 50.0) << "a percentage: the bot hits most notes";
    EXPECT_LE(p1["Accuracy"].get<double>(), 100.0);
    ASSERT_TRUE(p1.contains("Score") && p1["Score"].is_number()) << p1;
    EXPECT_GT(p1["Score"].get<double>(), 0.0);
    EXPECT_EQ(p1["Score"].get<double>(), std::trunc(p1["Score"].get<double>())) << "whole points";
    EXPECT_EQ(eventos[zFin]["params"].size(), 0u);
    EXPECT_EQ(buscar("level_end", fin + 1), eventos.size()) << "one level won, one end";
    EXPECT_EQ(buscar("LevelLost", 0), eventos.size()) << "the bot does not lose";
    for (const std::string& n : nombres) EXPECT_FALSE(n.starts_with("z_level_lost_")) << n;

    // Switched off in the options: the next run writes nothing.
    NuevoProceso();
    Settings::SetInt(LinkAnalyticsManager::kAnalyticsLogSetting, 0);
    Correr(Guion(dir, guion), &codigo);
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(LeerRegistroDeEventos().size(), eventos.size());
    Settings::DeleteAll();
}

// Scripts are checked before the game starts: every bad line names its line.
TEST(Guion, BadLinesAreErrorsNamingTheLine) {
    struct Caso {
        const char* texto;
        const char* error;  // empty: reads
    };
    const Caso casos[] = {
        {"# a comment\n\nwait-scene MenuScene\nwait 0.5\nkey Return\nkey Left Shift\ntap 0.5 0.25\nscreenshot a b.png\nquit\n", ""},
        {"wait-scene MenuScene\njump\n", "s.txt:2: unknown action \"jump\""},
        {"key Nope\n", "s.txt:1: unknown key \"Nope\""},
        {"\nwait -1\n", "s.txt:2: wait takes a number of seconds (0 or more)"},
        {"wait 2s\n", "s.txt:1: wait takes a number of seconds (0 or more)"},
        {"tap 0.5\n", "s.txt:1: tap takes X Y, each from 0 to 1"},
        {"tap 1.5 0\n", "s.txt:1: tap takes X Y, each from 0 to 1"},
        {"wait-scene\n", "s.txt:1: wait-scene takes one scene name"},
        {"quit now\n", "s.txt:1: quit takes nothing"},
        {"type\n", "s.txt:1: type takes the text to type"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        std::vector<app::AccionDeGuion> acciones;
        std::string error;
        const bool ok = app::LeerGuion(c.texto, "s.txt", &acciones, &error);
        EXPECT_EQ(ok, std::string(c.error).empty());
        if (!ok) {
            EXPECT_EQ(error, c.error);
        }
    }
    std::vector<app::AccionDeGuion> acciones;
    std::string error;
    ASSERT_TRUE(app::LeerGuion("key left shift\ntap 0.5 0.25\nscreenshot a b.png\ntype  Ana María \n", "s", &acciones, &error));
    EXPECT_EQ(acciones[0].tecla, KeyCode::LeftShift);
    EXPECT_EQ(acciones[1].punto, glm::vec2(0.5f, 0.25f));
    EXPECT_EQ(acciones[2].texto, "a b.png");
    EXPECT_EQ(acciones[3].tipo, app::AccionDeGuion::Tipo::Escribir);
    EXPECT_EQ(acciones[3].texto, "Ana María");
}

}  // namespace
}  // namespace rieles
