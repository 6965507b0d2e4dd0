// The my-levels screen on the headless backend: rows from the level folder (a damaged file listed as such and
// left alone), pages, delete with its confirmation, rename with the name rules, the create dialogs driven by
// the keyboard into edit mode, play, and "Paste link".

#include "menus/misniveles/ConstruirMisNiveles.h"

#include "engine/Engine.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Paths.h"
#include "engine/ui/Focus.h"
#include "gameplay/MngGameplay.h"
#include "level/LevelData.h"
#include "level/SongData.h"
#include "menus/HojaDeMenus.h"
#include "menus/popups/ConstruirPopups.h"
#include "progress/GlobalData.h"
#include "progress/SaveData.h"
#include "progress/SaveManager.h"
#include "sharing/LinkAnalyticsManager.h"
#include "sharing/MngFiles.h"
#include "sharing/MngFormats.h"
#include "support/TestSupport.h"
#include "CancionesDePrueba.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace rieles {
namespace {
namespace fs = std::filesystem;

// Each test gets its own temporary data folder, engine and song list. The screen is not built in
// SetUp: a test first writes its level files with Escribir or EscribirTexto and then calls
// Construir, so that the list is made from those files.
class MisNiveles : public ::testing::Test {
protected:
    test::TempDir dir;
    // The data folder in force before the test. Paths keeps its setting beyond the fixture, so
    // TearDown has to put it back.
    fs::path previo;
    Engine engine;
    // Takes the engine in its constructor, so it must stay declared after it; members are also
    // destroyed in reverse order.
    HeadlessBackend headless{engine};
    // Null until Construir runs, as is c below. A second Construir in the same test overwrites
    // both.
    PopupsManager* popups = nullptr;
    ControlNivelesUsuario* c = nullptr;
    // The analytics events as text, in the order they were sent. The callback that fills it
    // captures this, so TearDown stops the manager while the vector still exists.
    std::vector<std::string> eventos;

    // The data folder moves into the temporary one before anything else, so levels saved by the
    // test land there. The eight songs are named "Canción 0" to "Canción 7", and the tests reach
    // them by ids such as cancion_1.
    void SetUp() override {
        previo = Paths::DataDir();
        Paths::SetDataDir(dir.path() / "data");
        std::vector<std::string> nombres;
        for (int i = 0; i < 8; ++i) nombres.push_back("Canción " + std::to_string(i));
        test::GlobalConCanciones(dir.path(), nombres, 7);  // the last has nowhere to play
        LinkAnalyticsManager::StartManager([this](const EventoAnalitico& e) { eventos.push_back(e.ToText()); });
        headless.RunFrame();
    }
    // Undoes the static state a test may leave behind: a clipboard reader that refers to a test's
    // local variable, the edit mode chosen by the create and edit buttons, the global data and the
    // data folder.
    void TearDown() override {
        ControlNivelesUsuario::leerPortapapeles = nullptr;
        LinkAnalyticsManager::Stop();
        MngGameplay::elegirModoDeJuego = ModoDeJuego::Jugando;
        test::SinGlobal();
        Paths::SetDataDir(previo);
    }
    // Saves a well-formed level through the same LevelData and MngFiles code the program has. The
    // song and the five rails are fixed because the row checks look for them; notas = 3 gives
    // notes starting (0, 1), (0.1, 2) and (0.2, 3). A failed ASSERT here leaves this helper but
    // does not end the calling test.
    void Escribir(const std::string& archivo, const std::string& nombre, int notas = 2) {
        LevelData n;
        n.strName = nombre;
        n.strAuthor = "Ana";
        n.songId = "cancion_1";
        n.cantRielesBase = 5;
        for (int i = 0; i < notas; ++i) n.notasLevel.push_back(std::make_shared<Nota>(0.1f * i, 1.0f + i, 0.0f));
        ASSERT_TRUE(MngFiles::GuardarNivelEnDisco(archivo, n.ToJSON(true)));
    }
    // Writes the text as it is, past LevelData, so a file can hold something that is no level. The
    // folder is created first because ofstream does not make directories. The temporary stream
    // closes at the end of the statement, so the text is on disk when the helper returns.
    void EscribirTexto(const std::string& archivo, const std::string& texto) {
        fs::create_directories(MngFiles::PathArchivosCreados());
        std::ofstream(MngFiles::PathArchivosCreados() / archivo) << texto;
    }
    // The screen as the menu builds it, then the pop-ups above it.
    void Construir() {
        auto* raiz = GameObject::Create("Menu");
        menus::CanvasDeMenu(raiz, 0, {720, 1280});
        auto* pantalla = menus::Lleno(&raiz->transform(), "Pantalla");
        c = ConstruirMisNiveles(&pantalla->transform(), 128.0f, 136.0f, {720, 1280});
        popups = ConstruirPopups({.pantalla = {720, 1280}});
        headless.RunFrames(2);
    }
    // The key takes effect as frames run, so callers can check the result right after this
    // returns.
    void Tecla(KeyCode k) {
        headless.KeyPress(k);
        headless.RunFrames(2);
    }
    // An empty result stands for "no message is open", which is how the tests read it; a missing
    // pop-up and a closed one give the same answer.
    std::string Mensaje() {
        auto* m = popups->Get<PopupMessage>(PopupName::MESSAGE);
        return m && m->isOpened ? m->menuText->text() : std::string();
    }
    // Needed between two checks of Mensaje(), or the second would read the first one's text.
    void CerrarMensaje() {
        popups->CloseLastPopUp();
        headless.RunFrames(2);
    }
    // Asks for the whole chain of parents, so a widget inside a hidden row or dialog counts as
    // hidden even when its own flag is on.
    bool Visible(const Component* x) const { return x->gameObject()->ActiveInHierarchy(); }
};

TEST_F(MisNiveles, RowsFollowTheFolderDamagedOnesIncludedAndDeleteAsksFirst) {
    Escribir("nivelcustom_0.json", "Primero");
    EscribirTexto("nivelcustom_1.json", "{ roto");
    Escribir("nivelcustom_2.json", "Tercero");
    Construir();
    ASSERT_EQ(c->botones.size(), 3u);
    EXPECT_EQ(c->botones[0]->tituloRenderer->text(), "Primero");
    EXPECT_NE(c->botones[0]->subdataRenderer->text().find("Ana"), std::string::npos);
    // The file holds just the id cancion_1; the title on the row has to be looked up in the song
    // list.
    EXPECT_NE(c->botones[0]->subdataRenderer->text().find("Canción 1"), std::string::npos);
    EXPECT_NE(c->botones[0]->cantRielesRenderer->text().find("5"), std::string::npos);
    // The damaged file keeps its place between the other two instead of being skipped or moved to
    // the end.
    BotonDeNivelDeUsuario* danado = c->botones[1];
    EXPECT_TRUE(danado->Danado());
    EXPECT_TRUE(Visible(danado->danadoRenderer));
    EXPECT_NE(danado->danadoRenderer->text().find("nivelcustom_1.json"), std::string::npos);
    EXPECT_FALSE(Visible(danado->botonJugar));
    EXPECT_FALSE(Visible(danado->tituloRenderer));
    EXPECT_TRUE(Visible(danado->botonBorrar));
    EXPECT_FALSE(Visible(c->textoVacio));

    // Deleting the damaged row asks first; saying no keeps the file as it was.
    danado->botonBorrar->Click();
    auto* confirmar = popups->Get<PopupConfirm>(PopupName::CONFIRMATION);
    ASSERT_TRUE(confirmar->isOpened);
    // A damaged level has no title to show, so the question identifies it by its file name.
    EXPECT_NE(confirmar->menuText->text().find("nivelcustom_1.json"), std::string::npos);
    confirmar->OnDenegate();
    headless.RunFrames(2);
    EXPECT_EQ(MngFiles::CargarNivelDeDisco("nivelcustom_1.json"), "{ roto");
    EXPECT_EQ(c->botones.size(), 3u);

    // The same row pointer is clicked again: answering no must leave the rows in place. After the
    // yes the list has changed, so the checks below read c->botones afresh and danado is not used
    // again.
    danado->botonBorrar->Click();
    popups->Get<PopupConfirm>(PopupName::CONFIRMATION)->OnConfirmation();
    headless.RunFrames(2);
    EXPECT_FALSE(MngFiles::ExisteNivelEnDisco("nivelcustom_1.json"));
    ASSERT_EQ(c->botones.size(), 2u);
    // The third file's row moves up from index 2 to index 1.
    EXPECT_EQ(c->botones[1]->FileName(), "nivelcustom_2.json");
    EXPECT_TRUE(MngFiles::ExisteNivelEnDisco("nivelcustom_0.json"));
}

TEST_F(MisNiveles, PagesOfFourAndTheEmptyScreen) {
    Construir();
    EXPECT_TRUE(c->botones.empty());
    EXPECT_TRUE(Visible(c->textoVacio));
    EXPECT_FALSE(Visible(c->siguiente));
    // Removes the empty screen, and the frame lets that finish, before Construir makes a second
    // one and points c at it.
    Destroy(c->gameObject());
    headless.RunFrame();

    for (int i = 0; i < 6; ++i) Escribir("nivelcustom_" + std::to_string(i) + ".json", "Nivel " + std::to_string(i));
    Construir();
    // The list has a row for each of the six levels; paging shows and hides them. With four to a
    // page, rows 0 to 3 are on the first page and rows 4 and 5 on the second.
    ASSERT_EQ(c->botones.size(), 6u);
    EXPECT_EQ(c->Paginas(), 2);
    EXPECT_TRUE(Visible(c->botones[3]));
    EXPECT_FALSE(Visible(c->botones[4]));
    EXPECT_EQ(c->textoPagina->text(), "1 / 2");
    c->siguiente->Click();
    headless.RunFrame();
    EXPECT_FALSE(Visible(c->botones[0]));
    EXPECT_TRUE(Visible(c->botones[5]));
    EXPECT_EQ(c->textoPagina->text(), "2 / 2");
    // The keys turn the pages too; the focus goes to a row that shows.
    UiFocus::Set(c->botones[4]->botonJugar);
    // Turning back hides row 4, which holds the focus, so the focus has to move to the first row
    // of the page now showing.
    Tecla(KeyCode::PageUp);
    // The index counts from 0 while the label counts from 1: page 1 here is the one labelled "2 /
    // 2".
    EXPECT_EQ(c->pagina(), 0);
    EXPECT_EQ(UiFocus::Current(), c->botones[0]->botonJugar);
    Tecla(KeyCode::PageDown);
    EXPECT_EQ(c->pagina(), 1);
    // Rows on a page do not overlap.
    const UiRect a = c->botones[4]->gameObject()->GetComponent<RectTransform>()->WorldRect();
    const UiRect b = c->botones[5]->gameObject()->GetComponent<RectTransform>()->WorldRect();
    // World y grows upwards, so the lower row's top edge must lie under the upper row's bottom
    // edge.
    EXPECT_LT(b.max.y, a.min.y);
}

TEST_F(MisNiveles, RenameKeepsTheRulesAndWritesOnlyAcceptedNames) {
    Escribir("nivelcustom_0.json", "Primero");
    Escribir("nivelcustom_1.json", "Segundo");
    Construir();
    BotonDeNivelDeUsuario* fila = c->botones[0];
    // The whole file's content, compared after each refused name to show that nothing was
    // rewritten.
    const auto antes = MngFiles::CargarNivelDeDisco("nivelcustom_0.json");
    struct Caso {
        std::string escrito;
        bool aceptado;
    };
    // The accepted name must come last, since the refused cases expect the title "Primero" and an
    // unchanged file. "segundo" is refused because the other level is called "Segundo": names that
    // differ just in case count as the same.
    const Caso casos[] = {{"", false}, {"  ", false}, {"segundo", false}, {"Nuevo nombre", true}};
    for (const Caso& caso : casos) {
        fila->tituloRenderer->ActivateInputField();
        // Clears the old title so that the typed text replaces it. For the first case just "!?" is
        // typed, which the field drops, leaving an empty name.
        fila->tituloRenderer->SetText("");
        fila->tituloRenderer->Type(caso.escrito + "!?");  // the field drops what a name cannot hold
        headless.RunFrame();
        // Leaving the field is what submits the name; until then no rule is applied and no file is
        // written.
        fila->tituloRenderer->DeactivateInputField();
        headless.RunFrames(2);
        EXPECT_EQ(Mensaje().empty(), caso.aceptado) << caso.escrito;
        if (!caso.aceptado) {
            EXPECT_FALSE(Mensaje().empty()) << caso.escrito;
            EXPECT_EQ(fila->tituloRenderer->text(), "Primero") << "the old name is put back";
            EXPECT_EQ(MngFiles::CargarNivelDeDisco("nivelcustom_0.json"), antes) << "the file is not written";
            CerrarMensaje();
        }
    }
    // Read back from disk and not from the row, because the new name has to reach the file.
    auto guardado = LevelData::CrearFromJSON(MngFiles::CargarNivelDeDisco("nivelcustom_0.json").value_or(""));
    ASSERT_TRUE(guardado);
    EXPECT_EQ(guardado->strName, "Nuevo nombre");
    EXPECT_EQ(guardado->notasLevel.size(), 2u) << "the rest of the level is kept";
}

// No author name is set at the start, so creating begins with the author dialog, then goes on to
// the song and the rails. The level is built up in GlobalData::nivelDeUsuario on the way.
TEST_F(MisNiveles, CreateWithTheKeyboardThroughAuthorSongAndRailsIntoEditMode) {
    Construir();
    UiFocus::Set(c->crearNivel);
    Tecla(KeyCode::Return);
    ASSERT_TRUE(c->DialogoAbierto());
    EXPECT_TRUE(ControlNivelesUsuario::HayDialogoAbierto());
    EXPECT_TRUE(Visible(c->popUpAutor));
    EXPECT_EQ(UiFocus::Current(), c->popUpAutor->campo);

    // An empty author keeps the dialog with its error text.
    c->popUpAutor->aceptar->Click();
    headless.RunFrame();
    EXPECT_TRUE(Visible(c->popUpAutor->errorText));
    EXPECT_TRUE(Visible(c->popUpAutor));

    Tecla(KeyCode::Return);  // edit the field
    ASSERT_TRUE(c->popUpAutor->campo->isFocused());
    headless.Text("Ana María");
    headless.RunFrame();
    Tecla(KeyCode::Return);  // Return in the field accepts
    // The name is kept in GlobalData, which is why the second creation at the end of this test
    // goes straight to the songs.
    EXPECT_EQ(GlobalData::AuthorName(), "Ana María");
    ASSERT_TRUE(Visible(c->popUpCancion));
    EXPECT_FALSE(Visible(c->popUpAutor));
    // Seven songs have a scene: a page of six, then one.
    EXPECT_TRUE(Visible(c->popUpCancion->siguiente));
    c->popUpCancion->siguiente->Click();
    headless.RunFrame();
    // The dialog reuses its six buttons for each page: on the second page button 0 carries the
    // seventh song, "Canción 6", and the others are hidden. "Canción 7" is not offered, having no
    // scene.
    EXPECT_TRUE(Visible(c->popUpCancion->botones[0]));
    EXPECT_FALSE(Visible(c->popUpCancion->botones[1]));
    EXPECT_EQ(c->popUpCancion->textos[0]->text(), "Canción 6");
    // Back to the first page, so that button 2 below means cancion_2.
    c->popUpCancion->anterior->Click();
    headless.RunFrame();

    UiFocus::Set(c->popUpCancion->botones[2]);
    Tecla(KeyCode::Return);
    ASSERT_TRUE(Visible(c->popUpRieles));
    ASSERT_TRUE(GlobalData::nivelDeUsuario);
    const std::string archivo = GlobalData::nivelDeUsuario->strFileName;
    // With an empty level folder the first number is free. The name is chosen here but the file
    // does not exist yet.
    EXPECT_EQ(archivo, "nivelcustom_0.json");
    EXPECT_FALSE(MngFiles::ExisteNivelEnDisco(archivo)) << "nothing is written before the editor";

    UiFocus::Set(c->popUpRieles->botones[3]);  // 5 rails
    Tecla(KeyCode::Return);
    const auto& nivel = GlobalData::nivelDeUsuario;
    EXPECT_EQ(nivel->cantRielesBase, 5);
    EXPECT_EQ(nivel->songId, "cancion_2");
    EXPECT_EQ(nivel->strAuthor, "Ana María");
    EXPECT_TRUE(nivel->strName.empty());
    EXPECT_EQ(MngGameplay::elegirModoDeJuego, ModoDeJuego::Editando);
    EXPECT_FALSE(c->DialogoAbierto());
    ASSERT_FALSE(eventos.empty());
    // LevelID carries the song's id, not the level's file name.
    EXPECT_EQ(eventos.back(), "NivelCustomCreado LevelID=cancion_2");

    // With an author the song dialog comes first; the back key closes the dialogs and the focus comes back.
    UiFocus::Set(c->crearNivel);
    Tecla(KeyCode::Return);
    EXPECT_TRUE(Visible(c->popUpCancion));
    EXPECT_FALSE(Visible(c->popUpAutor));
    Tecla(KeyCode::Escape);
    EXPECT_FALSE(c->DialogoAbierto());
    EXPECT_EQ(UiFocus::Current(), c->crearNivel);
}

TEST_F(MisNiveles, PlayEditAndShareReadTheFileAgain) {
    Escribir("nivelcustom_0.json", "Primero", 3);
    Construir();
    BotonDeNivelDeUsuario* fila = c->botones[0];
    // Edit needs an author name.
    fila->botonEditar->Click();
    EXPECT_FALSE(Mensaje().empty());
    EXPECT_FALSE(GlobalData::nivelDeUsuario);
    CerrarMensaje();

    // Construir is not called again, so the row still holds the old data; the new name can reach
    // GlobalData only if Play loads the file anew.
    Escribir("nivelcustom_0.json", "Cambiado fuera", 4);  // the file changed since the list was made
    fila->botonJugar->Click();
    ASSERT_TRUE(GlobalData::nivelDeUsuario);
    EXPECT_EQ(GlobalData::nivelDeUsuario->strName, "Cambiado fuera");
    EXPECT_EQ(GlobalData::nivelDeUsuario->strFileName, "nivelcustom_0.json");
    EXPECT_EQ(MngGameplay::elegirModoDeJuego, ModoDeJuego::Jugando);
    EXPECT_EQ(eventos.back(), "NivelCustomJugado LevelID=cancion_1");

    // With an author set, the same click that was refused above now goes through.
    GlobalData::AuthorName("Ana");
    fila->botonEditar->Click();
    EXPECT_EQ(MngGameplay::elegirModoDeJuego, ModoDeJuego::Editando);

    fila->botonCompartir->Click();  // no share sheet here: it only logs
    EXPECT_EQ(eventos.back(), "NivelCustomCompartido LevelID=cancion_1");

    // A file that went bad since the listing is not played, and says so.
    EscribirTexto("nivelcustom_0.json", "roto");
    // Drops the level left by the earlier clicks, so that a null afterwards shows Play did not
    // load one.
    GlobalData::nivelDeUsuario.reset();
    fila->botonJugar->Click();
    EXPECT_FALSE(GlobalData::nivelDeUsuario);
    EXPECT_NE(Mensaje().find("nivelcustom_0.json"), std::string::npos);
}

// A level for a song that is not installed here: its row says which song, and Play names it instead of
// starting the level with another song.
TEST_F(MisNiveles, ALevelWhoseSongIsNotInstalledSaysWhichAndDoesNotPlay) {
    // Built by hand because Escribir always uses the installed song cancion_1.
    LevelData n;
    n.strName = "De otra casa";
    n.strAuthor = "Ana";
    n.songId = "cancion_de_fuera";
    n.notasLevel.push_back(std::make_shared<Nota>(0.0f, 1.0f, 0.0f));
    ASSERT_TRUE(MngFiles::GuardarNivelEnDisco("nivelcustom_0.json", n.ToJSON(true)));
    Construir();
    ASSERT_EQ(c->botones.size(), 1u);
    BotonDeNivelDeUsuario* fila = c->botones[0];
    // (The id is cut to the row's room; the message below has it whole.)
    const std::string linea = fila->subdataRenderer->text();
    EXPECT_TRUE(linea.starts_with("Ana <color=#FF6B7A>(cancion_de")) << linea;
    EXPECT_TRUE(linea.ends_with("\u2014 not installed)</color>")) << linea;
    // Play goes first, while no author is set. The name is given at the end of that pass, so that
    // Edit gets past its author check and is stopped by the missing song instead.
    for (Button* b : {fila->botonJugar, fila->botonEditar}) {
        b->Click();
        EXPECT_FALSE(GlobalData::nivelDeUsuario);
        EXPECT_NE(Mensaje().find("cancion_de_fuera \u2014 not installed"), std::string::npos) << Mensaje();
        CerrarMensaje();
        GlobalData::AuthorName("Ana");  // the editor asks for it first
    }
}

TEST_F(MisNiveles, PasteLinkOpensTheClipboardsLinkEvenTwice) {
    Construir();
    LevelData n;
    n.songId = "cancion_1";
    n.strName = "Pegado";
    n.notasLevel.push_back(std::make_shared<Nota>(0.5f, 2.0f, 0.0f));
    n.RepartirNotasEnRielesYEliminarColisiones(4);
    const std::string link = MngFormats::LevelDataUri(n);
    std::optional<std::string> portapapeles;
    // Captures the variable by reference, so each assignment below changes what the next click
    // reads. TearDown clears the reader because the variable ends with this test.
    ControlNivelesUsuario::leerPortapapeles = [&] { return portapapeles; };

    c->pegarEnlace->Click();
    EXPECT_FALSE(Mensaje().empty()) << "an empty clipboard says what to do";
    CerrarMensaje();

    portapapeles = "hello";
    c->pegarEnlace->Click();
    EXPECT_FALSE(Mensaje().empty());
    EXPECT_FALSE(LinkAnalyticsManager::openedNewLevel());
    CerrarMensaje();

    // The spaces and the line break around the link must be trimmed: levelOpen() is compared with
    // the bare link.
    portapapeles = "  " + link + "\n";
    c->pegarEnlace->Click();
    EXPECT_TRUE(LinkAnalyticsManager::openedNewLevel());
    EXPECT_EQ(LinkAnalyticsManager::levelOpen(), link);
    // Marks the first opening as dealt with, so that the flag checked below comes from the second
    // click and is not left over from the first.
    LinkAnalyticsManager::MarcarNivelAbierto();
    c->pegarEnlace->Click();
    EXPECT_TRUE(LinkAnalyticsManager::openedNewLevel()) << "pasting the same link again opens it again";
    LinkAnalyticsManager::MarcarNivelAbierto();
}

}  // namespace
}  // namespace rieles
