// The level editor as the game builds it (the song's scene in editing mode, headless), driven through the
// engine's input: touches and keys injected into the backend reach the scene's frame as a player's do.
// The song has a beat every half second; the grid divides each beat in `division` parts.
#include "app/EscenaDeCancion.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/render/Camera.h"
#include "gameplay/GameplayFixture.h"
#include "presentation/hud/UIGameplay.h"
#include "services/Popups.h"
#include "sharing/MngFiles.h"
#include "support/CancionDePrueba.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace rieles::test {
namespace {

constexpr double kDt = 1.0 / 60.0;

class Editor {
public:
    explicit Editor(const std::vector<NotaDePrueba>& notas, int rieles = 4, int division = 1, glm::ivec2 pantalla = {720, 1280})
        : headless(mundo.engine, kDt) {
        MngGameplay::elegirModoDeJuego = ModoDeJuego::Editando;
        mundo.Usuario(notas, rieles);
        Popups::Install(&popups);
        camara.pixelWidth = pantalla.x;
        camara.pixelHeight = pantalla.y;
        Camera::SetMain(&camara);
        cancion = test::EmpezarCancion({}, &transiciones);
        escena = cancion->Escena();
        g().CambiarDivisionDeBeats(division);
        // The entrance (no transition here) starts the clock after a moment (the first frames play and stop it).
        EXPECT_TRUE(headless.RunUntil([&] { return escena->reloj.IsPlaying() && escena->reloj.Time() > 0.05; }, 600));
        headless.RunFrames(2);  // the display has laid itself out
    }
    ~Editor() {
        Popups::Install(nullptr);
        Camera::SetMain(nullptr);
        MngGameplay::elegirModoDeJuego = ModoDeJuego::Jugando;
    }

    MngGameplay& g() { return escena->gameplay; }
    UIGameplay& hud() { return *cancion->Hud(); }
    std::vector<NotaPtr>& notas() { return g().Notas(); }
    // A point of a rail's touch area, three quarters of the way to its far end (the middle of the outer rails'
    // areas lies under the editor's strip on a tall screen).
    glm::vec2 Boton(int riel) {
        const float w = g().anchoTotal;
        const float n = static_cast<float>(g().CantidadSeccionesRiel());
        const glm::vec4 local((static_cast<float>(riel) + 0.5f) * w / n - w / 2.0f, 0.0f, g().largoRielTocable * 0.75f, 1.0f);
        const glm::vec4 w4 = g().posicionTiempoCero.value_or(glm::mat4(1.0f)) * local;
        return glm::vec2(escena->camara.WorldToScreenPoint(glm::vec3(w4)));
    }

    // The clock placed at t, still playing (or still stopped).
    void IrA(double t) { g().Tiempo(t); }
    void Frames(int n) { headless.RunFrames(n); }
    // Frames until the clock reaches t (it must be playing).
    void HastaElReloj(double t) {
        ASSERT_TRUE(headless.RunUntil([&] { return escena->reloj.Time() >= t; }, 100000));
    }
    void Pulsar(int riel, int dedo = 1) {
        headless.TouchBegin(dedo, Boton(riel));
        headless.RunFrame();
    }
    void Levantar(int riel, int dedo = 1) {
        headless.TouchEnd(dedo, Boton(riel));
        headless.RunFrame();
    }
    void Tap(int riel, int dedo = 1) {
        Pulsar(riel, dedo);
        Levantar(riel, dedo);
    }
    void Tecla(KeyCode k) {
        headless.KeyPress(k);
        headless.RunFrames(2);
    }
    // Ctrl (and Shift) held around a key.
    void Atajo(KeyCode k, bool shift = false) {
        headless.KeyDown(KeyCode::LeftControl);
        if (shift) headless.KeyDown(KeyCode::LeftShift);
        headless.RunFrame();
        Tecla(k);
        if (shift) headless.KeyUp(KeyCode::LeftShift);
        headless.KeyUp(KeyCode::LeftControl);
        headless.RunFrame();
    }
    // A tap on a control of the display, at its middle.
    void Click(Component* control) {
        const auto* rt = control->gameObject()->GetComponent<RectTransform>();
        const auto* canvas = control->gameObject()->GetComponentInParent<Canvas>();
        ASSERT_TRUE(rt && canvas);
        const glm::vec2 p = rt->WorldRect().Center() * canvas->ScaleFactor();
        headless.TouchBegin(7, p);
        headless.RunFrame();
        headless.TouchEnd(7, p);
        headless.RunFrames(2);
    }
    // Where a moment of a rail is drawn, on the screen.
    glm::vec2 EnPantalla(double segundo, int riel) {
        const glm::vec3 local = g().puertas.gameRielesRenderer->PosicionEnDestino(segundo, riel);
        const glm::vec4 w = g().posicionTiempoCero.value_or(glm::mat4(1.0f)) * glm::vec4(local, 1.0f);
        return glm::vec2(escena->camara.WorldToScreenPoint(glm::vec3(w)));
    }
    // The notes as (rail, second, duration), in list order.
    std::vector<NotaDePrueba> Lista() {
        std::vector<NotaDePrueba> r;
        for (const auto& n : notas()) r.push_back({n->posicion, n->segundo, n->duracion});
        return r;
    }
    std::string Mensaje() {
        const Text* t = hud().textMensajeEditor;
        return t && t->gameObject()->ActiveInHierarchy() ? t->text() : std::string();
    }

    MundoDeJuego mundo;
    HeadlessBackend headless;
    PopupsGrabador popups;
    Camera camara;
    app::EscenaDeCancion* cancion = nullptr;
    EscenaGameplay* escena = nullptr;
    std::vector<std::string> transiciones;
};


// The same notes, to a microsecond (durations to `tolerancia`).
bool Iguales(const std::vector<NotaDePrueba>& a, const std::vector<NotaDePrueba>& b, double tolerancia = 1e-6) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].riel != b[i].riel || std::abs(a[i].segundo - b[i].segundo) > 1e-6 ||
            std::abs(a[i].duracion - b[i].duracion) > tolerancia)
            return false;
    return true;
}

std::string Texto(const std::vector<NotaDePrueba>& v) {
    std::string s;
    for (const auto& n : v) s += "(" + std::to_string(n.riel) + " " + std::to_string(n.segundo) + " " + std::to_string(n.duracion) + ") ";
    return s;
}

// A tap writes a tap note at the grid point nearest to the clock, on the rail touched, in time order.
TEST(Editor, ATapWritesANoteOnTheNearestGridPoint) {
    struct Caso {
        int division;
        double reloj;
        double esperado;
    };
    for (const Caso c : {Caso{1, 10.26, 10.5}, Caso{1, 10.24, 10.0}, Caso{2, 10.14, 10.25}, Caso{4, 10.05, 10.0}}) {
        SCOPED_TRACE(c.reloj);
        Editor ed({{2, 20.0}, {0, 1.0}}, 4, c.division);
        ed.IrA(c.reloj);
        ed.Tap(2);
        ASSERT_EQ(ed.notas().size(), 3u);
        const Nota& n = *ed.notas()[1];
        EXPECT_NEAR(n.segundo, c.esperado, 1e-9);
        EXPECT_EQ(n.posicion, 2);
        EXPECT_FLOAT_EQ(n.posicionNormalizada, 0.625f);
        EXPECT_EQ(n.duracion, 0.0);
        EXPECT_EQ(ed.g().notasPorRiel[2].size(), 2u);
        EXPECT_EQ(ed.g().notasPorRiel[2][0].get(), &n) << "the rail's list holds the same note, in order";
    }
}

// Holding the rail while the song plays: a tap note for 0.3 s, then the end follows the clock; a note reached
// on the same rail is swallowed and the note goes on growing; lifting ends it.
TEST(Editor, HoldingStretchesTheNoteAndSwallowsTheNotesItReaches) {
    Editor ed({{1, 11.0}, {2, 10.5}});
    ed.IrA(10.0 - kDt / 2);
    ed.Pulsar(1);
    ed.HastaElReloj(10.25);
    ASSERT_EQ(ed.notas().size(), 3u);
    EXPECT_EQ(ed.notas()[0]->duracion, 0.0) << "still a tap note";
    ed.HastaElReloj(10.7);
    EXPECT_NEAR(ed.notas()[0]->SegundoFinal(), ed.g().Tiempo(), 0.02);
    ed.HastaElReloj(11.4);
    EXPECT_TRUE(Iguales(ed.Lista(), std::vector<NotaDePrueba>{{1, 10.0, 11.4 - 10.0}, {2, 10.5, 0.0}}, 0.02)) << Texto(ed.Lista());
    const double fin = ed.notas()[0]->SegundoFinal();
    EXPECT_NEAR(fin, ed.g().Tiempo(), 0.02) << "the end follows the clock, not the grid";
    ed.Levantar(1);
    ed.HastaElReloj(12.0);
    EXPECT_NEAR(ed.notas()[0]->SegundoFinal(), fin, 0.02) << "lifting ends the stretch";
    EXPECT_EQ(ed.g().notasPorRiel[1].size(), 1u);
}

// A press where a long note lies under the clock takes that note (no note on top of it) and stretches it;
// sliding the finger to another rail ends the stretch.
TEST(Editor, APressOnALongNoteTakesItAndSlidingOffEndsTheStretch) {
    Editor ed({{1, 9.0, 3.0}});
    ed.IrA(10.0);
    ed.Pulsar(1);
    ed.HastaElReloj(11.0);
    ASSERT_EQ(ed.notas().size(), 1u);
    EXPECT_DOUBLE_EQ(ed.notas()[0]->SegundoFinal(), 12.0) << "the note only grows";
    ed.HastaElReloj(12.5);
    EXPECT_NEAR(ed.notas()[0]->SegundoFinal(), ed.g().Tiempo(), 0.02);
    ed.headless.TouchMove(1, ed.Boton(2));
    ed.Frames(1);
    const double fin = ed.notas()[0]->SegundoFinal();
    ed.HastaElReloj(13.2);
    EXPECT_NEAR(ed.notas()[0]->SegundoFinal(), fin, 1e-9);
    EXPECT_EQ(ed.notas().size(), 1u) << "the slide made no note on the other rail";
    ed.headless.TouchEnd(1, ed.Boton(2));
    ed.Frames(2);
    EXPECT_EQ(ed.g().notasSiendoEditadaPorRiel[1], nullptr) << "the rail is free again";
}

// At 420 notes a press on an empty spot makes no note and says why; notes can still be stretched.
TEST(Editor, TheCapStopsNewNotesButNotStretching) {
    std::vector<NotaDePrueba> llenas;
    for (int i = 0; i < 420; ++i) llenas.push_back({i % 4, 20.0 + 0.1 * i});
    llenas[0] = {0, 5.0, 1.0};
    Editor ed(llenas);
    ASSERT_EQ(ed.notas().size(), 420u);
    ed.IrA(10.0);
    ed.Tap(1);
    EXPECT_EQ(ed.notas().size(), 420u);
    EXPECT_FALSE(ed.Mensaje().empty()) << "the player is told";
    ed.IrA(5.5);
    ed.Pulsar(0);
    ed.HastaElReloj(6.6);
    ed.Levantar(0);
    EXPECT_NEAR(ed.notas()[0]->SegundoFinal(), 6.6, 0.05);
    EXPECT_EQ(ed.notas().size(), 420u);
}

// Erase mode stops the song; a tap near a note erases the nearest one on lift, a tap far from every note
// erases nothing, and a drag of any length scrolls the clock and erases nothing.
TEST(Editor, EraseModeErasesTheNearestNoteWithinTheRadiusAndADragOnlyScrolls) {
    Editor ed({{0, 5.0}, {1, 5.0}, {2, 5.5, 0.5}, {3, 9.0}});
    ed.IrA(6.0);
    ed.Click(ed.hud().botonBorrarNotas);
    ASSERT_TRUE(ed.g().BorrandoNotas());
    EXPECT_FALSE(ed.escena->reloj.IsPlaying()) << "erase mode stops the song";
    const double t = ed.g().Tiempo();

    // Nearer to rail 1's note than to rail 0's.
    const glm::vec2 a = ed.EnPantalla(5.0, 0), b = ed.EnPantalla(5.0, 1);
    const glm::vec2 cerca = a + (b - a) * 0.7f;
    ed.headless.TouchBegin(2, cerca);
    ed.Frames(1);
    EXPECT_EQ(ed.notas().size(), 4u) << "nothing is erased before the finger lifts";
    ed.headless.TouchEnd(2, cerca);
    ed.Frames(2);
    EXPECT_TRUE(Iguales(ed.Lista(), std::vector<NotaDePrueba>{{0, 5.0, 0.0}, {2, 5.5, 0.5}, {3, 9.0, 0.0}})) << Texto(ed.Lista());

    // The middle of a long note is on it.
    const glm::vec2 medio = ed.EnPantalla(5.75, 2);
    ed.headless.Tap(3, medio);
    ed.Frames(2);
    EXPECT_TRUE(Iguales(ed.Lista(), std::vector<NotaDePrueba>{{0, 5.0, 0.0}, {3, 9.0, 0.0}})) << Texto(ed.Lista());

    // Far from every note (a rail's width and more beside rail 3's zero line): nothing.
    const glm::vec2 lejos = ed.EnPantalla(t, 3) + (ed.EnPantalla(t, 3) - ed.EnPantalla(t, 2)) * 1.6f;
    ed.headless.Tap(4, lejos);
    ed.Frames(2);
    EXPECT_EQ(ed.notas().size(), 2u);

    // A drag from right on the note: the clock moves, the note stays.
    const glm::vec2 nota = ed.EnPantalla(5.0, 0);
    ed.headless.TouchBegin(5, nota);
    ed.Frames(1);
    ed.headless.TouchMove(5, nota + glm::vec2(0.0f, 30.0f));
    ed.Frames(1);
    ed.headless.TouchMove(5, nota + glm::vec2(0.0f, 60.0f));
    ed.Frames(1);
    ed.headless.TouchEnd(5, nota + glm::vec2(0.0f, 60.0f));
    ed.Frames(2);
    EXPECT_EQ(ed.notas().size(), 2u) << "a drag cancels the erase";
    EXPECT_NE(ed.g().Tiempo(), t) << "and scrolls the clock";
    EXPECT_FALSE(ed.escena->reloj.IsPlaying());

    ed.Click(ed.hud().botonBorrarNotas);
    EXPECT_FALSE(ed.g().BorrandoNotas());
    EXPECT_TRUE(ed.escena->reloj.IsPlaying()) << "leaving erase mode plays on";
}

// Clear empties the level and starts the song again; undo-all brings back the level (and its file) as it
// was when the editor opened.
TEST(Editor, ClearAndUndoAllChanges) {
    Editor ed({{0, 5.0}, {1, 6.0, 1.0}});
    const auto original = ed.Lista();
    const std::string archivo = ed.g().LevelDataRef()->strFileName;
    ASSERT_FALSE(archivo.empty());
    ASSERT_TRUE(MngFiles::ExisteNivelEnDisco(archivo));
    ed.IrA(10.0);
    ed.Tap(2);
    ed.Click(ed.hud().botonLimpiarCancion);
    EXPECT_TRUE(ed.notas().empty());
    for (const auto& riel : ed.g().notasPorRiel) EXPECT_TRUE(riel.empty());
    EXPECT_LT(ed.g().Tiempo(), 0.2) << "back to the start";
    EXPECT_TRUE(ed.escena->reloj.IsPlaying());

    ed.IrA(3.0);
    ed.Tap(3);
    // Written in between, so undo-all has a file to put back.
    ASSERT_TRUE(MngFiles::GuardarEnDisco(*ed.g().LevelDataRef()));
    ed.Click(ed.hud().botonDescartarCambios);
    EXPECT_TRUE(Iguales(ed.Lista(), original)) << Texto(ed.Lista());
    EXPECT_EQ(ed.g().notasPorRiel[1].size(), 1u);
    auto archivoLeido = LevelData::CrearFromJSON(*MngFiles::CargarNivelDeDisco(archivo));
    ASSERT_TRUE(archivoLeido);
    archivoLeido->RepartirNotasEnRielesYEliminarColisiones(4);
    std::vector<NotaDePrueba> enArchivo;
    for (const auto& n : archivoLeido->notasLevel) enArchivo.push_back({n->posicion, n->segundo, n->duracion});
    EXPECT_TRUE(Iguales(enArchivo, original)) << "the file is as it was at load: " << Texto(enArchivo);
}

// The history steps back and forward over placing, stretching and erasing, with the keys and the buttons.
TEST(Editor, HistoryUndoesAndRedoesPlaceStretchAndErase) {
    Editor ed({{3, 2.0}});
    const auto s0 = ed.Lista();
    ed.IrA(4.0 - kDt / 2);
    ed.Tap(0);  // place
    const auto s1 = ed.Lista();
    ASSERT_EQ(s1.size(), 2u);
    ed.IrA(6.0 - kDt / 2);
    ed.Pulsar(1);  // place and stretch: one step
    ed.HastaElReloj(7.0);
    ed.Levantar(1);
    const auto s2 = ed.Lista();
    ASSERT_EQ(s2.size(), 3u);
    ASSERT_GT(s2[2].duracion, 0.5);
    ed.IrA(6.5);
    ed.Tap(1);  // takes the long note under the clock: no change, no step
    EXPECT_EQ(ed.g().historial.PasosAtras(), 2u);
    ed.Tecla(KeyCode::E);  // erase mode
    ed.IrA(7.5);
    ed.headless.Tap(2, ed.EnPantalla(4.0, 0));
    ed.Frames(2);
    const auto s3 = ed.Lista();
    ASSERT_EQ(s3.size(), 2u) << Texto(s3);

    ed.Atajo(KeyCode::Z);
    EXPECT_TRUE(Iguales(ed.Lista(), s2)) << Texto(ed.Lista());
    ed.Atajo(KeyCode::Z);
    EXPECT_TRUE(Iguales(ed.Lista(), s1)) << Texto(ed.Lista());
    ed.Click(ed.hud().botonDeshacerPaso);
    EXPECT_TRUE(Iguales(ed.Lista(), s0)) << Texto(ed.Lista());
    EXPECT_FALSE(ed.g().Deshacer()) << "nothing older";
    ed.Atajo(KeyCode::Z, true);
    EXPECT_TRUE(Iguales(ed.Lista(), s1)) << Texto(ed.Lista());
    ed.Click(ed.hud().botonRehacerPaso);
    ed.Atajo(KeyCode::Y);
    EXPECT_TRUE(Iguales(ed.Lista(), s3)) << Texto(ed.Lista());
    EXPECT_FALSE(ed.g().Rehacer());
    // The rail lists follow the restored notes.
    size_t enRieles = 0;
    for (const auto& riel : ed.g().notasPorRiel) enRieles += riel.size();
    EXPECT_EQ(enRieles, s3.size());
    // A new change after an undo drops what could have been redone.
    ed.Atajo(KeyCode::Z);
    ed.Tecla(KeyCode::E);
    ed.IrA(12.0);
    ed.Tap(2);
    EXPECT_FALSE(ed.g().Rehacer());
}

// Save and back writes the level under its name and goes to the menu; the file reads back as the same
// notes. Without notes, saving is refused.
TEST(Editor, SaveAndBackWritesTheLevelThatReadsBackEqual) {
    Editor ed({});
    ed.g().SaveAndBack("Vacio");
    EXPECT_FALSE(ed.Mensaje().empty()) << "an empty level is not saved";
    EXPECT_TRUE(ed.transiciones.empty());
    ed.IrA(3.0);
    ed.Tap(0);
    ed.IrA(4.0 - kDt / 2);
    ed.Pulsar(2);
    ed.HastaElReloj(5.0);
    ed.Levantar(2);
    ed.g().SaveAndBack("Mi nivel");
    ASSERT_EQ(ed.transiciones.size(), 1u);
    const std::string archivo = ed.g().LevelDataRef()->strFileName;
    const auto texto = MngFiles::CargarNivelDeDisco(archivo);
    ASSERT_TRUE(texto);
    auto leido = LevelData::CrearFromJSON(*texto);
    ASSERT_TRUE(leido);
    EXPECT_EQ(leido->strName, "Mi nivel");
    EXPECT_TRUE(leido->nivelCreado);
    leido->RepartirNotasEnRielesYEliminarColisiones(4);
    ASSERT_EQ(leido->notasLevel.size(), ed.notas().size());
    for (size_t i = 0; i < ed.notas().size(); ++i) {
        EXPECT_EQ(leido->notasLevel[i]->segundo, ed.notas()[i]->segundo);
        EXPECT_EQ(leido->notasLevel[i]->duracion, ed.notas()[i]->duracion);
        EXPECT_EQ(leido->notasLevel[i]->posicion, ed.notas()[i]->posicion);
    }
}

// The pause pop-up's editor actions: save and play needs a name, then replays the level as saved, in play
// mode; edit reads it back for the editor.
TEST(Editor, PausePopUpSavesAndPlaysThenEditsAgain) {
    Editor ed({{0, 3.0}});
    ed.Tecla(KeyCode::Escape);
    ASSERT_TRUE(ed.hud().popUpPausa->ActiveSelf());
    EXPECT_EQ(ed.hud().textNotasPausa->text(), "1 / 420");
    ed.Click(ed.hud().botonGuardarYJugar);
    EXPECT_FALSE(ed.Mensaje().empty()) << "a name is needed";
    EXPECT_TRUE(ed.transiciones.empty());
    ed.hud().campoNombreNivel->SetText("Mi tren");
    ed.Click(ed.hud().botonGuardarYJugar);
    ASSERT_EQ(ed.transiciones.size(), 1u);
    EXPECT_EQ(ed.transiciones[0], ed.mundo.song->strSceneForSong);
    EXPECT_EQ(MngGameplay::elegirModoDeJuego, ModoDeJuego::Jugando);
    ASSERT_TRUE(GlobalData::nivelDeUsuario);
    EXPECT_EQ(GlobalData::nivelDeUsuario->strName, "Mi tren");
    EXPECT_EQ(GlobalData::nivelDeUsuario->strFileName, ed.g().LevelDataRef()->strFileName);
    EXPECT_EQ(GlobalData::nivelDeUsuario->notasLevel.size(), 1u);
    // Edit (as the pause pop-up of the level being played offers) reads the file back for the editor.
    GlobalData::nivelDeUsuario.reset();
    ed.g().EditLevel();
    EXPECT_EQ(MngGameplay::elegirModoDeJuego, ModoDeJuego::Editando);
    ASSERT_TRUE(GlobalData::nivelDeUsuario);
    EXPECT_EQ(GlobalData::nivelDeUsuario->strName, "Mi tren");
}

// The app quitting in the editor: a level with notes and a name keeps its file; an unnamed or empty one
// that was never saved as made loses it.
TEST(Editor, QuittingTheAppKeepsOnlyANamedLevelWithNotes) {
    struct Caso {
        bool notas;
        bool nombre;
        bool queda;
    };
    for (const Caso c : {Caso{true, true, true}, Caso{true, false, false}, Caso{false, true, false}}) {
        SCOPED_TRACE(std::to_string(c.notas) + std::to_string(c.nombre));
        Editor ed(c.notas ? std::vector<NotaDePrueba>{{0, 3.0}} : std::vector<NotaDePrueba>{});
        if (c.nombre) ed.g().LevelDataRef()->strName = "Nombre";
        const std::string archivo = ed.g().LevelDataRef()->strFileName;
        ASSERT_TRUE(MngFiles::ExisteNivelEnDisco(archivo));
        ed.g().AlSalirDeLaAplicacion();
        EXPECT_EQ(MngFiles::ExisteNivelEnDisco(archivo), c.queda);
        MngFiles::EliminarNivelDeDisco(archivo);
    }
}

// Leaving without saving deletes a level that never got a name, and keeps a named one's file.
TEST(Editor, LeavingWithoutSavingDeletesOnlyAnUnnamedLevel) {
    for (bool conNombre : {false, true}) {
        SCOPED_TRACE(conNombre);
        MngGameplay::elegirModoDeJuego = ModoDeJuego::Editando;
        Editor ed({{0, 3.0}});
        if (conNombre) {
            ed.g().LevelDataRef()->strName = "Con nombre";
        }
        const std::string archivo = ed.g().LevelDataRef()->strFileName;
        ASSERT_TRUE(MngFiles::ExisteNivelEnDisco(archivo));
        ed.g().DontSaveAndBack();
        EXPECT_EQ(MngFiles::ExisteNivelEnDisco(archivo), conNombre);
        EXPECT_EQ(ed.transiciones.size(), 1u);
        MngFiles::EliminarNivelDeDisco(archivo);
    }
}

// A level from an old file or a link with notes past the song's end, overlapping notes or more than the
// cap opens with those dropped and a message, and saves cleanly.
TEST(Editor, ADamagedLevelOpensWithTheExtraNotesDropped) {
    std::vector<NotaDePrueba> notas{{0, 3.0, 2.0}, {0, 4.0}, {1, 119.0, 5.0}, {2, 130.0}};
    for (int i = 0; i < 430; ++i) notas.push_back({1 + i % 3, 20.0 + 0.2 * i});
    Editor ed(notas);
    EXPECT_EQ(ed.notas().size(), 420u);
    EXPECT_FALSE(ed.Mensaje().empty());
    EXPECT_DOUBLE_EQ(ed.notas()[0]->SegundoFinal(), 5.0) << "the overlapping note merged";
    double ultimo = 0.0;
    for (const auto& n : ed.notas()) ultimo = std::max(ultimo, n->SegundoFinal());
    EXPECT_LE(ultimo, 120.0) << "nothing past the song's end";
    ed.g().SaveAndBack("Arreglado");
    auto leido = LevelData::CrearFromJSON(*MngFiles::CargarNivelDeDisco(ed.g().LevelDataRef()->strFileName));
    ASSERT_TRUE(leido);
    EXPECT_EQ(leido->notasLevel.size(), 420u);
}

// The rail keys write notes while the song plays and stretch them while held; Space plays and pauses, the
// arrows step the clock along the grid and the beats; the number keys choose the grid.
TEST(Editor, KeyboardEditing) {
    Editor ed({});
    ed.IrA(2.0 - kDt / 2);
    ed.headless.KeyDown(KeyCode::F);  // rail 1 of four
    ed.HastaElReloj(2.8);
    ed.headless.KeyUp(KeyCode::F);
    ed.Frames(1);
    ASSERT_EQ(ed.notas().size(), 1u);
    EXPECT_EQ(ed.notas()[0]->posicion, 1);
    EXPECT_NEAR(ed.notas()[0]->segundo, 2.0, 1e-9);
    EXPECT_NEAR(ed.notas()[0]->SegundoFinal(), 2.8, 0.05);

    ed.Tecla(KeyCode::Space);
    EXPECT_FALSE(ed.escena->reloj.IsPlaying());
    ed.IrA(10.1);
    ed.Tecla(KeyCode::RightArrow);
    EXPECT_NEAR(ed.g().Tiempo(), 10.5, 1e-6);
    ed.Tecla(KeyCode::Alpha4);  // quarter beats: a grid of 0.125 s
    ed.Tecla(KeyCode::RightArrow);
    EXPECT_NEAR(ed.g().Tiempo(), 10.625, 1e-6);
    ed.Tecla(KeyCode::LeftArrow);
    ed.Tecla(KeyCode::LeftArrow);
    EXPECT_NEAR(ed.g().Tiempo(), 10.375, 1e-6);
    ed.Tecla(KeyCode::UpArrow);
    EXPECT_NEAR(ed.g().Tiempo(), 10.5, 1e-6);
    ed.Tecla(KeyCode::DownArrow);
    EXPECT_NEAR(ed.g().Tiempo(), 10.0, 1e-6);
    ed.Tecla(KeyCode::Space);
    EXPECT_TRUE(ed.escena->reloj.IsPlaying());
}

// With three rails Space is a rail key in play; the editor keeps Space for playing and G presses that rail.
TEST(Editor, WithThreeRailsGStandsForTheSpaceRail) {
    Editor ed({}, 3);
    ed.IrA(4.0);
    ed.Tecla(TecladoEditor::kSustitutoDeEspacio);
    ASSERT_EQ(ed.notas().size(), 1u);
    EXPECT_EQ(ed.notas()[0]->posicion, 1);
    ed.Tecla(KeyCode::Space);
    EXPECT_FALSE(ed.escena->reloj.IsPlaying());
    EXPECT_EQ(ed.notas().size(), 1u);
}

// Test-play from the clock: the level plays from a little before that point, and T brings the editor back
// with the same notes and the clock where it was.
TEST(Editor, TestPlayFromHereAndBack) {
    Editor ed({{0, 2.0}, {1, 10.5}, {2, 11.0, 0.5}});
    ed.IrA(10.0);
    const auto antes = ed.Lista();
    ed.Tecla(KeyCode::T);
    ASSERT_TRUE(ed.g().Probando());
    EXPECT_FALSE(ed.g().Editando());
    EXPECT_NEAR(ed.g().Tiempo(), 8.0, 0.1);
    EXPECT_TRUE(ed.escena->reloj.IsPlaying());
    ed.HastaElReloj(10.5 - kDt / 2);
    ed.Tap(1);  // a hit in play
    EXPECT_TRUE(ed.notas()[1]->Tocada());
    EXPECT_FALSE(ed.notas()[0]->Tocada());
    EXPECT_EQ(ed.escena->vidaYPuntos.cuentaMiss, 0) << "the notes before the start are out of the test";
    ed.Tecla(KeyCode::T);
    EXPECT_FALSE(ed.g().Probando());
    EXPECT_TRUE(ed.g().Editando());
    EXPECT_NEAR(ed.g().Tiempo(), 10.0, 0.02) << "the clock as it was when the test began";
    EXPECT_FALSE(ed.escena->reloj.IsPlaying());
    EXPECT_TRUE(Iguales(ed.Lista(), antes)) << Texto(ed.Lista());
    EXPECT_FALSE(ed.notas()[1]->Tocada());
}

}  // namespace
}  // namespace rieles::test
