// The my-levels screen in the whole game, headless, driven by a script of taps, keys and typed text only:
// the menu, the My levels tab, New level, the author typed into its dialog, the second song, the usual rail
// count, and the song's scene opening in editing mode with the new level written to the player's folder.

#include "app/Juego.h"
#include "engine/core/Paths.h"
#include "engine/core/Settings.h"
#include "engine/scene/Scene.h"
#include "gameplay/MngGameplay.h"
#include "level/LevelData.h"
#include "menus/misniveles/ControlNivelesUsuario.h"
#include "menus/popups/PopupsManager.h"
#include "sharing/LinkAnalyticsManager.h"
#include "sharing/MngFormats.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"
#include "sharing/MngFiles.h"
#include "sharing/NivelesDelJugador.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace rieles {
namespace {

struct Visto {
    std::string escena;
    bool editando = false;
    std::shared_ptr<LevelData> nivel;
    bool mensaje = false;
    std::vector<NivelesDelJugador::Entrada> listadoEnLaEscena;  // the player's levels while the song's scene ran
};

Visto Correr(const std::string& guion, int* codigo) {
    test::TempDir dir;
    const auto archivo = dir.path() / "guion.txt";
    std::ofstream(archivo) << guion;
    Visto v;
    app::OpcionesDeEjecucion o;
    o.modo = app::OpcionesDeEjecucion::Modo::Headless;
    o.guion = archivo.string();
    o.antesDeCerrar = [&v] {
        if (Scene* s = SceneManager::GetActiveScene()) v.escena = s->name();
        v.editando = MngGameplay::elegirModoDeJuego == ModoDeJuego::Editando;
        v.nivel = GlobalData::nivelDeUsuario;
        if (PopupsManager* p = PopupsManager::Instance()) v.mensaje = p->PopUpOpened();
    };
    o.despuesDeCadaCuadro = [&v] {
        if (v.listadoEnLaEscena.empty() && MngGameplay::Singleton()) v.listadoEnLaEscena = NivelesDelJugador::Listar();
    };
    *codigo = app::CorrerJuego(o);
    return v;
}

TEST(MisNivelesJuego, NewLevelThroughTheDialogsOpensTheEditorAndWritesTheFile) {
    SaveManager::ResetState();
    GlobalData::ResetState();
    Settings::DeleteAll();
    for (const char* f : {"save.dat", "save.dat.bak", "cloud", "Creados"}) std::filesystem::remove_all(Paths::DataDir() / f);
    int codigo = -1;
    // Taps at 1280 × 720: the My levels tab, then New level at the top of that screen.
    const Visto v = Correr(
        "wait-scene MenuScene\n"
        "tap 0.3 0.95\n"
        "wait 0.6\n"
        "tap 0.424 0.134\n"
        "wait 0.4\n"
        "key Return\n"  // the author's field
        "type Ana\n"
        "key Return\n"  // accepts the name: the songs
        "wait 0.3\n"
        "key Down\n"    // past the metronome to the second song
        "key Return\n"  // the rail counts
        "wait 0.3\n"
        "key Return\n"  // the usual count
        "wait-scene GameplayTrenDeMedianoche\n"
        "wait 0.5\n"
        "quit\n",
        &codigo);
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(v.escena, "GameplayTrenDeMedianoche");
    EXPECT_TRUE(v.editando);
    ASSERT_TRUE(v.nivel);
    EXPECT_EQ(v.nivel->strAuthor, "Ana");
    EXPECT_EQ(v.nivel->cantRielesBase, LevelData::CantidadDeRielesPorDefecto());
    EXPECT_EQ(GlobalData::AuthorName(), "Ana");
    // The gameplay screen wrote the new level when it loaded it (leaving the game unnamed removes it again).
    const auto& lista = v.listadoEnLaEscena;
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].archivo, v.nivel->strFileName);
    ASSERT_FALSE(lista[0].Danado());
    EXPECT_EQ(lista[0].nivel->strAuthor, "Ana");
    MngGameplay::elegirModoDeJuego = ModoDeJuego::Jugando;
    GlobalData::nivelDeUsuario.reset();
    SaveManager::ResetState();
    GlobalData::ResetState();
}

// "Paste link" takes the clipboard's link through the game's link path: a good one plays its level, a broken
// one shows one message and the player stays in the menu.
TEST(MisNivelesJuego, PasteLinkPlaysTheClipboardsLevel) {
    LevelData n;
    n.strName = "Del portapapeles";
    n.songId = "tren_de_medianoche";
    n.cantRielesBase = 4;
    n.notasLevel.push_back(std::make_shared<Nota>(0.125f, 2.0f, 0.0f));
    n.RepartirNotasEnRielesYEliminarColisiones(4);
    const std::string link = MngFormats::LevelDataUri(n);
    struct Caso {
        std::string portapapeles;
        std::string escena;
        bool mensaje;
    };
    const Caso casos[] = {
        {"rieles://level" + link.substr(link.find('?')) + "\n", "GameplayTrenDeMedianoche", false},
        {"https://example.org/level?base64=%%%", "MenuScene", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.portapapeles);
        SaveManager::ResetState();
        GlobalData::ResetState();
        LinkAnalyticsManager::MarcarNivelAbierto();
        ControlNivelesUsuario::leerPortapapeles = [&c] { return std::optional<std::string>(c.portapapeles); };
        int codigo = -1;
        const Visto v = Correr(
            "wait-scene MenuScene\n"
            "tap 0.3 0.95\n"
            "wait 0.6\n"
            "tap 0.576 0.134\n"  // Paste link
            "wait 2\n"
            "wait-scene " + c.escena + "\n"
            "quit\n",
            &codigo);
        ControlNivelesUsuario::leerPortapapeles = nullptr;
        EXPECT_EQ(codigo, 0);
        EXPECT_EQ(v.escena, c.escena);
        EXPECT_EQ(v.mensaje, c.mensaje);
        if (!c.mensaje) {
            ASSERT_TRUE(v.nivel);
            EXPECT_EQ(v.nivel->strName, "Del portapapeles");
            EXPECT_FALSE(v.editando);
        }
    }
    GlobalData::nivelDeUsuario.reset();
    SaveManager::ResetState();
    GlobalData::ResetState();
}

// The whole way of a level author: the menu, New level (author, song, rails), four notes placed with the rail
// keys while the song plays, named and saved with "Save and play" in the pause pop-up, won by the bot, and
// back in the menu the level is listed under its name with its notes.
TEST(MisNivelesJuego, CreatePlaceNotesSavePlayWinAndFindItListed) {
    SaveManager::ResetState();
    GlobalData::ResetState();
    Settings::DeleteAll();
    for (const char* f : {"save.dat", "save.dat.bak", "cloud", "Creados"}) std::filesystem::remove_all(Paths::DataDir() / f);
    test::TempDir dir;
    const auto archivo = dir.path() / "guion.txt";
    // Taps at 1280 × 720: the My levels tab, New level; in the pause pop-up its name field and Save and play.
    std::ofstream(archivo) << "wait-scene MenuScene\n"
                              "tap 0.3 0.95\n"
                              "wait 0.6\n"
                              "tap 0.424 0.134\n"
                              "wait 0.4\n"
                              "key Return\n"
                              "type Ana\n"
                              "key Return\n"
                              "wait 0.3\n"
                              "key Down\n"
                              "key Return\n"
                              "wait 0.3\n"
                              "key Return\n"
                              "wait-scene GameplayTrenDeMedianoche\n"
                              "wait 1\n"
                              "key Space\n"  // the song plays: the rail keys write notes
                              "wait 0.6\n"
                              "key D\n"
                              "wait 0.5\n"
                              "key F\n"
                              "wait 0.5\n"
                              "key J\n"
                              "wait 0.5\n"
                              "key K\n"
                              "wait 0.3\n"
                              "key Space\n"
                              "wait 0.3\n"
                              "key Escape\n"  // the pause pop-up
                              "wait 0.8\n"
                              "tap 0.5 0.393\n"
                              "type Mi nivel\n"
                              "key Return\n"
                              "wait 0.3\n"
                              "tap 0.5 0.554\n"  // Save and play: the bot plays it
                              "wait 2\n"
                              "wait-scene MenuScene\n"
                              "wait 1\n"
                              "quit\n";
    bool gano = false, editandoAlGanar = true;
    Subscription alGanar;
    std::vector<std::string> listados;
    app::OpcionesDeEjecucion o;
    o.modo = app::OpcionesDeEjecucion::Modo::Headless;
    o.guion = archivo.string();
    o.autoplay = true;
    o.despuesDeCadaCuadro = [&] {
        MngGameplay* g = MngGameplay::Singleton();
        if (!g || alGanar.Active()) return;  // a new scene's manager is listened to once its old one is gone
        alGanar = g->AlGanar.Subscribe([&gano, &editandoAlGanar, g] {
            gano = true;
            editandoAlGanar = g->Editando();
        });
    };
    o.antesDeCerrar = [&] {
        if (ControlNivelesUsuario* c = ControlNivelesUsuario::Instance())
            for (BotonDeNivelDeUsuario* b : c->botones) listados.push_back(b->tituloRenderer->text());
    };
    EXPECT_EQ(app::CorrerJuego(o), 0);
    alGanar.Reset();
    EXPECT_TRUE(gano) << "the bot won the saved level";
    EXPECT_FALSE(editandoAlGanar) << "it was played, not edited";
    EXPECT_EQ(listados, std::vector<std::string>{"Mi nivel"});
    const auto lista = NivelesDelJugador::Listar();
    ASSERT_EQ(lista.size(), 1u);
    ASSERT_FALSE(lista[0].Danado());
    EXPECT_EQ(lista[0].nivel->strName, "Mi nivel");
    EXPECT_EQ(lista[0].nivel->strAuthor, "Ana");
    EXPECT_EQ(lista[0].nivel->notasLevel.size(), 4u);
    MngGameplay::elegirModoDeJuego = ModoDeJuego::Jugando;
    GlobalData::nivelDeUsuario.reset();
    SaveManager::ResetState();
    GlobalData::ResetState();
}

}  // namespace
}  // namespace rieles
