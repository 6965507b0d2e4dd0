// `rieles replay FILE` on the replay the game keeps of a run on a player's own level (a file in the data
// folder's level folder, named in the replay with the fingerprint of its notes): played back headless it comes
// to the run's score and says nothing is amiss; once the level file is changed, or gone, the command refuses
// the replay with a message naming the file and what is wrong, and plays nothing.
#include "app/EscenaDeCancion.h"

#include "app/PreparacionDeNivel.h"
#include "engine/Engine.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Files.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "gameplay/EscenaGameplay.h"
#include "gameplay/replay/CarpetaDeRepeticiones.h"
#include "level/LevelData.h"
#include "progress/GlobalData.h"
#include "sharing/MngFiles.h"
#include "support/TestSupport.h"
#include "support/CancionDePrueba.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace rieles {
namespace {
namespace fs = std::filesystem;

TEST(ReplayCommand, APlayerLevelRunPlaysBackAndAChangedOrMissingLevelIsRefused) {
    const fs::path rieles = fs::path(RIELES_BUILD_DIR) / "src/app/rieles";
    if (!fs::is_regular_file(rieles)) GTEST_SKIP() << "the rieles program is not built";
    Engine engine;
    HeadlessBackend headless(engine);
    GlobalData::ResetState();

    // A player's level in the level folder, opened as the my-levels screen opens it.
    auto texto = Files::ReadFile(test::SourceDir() / "assets" / "songs" / "metronomo" / "level.json");
    ASSERT_TRUE(texto);
    auto original = LevelData::CrearOriginal(*texto, nullptr);
    ASSERT_TRUE(original);
    const std::string nombre = "nivelcustom_repeticion.json";
    original->strFileName = nombre;
    original->strName = "Replayed";
    ASSERT_TRUE(MngFiles::GuardarNivelEnDisco(nombre, original->ToJSON()));
    const fs::path archivo = MngFiles::FullPathNivel(nombre);
    std::string error;
    ASSERT_TRUE(PrepararJuegoYNivel({archivo.string(), -1, "", 0}, &error)) << error;

    // A person's run on it in the song scene, which keeps its replay in the data folder.
    auto* cancion = test::EmpezarCancion();
    ASSERT_NE(cancion, nullptr);
    EscenaGameplay& escena = *cancion->Escena();
    escena.UsarBot({.perfecto = false, .sigma = 0.03, .semilla = 5});
    ASSERT_TRUE(headless.RunUntil([&] { return escena.gameplay.ganaste; }, 60 * 60 * 10));
    headless.RunFrames(5);
    ASSERT_NE(cancion->RepeticionTerminada(), nullptr);
    EXPECT_EQ(cancion->RepeticionTerminada()->archivo, archivo.string());
    const auto guardadas = CarpetaDeRepeticiones().Corridas();
    ASSERT_FALSE(guardadas.empty());
    const fs::path repeticion = guardadas.back();
    const float puntos = escena.vidaYPuntos.puntos;
    Destroy(cancion->gameObject());
    headless.RunFrames(1);
    Camera::SetMain(nullptr);
    GlobalData::nivelDeUsuario.reset();

    auto correr = [&](int* codigo) {
        return test::Salida("'" + rieles.string() + "' replay '" + repeticion.string() + "' --json 2>&1", codigo);
    };
    int codigo = -1;
    const std::string salida = correr(&codigo);
    EXPECT_EQ(codigo, 0) << salida;
    const auto json = nlohmann::json::parse(salida, nullptr, false);
    ASSERT_TRUE(json.is_object()) << salida;
    EXPECT_TRUE(json.value("won", false)) << salida;
    EXPECT_FLOAT_EQ(json.value("score", -1.0f), puntos) << salida;

    struct Caso {
        const char* que;
        std::function<void()> hacer;
        std::string mensaje;
    };
    const Caso casos[] = {
        {"a note moved",
         [&] {
             auto cambiado = LevelData::CrearFromJSON(original->ToJSON(), nullptr, nullptr);
             ASSERT_TRUE(cambiado && !cambiado->notasLevel.empty());
             cambiado->notasLevel.front()->segundo += 0.25;
             ASSERT_TRUE(MngFiles::GuardarNivelEnDisco(nombre, cambiado->ToJSON()));
         },
         archivo.string() + ": the level is not the one the replay was made on"},
        {"the file removed", [&] { fs::remove(archivo); },
         archivo.string() + ": the level this replay was made on is not there"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        c.hacer();
        const std::string refusal = correr(&codigo);
        EXPECT_EQ(codigo, 1) << refusal;
        EXPECT_NE(refusal.find("rieles replay: " + c.mensaje), std::string::npos) << refusal;
        EXPECT_EQ(refusal.find("\"score\""), std::string::npos) << "nothing is played: " << refusal;
    }
    GlobalData::ResetState();
}

}  // namespace
}  // namespace rieles
