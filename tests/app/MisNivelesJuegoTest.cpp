// The my-levels screen in the whole game, headless, driven by a script of taps, keys and typed text only:
// the menu, the My levels tab, New level, the author typed into its dialog, the second song, the usual rail
// count, and the song's scene opening in editing mode with the new level written to the player's folder.

#include "app/Juego.h"
#include "engine/core/Paths.h"
#include "engine/core/Settings.h"
#include "engine/scene/Scene.h"
#include "gameplay/MngGameplay.h"
#include "level/LevelData.h"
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
    // The gameplay screen wrote the new level when it loaded it: the list now holds it.
    const auto lista = NivelesDelJugador::Listar();
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].archivo, v.nivel->strFileName);
    ASSERT_FALSE(lista[0].Danado());
    EXPECT_EQ(lista[0].nivel->strAuthor, "Ana");
    MngGameplay::elegirModoDeJuego = ModoDeJuego::Jugando;
    GlobalData::nivelDeUsuario.reset();
    SaveManager::ResetState();
    GlobalData::ResetState();
}

}  // namespace
}  // namespace rieles
