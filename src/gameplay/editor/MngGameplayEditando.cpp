// The gameplay manager's editing mode: the song plays (or is scrubbed) and a touch on a rail writes a note on
// the grid point nearest to the clock; holding the rail while the song plays stretches it into a long note
// that swallows the notes it reaches. The erase mode stops the song: a drag scrolls the clock and a tap
// removes the note nearest to the finger. Every change is a step of the history (undo / redo).

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "gameplay/MngGameplay.h"
#include "gameplay/MngInputBasico.h"
#include "gameplay/MngVidaYPuntos.h"
#include "gameplay/TecladoRieles.h"
#include "gameplay/editor/EdicionDeNotas.h"
#include "level/BeatGrid.h"
#include "progress/GlobalData.h"
#include "services/LanguageManager.h"
#include "services/Popups.h"
#include "sharing/LinkAnalyticsManager.h"
#include "sharing/MngFiles.h"
#include "sharing/MngFormats.h"

#include <algorithm>
#include <cmath>

namespace rieles {

namespace E = EdicionDeNotas;

// One press being followed on a rail: the note it took or made, until the finger lifts or leaves the rail.
struct MngGameplay::EdicionDeRiel {
    int32_t riel = 0;
    int finger = 0;
    // An empty pointer marks the press as over; EdicionesCuadro then frees the rail.
    NotaPtr notaTocada;
    // The next note on the rail that starts later than notaTocada, swallowed once the clock
    // reaches its start; null when there is none.
    NotaPtr notaSiguienteAEsta;
    bool pasoRegistrado = false;  // the history holds the state before this press's first change
    // Both callbacks use a raw pointer to this object, so the subscriptions must not outlast it.
    Subscription up, hold;
};

// One press in erase mode: the note it would erase on lift (none when no note was near), until it lifts.
struct MngGameplay::Borrado {
    int finger = 0;
    // Chosen on the press and removed only on lift; by then it may have left the level, which
    // BorrarNota checks.
    NotaPtr notaBorrada;
    // Once set it stays set, so a finger that moves and comes to rest again still erases nothing.
    bool cancelado = false;
    Subscription up, hold;
};

// --- Preparing ---------------------------------------------------------------------------------------------

int32_t MngGameplay::SanearParaEditar(LevelData& nivel) {
    return E::Sanear(nivel, CantidadSeccionesRiel(), finDeCancion_, kMaxNotas);
}

void MngGameplay::PrepararEdicion() {
    customLevelName = levelData->strName;
    // Open presses are dropped before the per-rail vectors change size, because their callbacks
    // index those vectors by rail.
    CancelarEdiciones();
    const auto n = static_cast<size_t>(std::max(0, CantidadSeccionesRiel()));
    notasPorRiel.resize(n);
    notasSiendoEditadaPorRiel.assign(n, nullptr);
    ReconstruirNotasPorRiel();
    // The reference copy is replaced only when another file is being edited. Preparing the same
    // level again, as DownEditando may do, keeps the state that DeshacerCambiosNivel goes back to.
    if (!levelDataOriginal || levelDataOriginal->strFileName != levelData->strFileName) {
        levelDataOriginal = MngFormats::Clonar(*levelData);
        levelDataOriginal->Song(levelData->Song());
    }
    SincronizarMetronomo();
}

void MngGameplay::ReconstruirNotasPorRiel() {
    // The rail lists share the level's note objects and take over their order, so a sorted level
    // gives sorted rails. A note whose rail is out of range stays in the level only.
    for (auto& lista : notasPorRiel) lista.clear();
    if (!levelData) return;
    for (const auto& nota : levelData->notasLevel) {
        if (nota->posicion < 0 || static_cast<size_t>(nota->posicion) >= notasPorRiel.size()) continue;
        notasPorRiel[static_cast<size_t>(nota->posicion)].push_back(nota);
    }
}

void MngGameplay::NotasCambiaron() {
    if (puertas.gameRielesRenderer) puertas.gameRielesRenderer->InvalidarVisibles();
}

void MngGameplay::CancelarEdiciones() {
    // Ends each open press without touching the notes: what a press has already written stays, and
    // a pending erase is not carried out.
    for (auto& e : notasSiendoEditadaPorRiel) {
        if (!e) continue;
        e->notaTocada.reset();
        e->up.Reset();
        e->hold.Reset();
        e.reset();
    }
    for (auto& b : borrados_) {
        b->up.Reset();
        b->hold.Reset();
    }
    borrados_.clear();
}

void MngGameplay::Mensaje(const std::string& clave, const std::string& argumento) {
    std::string texto = LanguageManager::Trad(clave);
    // Only the first {0} of the translated text is replaced.
    if (const auto i = texto.find("{0}"); i != std::string::npos) texto.replace(i, 3, argumento);
    if (puertas.UIgameplay) puertas.UIgameplay->MostrarMensaje(texto);
    else Popups::Instance().OpenPopUpMessage(texto, {}, true, Popups::kTriggerGeneral);
}

void MngGameplay::RegistrarPaso() {
    // Has to run before the notes change, because the history stores the list as it is at this
    // moment.
    if (levelData) historial.Guardar(levelData->notasLevel);
}

void MngGameplay::CambiarDivisionDeBeats(int32_t division) {
    // A division of 0 or less turns the divisor off but leaves the last positive value in
    // divisionDeBeats.
    establecerDivisorDeBeats = division > 0;
    if (division > 0) divisionDeBeats = division;
    const auto song = GlobalData::CurrentSong();
    trackBeatTimes = song ? ConvertTimeListToInternalBeatMode(song->SongBeats(), DivisionDeBeats()) : std::vector<double>{};
    // The grid has just been replaced, so the old index means nothing in it and the search starts
    // at 0.
    indiceCabezalEditando = BuscarIndiceBeatActualRecursivo(trackBeatTimes, 0, Tiempo(), 1);
}

// --- Writing notes -----------------------------------------------------------------------------------------

void MngGameplay::DownEditando(float x, float y, int fingerId, double tiempoReal) {
    const int32_t riel = BotonMasCercano(x, y);
    if (riel < 0) return;
    auto& tocados = RielesTocados();
    // A rail that is already pressed ignores a second finger, and nothing further down runs for
    // it.
    if (static_cast<size_t>(riel) >= tocados.size() || tocados[static_cast<size_t>(riel)]) return;
    tocados[static_cast<size_t>(riel)] = true;
    // With a known instant the press is placed where the song was at that moment, not where it is
    // when the frame handles it; a negative tiempoReal falls back to the clock.
    const double t = tiempoReal >= 0.0 && puertas.director ? puertas.director->TiempoEnInstante(tiempoReal) : Tiempo();
    // A different rail count would make the indexing below run past the per-rail vectors, so they
    // are rebuilt first.
    if (notasPorRiel.size() != tocados.size()) PrepararEdicion();
    if (ElTiempoEstaDentroDelRango(t) && !notasSiendoEditadaPorRiel[static_cast<size_t>(riel)]) {
        // The edit: take the note under the clock, or make one on the nearest grid point.
        auto e = std::make_shared<EdicionDeRiel>();
        e->riel = riel;
        e->finger = fingerId;
        auto& lista = notasPorRiel[static_cast<size_t>(riel)];
        // A press on an existing note takes it for stretching instead of writing a second one over
        // it.
        e->notaTocada = E::NotaBajoElReloj(lista, t);
        if (!e->notaTocada) {
            // The cap applies only to new notes; an existing one can still be taken and stretched
            // when the level is full.
            if (levelData->notasLevel.size() >= kMaxNotas) {
                Mensaje("editor_max_notes", std::to_string(kMaxNotas));
            } else {
                // The search starts at the editing head and goes forward or back depending on
                // which side of the last recorded time the press falls.
                const int32_t indice = BuscarIndiceBeatActualRecursivo(trackBeatTimes, indiceCabezalEditando, t,
                                                                       t >= ultimoTiempoRegistrado ? 1 : -1);
                RegistrarPaso();
                e->pasoRegistrado = true;
                auto nota = std::make_shared<Nota>();
                nota->posicion = riel;
                nota->indiceDeBeat = indice;
                nota->segundo = trackBeatTimes[static_cast<size_t>(indice)];
                // The normalized position is the middle of the lane: rail 1 of 4 gives 1.5 / 4 =
                // 0.375.
                nota->posicionNormalizada =
                    (static_cast<float>(riel) + 0.5f) / static_cast<float>(CantidadSeccionesRiel());
                // Both lists receive the same object, so stretching it later through one is seen
                // through the other.
                E::Insertar(levelData->notasLevel, nota);
                E::Insertar(lista, nota);
                e->notaTocada = std::move(nota);
                NotasCambiaron();
            }
        }
        if (e->notaTocada) {
            e->notaSiguienteAEsta = E::SiguienteNota(lista, e->notaTocada->segundo);
            notasSiendoEditadaPorRiel[static_cast<size_t>(riel)] = e;
            // The rail's slot in notasSiendoEditadaPorRiel owns the edit; its callbacks only
            // borrow it.
            EdicionDeRiel* p = e.get();
            // Ending a press empties it but leaves it in its slot until EdicionesCuadro, so the
            // object is not destroyed while one of its own callbacks runs.
            const auto terminar = [p] {
                p->notaTocada.reset();
                p->up.Reset();
                p->hold.Reset();
            };
            e->up = MngInputBasico::alUp.Subscribe([p, terminar](const Touch& toque) {
                if (toque.fingerId == p->finger) terminar();
            });
            e->hold = MngInputBasico::alHold.Subscribe([this, p, terminar](const Touch& toque) {
                // The note can be gone while the finger is still down, since BorrarNota releases
                // it from an open edit.
                if (toque.fingerId != p->finger || !p->notaTocada) return;
                // Sliding off the rail ends the edit for good; coming back with the same finger
                // does not resume it.
                if (BotonMasCercano(toque.position.x, toque.position.y) != p->riel) return terminar();
                const double ahora = toque.time >= 0.0 && puertas.director ? puertas.director->TiempoEnInstante(toque.time)
                                                                           : Tiempo();
                Nota& nota = *p->notaTocada;
                // A tap note until the rail has been held this long while the clock moved.
                if (ahora - nota.segundo < duracionMinimaNotaLarga) return;
                // Stores at most one step per press, just before its first change. Writing a note
                // and stretching it are therefore undone together, and a press that only takes a
                // note adds no step.
                const auto paso = [this, p] {
                    if (p->pasoRegistrado) return;
                    p->pasoRegistrado = true;
                    RegistrarPaso();
                };
                auto& delRiel = notasPorRiel[static_cast<size_t>(p->riel)];
                bool cambio = false;
                // Several notes can be reached between two hold events, hence a loop. With this
                // note at 1.0, others at 1.5 and 1.8 and the clock at 2.0, both are swallowed in
                // one call.
                while (p->notaSiguienteAEsta && p->notaSiguienteAEsta->segundo <= ahora) {
                    paso();
                    // A copy of the pointer keeps the swallowed note alive while it is removed
                    // from both lists and notaSiguienteAEsta moves on.
                    const NotaPtr siguiente = p->notaSiguienteAEsta;
                    nota.FusionarCon(*siguiente, true);
                    E::Quitar(delRiel, siguiente.get());
                    E::Quitar(levelData->notasLevel, siguiente.get());
                    // The swallowed note has left the rail's list, so searching again from this
                    // note's start finds the one after it.
                    p->notaSiguienteAEsta = E::SiguienteNota(delRiel, nota.segundo);
                    cambio = true;
                }
                // The end follows the clock exactly (it is not snapped) and only grows; the song's end stops it.
                const double fin = std::min(std::max(ahora, nota.SegundoFinal()), std::max(finDeCancion_, nota.segundo));
                // For a note from 1.0 to 2.0 with the clock at 3.2 and the song ending at 3.0,
                // `fin` is 3.0 and the note grows. If the note already ends there or later,
                // nothing changes and no step is stored.
                if (fin > nota.SegundoFinal()) {
                    paso();
                    nota.SegundoFinal(fin);
                    cambio = true;
                }
                if (cambio) NotasCambiaron();
            });
        }
        // A press that made nothing leaves the rail free at once.
    }
    // Also reached by presses that wrote nothing, such as one outside the time range or over the
    // cap, so listeners still hear of the touch.
    AlTocarRiel.Invoke(riel);
    EventoDeSoltarRiel(riel, fingerId);
}

void MngGameplay::EdicionesCuadro() {
    // The frame after a finger lifts or leaves its rail, the rail is free for a new edit; a press that only
    // took a note leaves no step in the history.
    for (auto& e : notasSiendoEditadaPorRiel) {
        // An edit whose note is still set is in progress and keeps its rail.
        if (!e || e->notaTocada) continue;
        e->up.Reset();
        e->hold.Reset();
        e.reset();
    }
    // A finished erase press ends its own subscriptions in its callback; the object itself is only
    // dropped here, outside that callback.
    std::erase_if(borrados_, [](const std::shared_ptr<Borrado>& b) { return !b->up.Active(); });
}

// --- Erasing -----------------------------------------------------------------------------------------------

void MngGameplay::BorrandoNotas(bool v) {
    // Asking for the mode already in force does nothing, so it neither pauses nor restarts the
    // song.
    if (!Editando() || v == borrandoNotas_) return;
    borrandoNotas_ = v;
    // Presses begun in one mode do not carry over into the other: a finger still down will not
    // erase or stretch when it lifts or moves.
    CancelarEdiciones();
    if (!puertas.director) return;
    if (v) puertas.director->Pause();
    else puertas.director->Play();
}

bool MngGameplay::EsDedoDeScroll(int fingerId) const {
    return std::any_of(borrados_.begin(), borrados_.end(),
                       [&](const std::shared_ptr<Borrado>& b) { return b->finger == fingerId && b->up.Active(); });
}

// The note is picked on the press and erased on lift. Rail keys have ids from -1000 downwards
// (rail 2 is -1002), which is why they are recognized with <=.
void MngGameplay::DownBorrandoNota(float x, float y, int fingerId) {
    // Rail keys write; in erase mode they do nothing.
    if (fingerId <= TecladoRieles::DedoDeRiel(0)) return;
    auto b = std::make_shared<Borrado>();
    b->finger = fingerId;
    const std::optional<glm::vec3> punto = PuntoEnDestino(x, y);
    IRielesRenderer* r = puertas.gameRielesRenderer;
    int32_t menor = 0, mayor = -1;
    auto& notas = levelData->notasLevel;
    if (punto && r && !notas.empty() && r->IndicesVisibles(menor, mayor)) {
        // The renderer's indices are cut to the list's bounds before they are used on it.
        menor = std::max(menor, 0);
        mayor = std::min(mayor, static_cast<int32_t>(notas.size()) - 1);
        int32_t elegida = -1;
        // The radius is squared to compare with squared distances: a scale of 1.5 and a note
        // radius of 2 give 9.
        float mejor = std::pow(escalaRadioBorrarNotas * r->RadioNotas(), 2.0f);
        for (int32_t i = menor; i <= mayor; ++i) {
            const Nota& n = *notas[static_cast<size_t>(i)];
            // The distance is to the box from head to end, so a tap anywhere along a long note
            // counts as on it.
            const float d = E::DistanciaCuadrada(*punto, r->PosicionEnDestino(n.segundo, n.posicion),
                                                 r->PosicionEnDestino(n.SegundoFinal(), n.posicion));
            // The strict comparison excludes a note exactly at the radius and, on a tie, keeps the
            // earlier one.
            if (d < mejor) {
                mejor = d;
                elegida = i;
            }
        }
        if (elegida >= 0) b->notaBorrada = notas[static_cast<size_t>(elegida)];
    }
    Borrado* p = b.get();
    b->up = MngInputBasico::alUp.Subscribe([this, p](const Touch& t) {
        if (t.fingerId != p->finger) return;
        // The note is copied out before the subscriptions end, and the erase comes last.
        const NotaPtr nota = p->cancelado ? nullptr : p->notaBorrada;
        p->up.Reset();
        p->hold.Reset();
        if (nota) BorrarNota(nota);
    });
    // Any movement makes the press a scroll: it erases nothing.
    b->hold = MngInputBasico::alHold.Subscribe([p](const Touch& t) {
        if (t.fingerId == p->finger && glm::length(t.deltaPosition) > 0.0f) p->cancelado = true;
    });
    // Stored even when no note was near, because EsDedoDeScroll looks for the finger here.
    borrados_.push_back(std::move(b));
}

void MngGameplay::BorrarNota(const NotaPtr& notaRef) {
    if (!notaRef || !levelData) return;
    const NotaPtr nota = notaRef;  // kept alive while its listeners hear of it
    // The note may have gone since the press, for example by another finger; such a call leaves no
    // step in the history.
    const bool enNivel = std::any_of(levelData->notasLevel.begin(), levelData->notasLevel.end(),
                                     [&](const NotaPtr& n) { return n == nota; });
    if (!enNivel) return;
    RegistrarPaso();
    if (nota->posicion >= 0 && static_cast<size_t>(nota->posicion) < notasPorRiel.size())
        E::Quitar(notasPorRiel[static_cast<size_t>(nota->posicion)], nota.get());
    E::Quitar(levelData->notasLevel, nota.get());
    // An edit holding the erased note lets it go.
    for (auto& e : notasSiendoEditadaPorRiel) {
        if (!e) continue;
        // Emptying the touched note ends that edit, and EdicionesCuadro frees its rail.
        if (e->notaTocada == nota) e->notaTocada.reset();
        // An edit waiting to swallow the erased note is given the following one; otherwise its
        // hold would merge a note that is no longer in the level.
        if (e->notaSiguienteAEsta == nota && e->notaTocada)
            e->notaSiguienteAEsta = E::SiguienteNota(notasPorRiel[static_cast<size_t>(e->riel)], e->notaTocada->segundo);
    }
    AlPerderNota.Invoke(nota.get());
    NotasCambiaron();
    Tiempo(Tiempo());
}

// --- Level operations --------------------------------------------------------------------------------------

void MngGameplay::LimpiarNivel() {
    if (!Editando() || !levelData) return;
    // Clearing an already empty level adds no step to the history.
    if (!levelData->notasLevel.empty()) RegistrarPaso();
    CancelarEdiciones();
    levelData->notasLevel.clear();
    for (auto& lista : notasPorRiel) lista.clear();
    NotasCambiaron();
    Tiempo(0.0);
    Play();
}

void MngGameplay::DeshacerCambiosNivel() {
    if (!Editando() || !levelData) return;
    RegistrarPaso();
    CancelarEdiciones();
    if (guardarNivelDeUsuario && levelDataOriginal && GlobalData::nivelDeUsuario) {
        // The level's file goes back to its state when the editor opened.
        auto copia = MngFormats::Clonar(*levelDataOriginal);
        std::string error;
        // A failed write is only logged, and the reload below goes ahead regardless.
        if (!MngFiles::GuardarEnDisco(*copia, &error)) Log::Error("The level could not be saved: {}", error);
    }
    CargarLevelData(false);
    NotasCambiaron();
    Tiempo(0.0);
    Play();
}

bool MngGameplay::PasoDeHistorial(bool adelante) {
    EstadoDeNotas estado;
    if (!Editando() || !levelData) return false;
    const bool hay = adelante ? historial.Rehacer(levelData->notasLevel, estado) : historial.Deshacer(levelData->notasLevel, estado);
    // With no step in that direction nothing has been touched, and open presses go on.
    if (!hay) return false;
    // Open presses point at the current note objects, which Restaurar replaces with new ones; the
    // rail lists have to be rebuilt for the same reason.
    CancelarEdiciones();
    HistorialDeEdicion::Restaurar(estado, levelData->notasLevel);
    ReconstruirNotasPorRiel();
    NotasCambiaron();
    Tiempo(Tiempo());
    return true;
}

bool MngGameplay::Deshacer() { return PasoDeHistorial(false); }
bool MngGameplay::Rehacer() { return PasoDeHistorial(true); }

void MngGameplay::CompartirNivel() {
    if (!levelData) return;
    // The collision pass works on a copy, so sharing does not alter the notes being edited.
    auto copia = MngFormats::Clonar(*levelData);
    copia->RepartirNotasEnRielesYEliminarColisiones(-1);
    LinkAnalyticsManager::CompartirDynamicLinkDeNivel(*copia);
    if (puertas.analytics)
        puertas.analytics->AddEventWithParameters(LinkAnalyticsManager::COMPARTIR_NIVELCUSTOM,
                                                  {{"LevelID", levelData->songId}});
}

namespace {

// The level as written to its file, read back: what the game plays or edits next.
std::shared_ptr<LevelData> LeerDelArchivo(const std::string& archivo) {
    std::string error;
    const auto texto = MngFiles::CargarNivelDeDisco(archivo, &error);
    // One error text serves both steps, so the log tells whether reading or parsing failed.
    std::shared_ptr<LevelData> nivel = texto ? LevelData::CrearFromJSON(*texto, nullptr, &error) : nullptr;
    if (!nivel) {
        Log::Error("The level \"{}\" could not be read back: {}", archivo, error);
        return nullptr;
    }
    // SaveAndPlay and EditLevel find the file through the level's own strFileName, so it is set on
    // what was read back.
    nivel->strFileName = archivo;
    return nivel;
}

}  // namespace

bool MngGameplay::GuardarConNombre(const std::string& nombre) {
    if (!Editando() || !levelData) return false;
    if (levelData->notasLevel.empty()) {
        Mensaje("editor_empty");
        return false;
    }
    // The name and the flag are set before the write so that they are part of what is saved;
    // customLevelName follows only once it succeeds.
    levelData->strName = nombre;
    levelData->nivelCreado = true;
    std::string error;
    if (!MngFiles::GuardarEnDisco(*levelData, &error)) {
        Log::Error("The level could not be saved: {}", error);
        Mensaje("editor_save_failed", error);
        return false;
    }
    customLevelName = nombre;
    return true;
}

void MngGameplay::SaveAndBack(const std::string& nombre) {
    // After a failed save the player stays in the editor with the message GuardarConNombre showed.
    if (GuardarConNombre(nombre) && puertas.UIgameplay) puertas.UIgameplay->NavegarAtras();
}

void MngGameplay::DontSaveAndBack() {
    // A level left without a name loses its file; one that has a name keeps the file as last
    // written.
    if (levelData && levelData->strName.empty() && !levelData->strFileName.empty())
        MngFiles::EliminarNivelDeDisco(levelData->strFileName);
    if (puertas.UIgameplay) puertas.UIgameplay->NavegarAtras();
}

void MngGameplay::SaveAndPlay(const std::string& nombre) {
    if (!GuardarConNombre(nombre)) return;
    // The game gets the level as read back from its file, and the mode changes only after that
    // reading has worked.
    auto nivel = LeerDelArchivo(levelData->strFileName);
    if (!nivel) return Mensaje("editor_save_failed", levelData->strFileName);
    elegirModoDeJuego = ModoDeJuego::Jugando;
    GlobalData::nivelDeUsuario = std::move(nivel);
    if (puertas.UIgameplay) puertas.UIgameplay->Replay();
}

void MngGameplay::EditLevel() {
    if (!levelData || levelData->strFileName.empty()) return;
    auto nivel = LeerDelArchivo(levelData->strFileName);
    if (!nivel) return;
    elegirModoDeJuego = ModoDeJuego::Editando;
    GlobalData::nivelDeUsuario = std::move(nivel);
    if (puertas.UIgameplay) puertas.UIgameplay->Replay();
}

void MngGameplay::AlSalirDeLaAplicacion() {
    if (!Editando() || !levelData || levelData->strFileName.empty()) return;
    // A level with both notes and a name is kept. One lacking either is deleted unless nivelCreado
    // is set, as GuardarConNombre does.
    if (!levelData->notasLevel.empty() && !levelData->strName.empty()) return;
    if (!levelData->nivelCreado) MngFiles::EliminarNivelDeDisco(levelData->strFileName);
}

// --- Transport ---------------------------------------------------------------------------------------------

void MngGameplay::AlternarReproduccion() {
    if (!Editando() || !puertas.director) return;
    // Leaving erase mode already starts the song, so there is nothing more to toggle.
    if (borrandoNotas_) return BorrandoNotas(false);
    if (puertas.director->IsPlaying()) puertas.director->Pause();
    else Play();
}

void MngGameplay::SaltarEnGrilla(int pasos) {
    // PuntoVecino clamps to the grid, so a jump past either end stops at the first or last point.
    if (Editando()) Tiempo(E::PuntoVecino(trackBeatTimes, Tiempo(), pasos));
}

void MngGameplay::SaltarDeBeat(int pasos) {
    if (Editando()) Tiempo(E::PuntoVecino(beatsDeCancion_, Tiempo(), pasos));
}

// --- Test-play ---------------------------------------------------------------------------------------------

void MngGameplay::ProbarDesdeAqui() {
    if (!Editando() || probando_ || !levelData) return;
    // Runs while still editing, since BorrandoNotas returns at once when Editando() is false.
    BorrandoNotas(false);
    CancelarEdiciones();
    puntoDePrueba_ = Tiempo();
    // The loop below resets and locks notes, so their stored values are kept here for CerrarPrueba
    // to rebuild them.
    HistorialDeEdicion::Capturar(levelData->notasLevel, notasDePrueba_);
    probando_ = true;
    elegirModoDeJuego = ModoDeJuego::Jugando;
    // With a lead of 2 seconds, a test from 10 starts at 8 and one from 1.5 starts at 0.
    const double inicio = std::max(0.0, puntoDePrueba_ - segundosAntesDeProbar);
    // The notes that end before the start are out of the test: locked, so they are neither hit nor lost.
    for (auto& n : levelData->notasLevel) {
        n->Reset();
        // A long note that began earlier but reaches the start or beyond stays in the test.
        if (n->SegundoFinal() < inicio) n->bloqueada = true;
    }
    indiceMenorEnLaZona = indiceMayorEnLaZona = 0;
    std::fill(rielesTocados_.begin(), rielesTocados_.end(), false);
    if (mngVidaYPuntos) mngVidaYPuntos->Reiniciar();
    Tiempo(inicio);
    ultimoTiempoRegistrado = inicio;
    NotasCambiaron();
    if (puertas.UIgameplay) puertas.UIgameplay->SwitchUI();
    Play();
}

void MngGameplay::TerminarPrueba() {
    // Only leaves a request; the closing itself, which also clears this flag, is done by
    // CerrarPrueba.
    if (probando_) terminarPrueba_ = true;
}

void MngGameplay::CerrarPrueba() {
    if (!probando_) return;
    probando_ = terminarPrueba_ = false;
    while (!escuchas_.empty()) Liberar(*escuchas_.back());
    ralentizacion_.activo = rebobinado_.activo = false;
    goingBackwards = false;
    perdiste = ganaste = false;
    // The test may have been slowed or rewinding, so the time scale and the playback speed both
    // return to 1 before editing resumes.
    Time::SetTimeScale(1.0f);
    elegirModoDeJuego = ModoDeJuego::Editando;
    if (puertas.director) {
        puertas.director->PlaybackSpeed(1.0);
        puertas.director->Pause();
    }
    std::fill(rielesTocados_.begin(), rielesTocados_.end(), false);
    // Building the notes anew discards the touched and locked states of the test; the rail lists
    // must then be refilled with the new objects.
    if (levelData) HistorialDeEdicion::Restaurar(notasDePrueba_, levelData->notasLevel);
    ReconstruirNotasPorRiel();
    NotasCambiaron();
    // The clock returns to where the test was asked for, not to the earlier moment it started
    // playing from.
    Tiempo(puntoDePrueba_);
    ultimoTiempoRegistrado = puntoDePrueba_;
    indiceCabezalEditando = BuscarIndiceBeatActualRecursivo(trackBeatTimes, 0, puntoDePrueba_, 1);
    MostrarRenderer(true);
    if (puertas.UIgameplay) {
        puertas.UIgameplay->SwitchUI();
        puertas.UIgameplay->ActivarBtnPausa();
    }
}

// --- Per frame ---------------------------------------------------------------------------------------------

void MngGameplay::SincronizarMetronomo() {
    // The index counts the beats at or before the clock, so it points at the next one to sound:
    // with beats 0, 0.5 and 1, a clock at 0.5 gives 2.
    indiceMetronomo_ = static_cast<int32_t>(
        std::upper_bound(beatsDeCancion_.begin(), beatsDeCancion_.end(), Tiempo()) - beatsDeCancion_.begin());
}

void MngGameplay::TickMetronomo(double t0, double t) {
    const auto hasta = static_cast<int32_t>(std::upper_bound(beatsDeCancion_.begin(), beatsDeCancion_.end(), t) -
                                            beatsDeCancion_.begin());
    const bool suena = metronomo && t > t0 && puertas.director && puertas.director->IsPlaying();
    // A frame that passes several beats gives a single click.
    if (suena && hasta > indiceMetronomo_ && puertas.audio) puertas.audio->PlaySound(AudioId::MenuBotones);
    // Updated even when silent or when the clock went back, so beats passed meanwhile are not
    // sounded later.
    indiceMetronomo_ = hasta;
}

}  // namespace rieles
