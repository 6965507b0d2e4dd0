// A level link opened with the game: a good one becomes the user level and its song's scene is entered
// through the transition; a refused one shows one message with the reason and the player stays in the menu.
#include "app/Juego.h"
#include "level/LevelData.h"
#include "menus/popups/PopupsManager.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"
#include "engine/scene/Scene.h"
#include "sharing/LinkAnalyticsManager.h"
#include "sharing/MngFormats.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace rieles {
namespace {

struct Visto {
    std::string escena;
    std::string nivel;
    bool mensaje = false;
};

Visto Abrir(const std::string& enlace, const std::string& guion) {
    SaveManager::ResetState();
    GlobalData::ResetState();
    LinkAnalyticsManager::MarcarNivelAbierto();
    test::TempDir dir;
    const auto archivo = dir.path() / "guion.txt";
    std::ofstream(archivo) << guion;
    Visto v;
    app::OpcionesDeEjecucion o;
    o.modo = app::OpcionesDeEjecucion::Modo::Headless;
    o.guion = archivo.string();
    o.enlace = enlace;
    o.antesDeCerrar = [&v] {
        if (Scene* s = SceneManager::GetActiveScene()) v.escena = s->name();
        if (GlobalData::nivelDeUsuario) v.nivel = GlobalData::nivelDeUsuario->strName;
        if (PopupsManager* p = PopupsManager::Instance()) v.mensaje = p->PopUpOpened();
    };
    EXPECT_EQ(app::CorrerJuego(o), 0);
    return v;
}

TEST(EnlacesDelJuego, AGoodLinkPlaysItsLevelABadOneIsRefusedOnce) {
    LevelData nivel;
    nivel.strName = "Desde un enlace";
    nivel.songId = "tren_de_medianoche";
    nivel.cantRielesBase = 4;
    nivel.notasLevel.push_back(std::make_shared<Nota>(0.125f, 2.0f, 0.0f));
    nivel.RepartirNotasEnRielesYEliminarColisiones(4);
    std::string link = MngFormats::LevelDataUri(nivel);
    ASSERT_FALSE(link.empty());
    link = "rieles://level" + link.substr(link.find('?'));  // the desktop's own scheme

    const Visto bueno = Abrir(link, "wait-scene GameplayTrenDeMedianoche\nquit\n");
    EXPECT_EQ(bueno.escena, "GameplayTrenDeMedianoche");
    EXPECT_EQ(bueno.nivel, "Desde un enlace");

    const Visto malo = Abrir("rieles://level?base64=%%%not-base64", "wait-scene MenuScene\nwait 1.5\nquit\n");
    EXPECT_EQ(malo.escena, "MenuScene");
    EXPECT_TRUE(malo.nivel.empty());
    EXPECT_TRUE(malo.mensaje) << "one message says why";

    // A good link for a song that is not installed here is refused too (it used to play with the first song).
    nivel.songId = "cancion_de_fuera";
    std::string otra = MngFormats::LevelDataUri(nivel);
    ASSERT_FALSE(otra.empty());
    const Visto sinCancion = Abrir("rieles://level" + otra.substr(otra.find('?')), "wait-scene MenuScene\nwait 1.5\nquit\n");
    EXPECT_EQ(sinCancion.escena, "MenuScene");
    EXPECT_TRUE(sinCancion.nivel.empty());
    EXPECT_TRUE(sinCancion.mensaje);
}

}  // namespace
}  // namespace rieles
