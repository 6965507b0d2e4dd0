// A level for a song that is not installed here, with the game's own song look-up (the shipped songs): it names
// the song it asks for and does not start — `rieles autoplay FILE` / `rieles play FILE` exit 1 with the message —
// and the player's level list reads it without a song, so its row can say so. (It used to play with the first
// song of the list.)
#include "app/PreparacionDeNivel.h"

#include "engine/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "level/LevelData.h"
#include "progress/GlobalData.h"
#include "sharing/MngFiles.h"
#include "sharing/NivelesDelJugador.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace rieles {
namespace {
namespace fs = std::filesystem;

TEST(CancionNoInstalada, ALevelNamesItsMissingSongAndDoesNotStart) {
    Engine engine;
    GlobalData::ResetState();
    auto texto = Files::ReadFile(test::SourceDir() / "assets" / "songs" / "metronomo" / "level.json");
    ASSERT_TRUE(texto);
    auto nivel = LevelData::CrearOriginal(*texto, nullptr);
    ASSERT_TRUE(nivel);
    nivel->songId = "cancion_que_no_esta";
    const std::string json = nivel->ToJSON();
    test::TempDir dir;
    const fs::path archivo = dir.path() / "nivel.json";
    ASSERT_TRUE(Files::WriteFileAtomic(archivo, json, nullptr));
    const std::string mensaje = archivo.string() + ": its song \"cancion_que_no_esta\" is not installed";

    std::string why;
    EleccionDeNivel eleccion;
    eleccion.archivo = archivo.string();
    EXPECT_FALSE(PrepararJuegoYNivel(eleccion, &why));
    EXPECT_NE(why.find(mensaje), std::string::npos) << why;
    EXPECT_FALSE(GlobalData::nivelDeUsuario) << "nothing is set up to play";
    // A song chosen for it plays it.
    eleccion.cancion = "Metronomo";
    EXPECT_TRUE(PrepararJuegoYNivel(eleccion, &why)) << why;
    ASSERT_TRUE(GlobalData::nivelDeUsuario);
    EXPECT_EQ(GlobalData::nivelDeUsuario->Song()->name, "Metronomo");
    GlobalData::nivelDeUsuario.reset();

    // In the player's folder: read as a level without a song, keeping the id it asks for.
    ASSERT_TRUE(MngFiles::GuardarNivelEnDisco("nivelcustom_falta.json", json));
    const NivelesDelJugador::Entrada e = NivelesDelJugador::Leer("nivelcustom_falta.json");
    ASSERT_FALSE(e.Danado()) << e.error;
    EXPECT_EQ(e.nivel->Song(), nullptr);
    EXPECT_EQ(e.nivel->songId, "cancion_que_no_esta");
    fs::remove(MngFiles::PathArchivosCreados() / "nivelcustom_falta.json");
    LevelData::SetBuscadorDeCancion(nullptr);
    GlobalData::ResetState();

    // The command itself (when the program is built).
    const fs::path rieles = fs::path(RIELES_BUILD_DIR) / "src/app/rieles";
    if (!fs::is_regular_file(rieles)) GTEST_SKIP() << "the rieles program is not built";
    const std::string cmd = "RIELES_DATA_DIR='" + dir.path().string() + "' RIELES_CONFIG_DIR='" + dir.path().string() +
                            "' '" + rieles.string() + "' autoplay '" + archivo.string() + "' 2>&1";
    int codigo = -1;
    const std::string salida = test::Salida(cmd, &codigo);
    EXPECT_EQ(codigo, 1) << salida;
    EXPECT_NE(salida.find(mensaje), std::string::npos) << salida;
}

}  // namespace
}  // namespace rieles
