// The my-levels screen inside the real menu (tab bar and currency bar included), drawn in a real window (Xvfb,
// Mesa's software OpenGL) at a desktop and a phone-shaped size: the list with a damaged row, then the song
// dialog. The frames are saved; the smallest text stays at 14 pixels or more and no two pieces of a row, of
// the header or of the dialog overlap, nor do they run under the tab bar or the currency bar.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/Engine.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "level/LevelData.h"
#include "level/SongData.h"
#include "menus/ConstruirMenu.h"
#include "menus/HojaDeMenus.h"
#include "menus/misniveles/ControlNivelesUsuario.h"
#include "menus/popups/ConstruirPopups.h"
#include "progress/CampaniaData.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"
#include "services/LanguageManager.h"
#include "sharing/MngFiles.h"
#include "wardrobe/PersonajeVosk.h"
#include "support/TestSupport.h"
#include "support/Ventana.h"
#include "CancionesDePrueba.h"

namespace rieles {
namespace {
namespace fs = std::filesystem;

class MisNivelesWindow : public ::testing::TestWithParam<glm::ivec2> {};

bool Solapan(const UiRect& a, const UiRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

UiRect Caja(const Component* c) { return c->gameObject()->GetComponent<RectTransform>()->WorldRect(); }

void SinSolapes(const std::vector<UiRect>& piezas, const char* que) {
    for (std::size_t i = 0; i < piezas.size(); ++i)
        for (std::size_t j = i + 1; j < piezas.size(); ++j) EXPECT_FALSE(Solapan(piezas[i], piezas[j])) << que << " " << i << " " << j;
}

TEST_P(MisNivelesWindow, ListAndSongDialog) {
    const glm::ivec2 size = GetParam();
    RIELES_PANTALLA_VIRTUAL();
    test::TempDir dir;
    const fs::path previo = Paths::DataDir();
    Paths::SetDataDir(dir.path() / "data");
    Engine engine;
    test::VentanaDePrueba ventana(engine, size);
    ASSERT_TRUE(ventana.ok()) << ventana.error();
    sdl::SdlBackend& backend = ventana.backend;
    auto tabla = Files::ReadFile(test::SourceDir() / "assets" / "Languages.json");
    ASSERT_TRUE(tabla);
    std::optional<int> idioma = 0;
    LanguageManager::StartManager({[&] { return idioma; }, [&](int v) { idioma = v; }}, "en", *tabla);

    GlobalData* global = test::GlobalConCanciones(dir.path(), {"Tren de Medianoche", "Ruta del Sol", "Mañana de Lluvia",
                                                              "Electric Avenue Extended Mix", "Noche", "Faro"});
    global->campania = std::make_shared<CampaniaData>();
    global->campania->nivelesDeCampania.resize(3);
    GlobalData::AuthorName("Marisol");

    const char* niveles[] = {"Mi primer nivel", "Tormenta de notas larga", "", "Rieles al amanecer"};
    for (int i = 0; i < 4; ++i) {
        const std::string archivo = "nivelcustom_" + std::to_string(i) + ".json";
        if (!*niveles[i]) {
            fs::create_directories(MngFiles::PathArchivosCreados());
            std::ofstream(MngFiles::PathArchivosCreados() / archivo) << "{ not a level";
            continue;
        }
        LevelData n;
        n.strName = niveles[i];
        n.strAuthor = i == 1 ? "Marisol de las Montañas Altas" : "Marisol";
        n.songId = i == 3 ? "cancion_de_otra_casa" : "cancion_" + std::to_string(i);  // the last: not installed here
        n.cantRielesBase = 3 + i;
        ASSERT_TRUE(MngFiles::GuardarNivelEnDisco(archivo, n.ToJSON(true)));
    }

    ConstruirBarraSuperior();
    MenuConstruido m = ConstruirMenu();
    PopupsManager* popups = ConstruirPopups();
    (void)popups;
    ASSERT_TRUE(backend.Step());
    m.menu->MoveTo(1, true);
    m.menu->ChangeActiveScreen(1);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(backend.Step());
    // The home screen's character stands only on its own screen.
    for (PersonajeVosk* v : FindObjectsOfType<PersonajeVosk>(true)) EXPECT_FALSE(v->visible);
    ControlNivelesUsuario* c = ControlNivelesUsuario::Instance();
    ASSERT_TRUE(c);
    ASSERT_EQ(c->botones.size(), 4u);

    auto shot = [&](const std::string& nombre) {
        std::printf("%s: %s\n", nombre.c_str(), ventana.Captura(nombre + "-" + test::Medida(size) + ".png").c_str());
    };
    shot("mylevels-list");
    // Spanish has the longer button labels.
    LanguageManager::ChangeLanguage();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(backend.Step());
    shot("mylevels-list-es");
    EXPECT_GE(m.canvas->ScaleFactor() * menus::kTextoMinimo, 14.0f);

    // The header, the rows and the page buttons stay clear of each other, of the tab bar and of the currency bar.
    std::vector<UiRect> pantalla{Caja(c->crearNivel), Caja(c->pegarEnlace)};
    for (BotonDeNivelDeUsuario* b : c->botones) pantalla.push_back(Caja(b));
    UiRect tabs = Caja(m.menu->_botonesSelectores.front());
    tabs.max.x = 1e6f;
    tabs.min.x = -1e6f;
    pantalla.push_back(tabs);
    if (UISuperiorManager* u = UISuperiorManager::Instance(); u && u->currencyObj && u->currencyObj->ActiveInHierarchy())
        pantalla.push_back(u->currencyObj->GetComponent<RectTransform>()->WorldRect());
    SinSolapes(pantalla, "screen");
    for (BotonDeNivelDeUsuario* b : c->botones) {
        std::vector<UiRect> fila;
        if (b->Danado()) {
            fila = {Caja(b->danadoRenderer), Caja(b->botonBorrar)};
        } else {
            fila = {Caja(b->tituloRenderer), Caja(b->cantRielesRenderer), Caja(b->subdataRenderer), Caja(b->botonJugar),
                    Caja(b->botonEditar), Caja(b->botonCompartir), Caja(b->botonArchivo), Caja(b->botonBorrar)};
            EXPECT_FALSE(b->subdataRenderer->text().empty());
            EXPECT_GE(b->tituloRenderer->textComponent->LaidPixelSize(), 14) << b->tituloRenderer->text();
            EXPECT_GE(b->subdataRenderer->LaidPixelSize(), 14) << b->subdataRenderer->text();
            for (Text* t : {b->textoJugar, b->textoEditar, b->textoCompartir, b->textoArchivo})
                EXPECT_GE(t->LaidPixelSize(), 14) << t->text();
        }
        SinSolapes(fila, b->FileName().c_str());
    }

    c->AbrirPopUpCrear();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(backend.Step());
    shot("mylevels-create-song");
    PopUpCrearCancion* d = c->popUpCancion;
    ASSERT_TRUE(d->gameObject()->ActiveInHierarchy());
    std::vector<UiRect> dialogo;
    for (Button* b : d->botones)
        if (b->gameObject()->ActiveInHierarchy()) dialogo.push_back(Caja(b));
    EXPECT_EQ(dialogo.size(), 6u);
    dialogo.push_back(Caja(d->textoPagina));
    SinSolapes(dialogo, "song dialog");

    c->DesactivarPopUps();
    test::SinGlobal();
    Paths::SetDataDir(previo);
}

INSTANTIATE_TEST_SUITE_P(Ventanas, MisNivelesWindow, ::testing::Values(glm::ivec2{1280, 720}, glm::ivec2{450, 800}));

}  // namespace
}  // namespace rieles
