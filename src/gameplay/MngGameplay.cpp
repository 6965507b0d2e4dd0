/*
 * Runs a level of the rhythm game: loads its notes, drives the song clock held by
 * puertas.director, judges presses and decides when the level is won or lost. Awake loads the
 * level and subscribes to input, Start and StartGame bring the clock up, and Update then moves the
 * hit window, checks objectives and advances the rewind and slow-down tweens. A press goes from
 * Down through DownJugando to a note, and per-press listeners follow the finger until it lifts or
 * leaves the rail. The flags perdiste and ganaste close most paths once the result is known, and
 * outcomes reach the rest of the game through the Al... events.
 */
#include "gameplay/MngGameplay.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "gameplay/MngInputBasico.h"
#include "gameplay/MngVidaYPuntos.h"
#include "gameplay/VentanaDeGolpe.h"
#include "level/BeatGrid.h"
#include "progress/CampaniaData.h"
#include "progress/GlobalData.h"
#include "sharing/MngFiles.h"
#include "sharing/MngFormats.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rieles {

// --- Real-time tween ---------------------------------------------------------------------------------------

float TweenTiempoReal::Paso(float dtReal) {
    // Negative steps count as zero and the elapsed time stops at duracion. The result is what
    // remains, so it falls from 1 towards 0: 1.5 s into a 3 s tween, EaseValue gets 0.5. A zero
    // duration or a finished tween uses exactly 1 as its input, which also avoids dividing by
    // zero.
    transcurrido = std::min(duracion, transcurrido + std::max(dtReal, 0.0f));
    const float t = duracion > 0.0f && !Terminado() ? transcurrido / duracion : 1.0f;
    return 1.0f - EaseValue(ease, t);
}

// --- Per-press listeners -----------------------------------------------------------------------------------

// One press followed until its finger lifts: an up and a hold listener of the input dispatcher.
struct MngGameplay::Escucha {
    int finger = 0;
    // Cleared by Liberar. The input callbacks hold their own shared_ptr to this object and can
    // outlast its place in escuchas_, so they test this flag before acting.
    bool activa = true;
    Nota* larga = nullptr;  // the long note held, for a long-note hold
    Subscription up;
    Subscription hold;
};

// The listener goes into escuchas_ before it has any subscription; the caller adds those. The list
// lets OnDestroy release presses that are still held.
std::shared_ptr<MngGameplay::Escucha> MngGameplay::NuevaEscucha(int fingerId) {
    auto e = std::make_shared<Escucha>();
    e->finger = fingerId;
    escuchas_.push_back(e);
    return e;
}

// Safe to repeat: a second call returns at once. Deactivating and removing happen together, so
// escuchas_ holds only active listeners, and the loop in OnDestroy relies on this to shrink the
// list on each turn.
void MngGameplay::Liberar(Escucha& e) {
    if (!e.activa) return;
    e.activa = false;
    e.up.Reset();
    e.hold.Reset();
    std::erase_if(escuchas_, [&](const std::shared_ptr<Escucha>& p) { return p.get() == &e; });
}

size_t MngGameplay::EscuchasActivas() const { return escuchas_.size(); }

// --- Lifecycle ---------------------------------------------------------------------------------------------

MngGameplay::MngGameplay() = default;

MngGameplay::~MngGameplay() { OnDestroy(); }

// The level is loaded before the input subscriptions are made, so a press finds notes to judge.
// Lifts are not subscribed here: each press adds its own alUp listener. The song does not begin
// for good until the transition ends and calls StartGame.
void MngGameplay::Awake() {
    if (singleton_ != nullptr && singleton_ != this) Log::Error("singleton ya con algo que no soy yo?");
    singleton_ = this;
    despierto_ = true;
    historial.Limpiar();
    borrandoNotas_ = false;
    CargarLevelData(false);
    if (Editando() && notasDescartadasAlCargar > 0)
        Mensaje("editor_notes_dropped", std::to_string(notasDescartadasAlCargar));
    suscripciones_.push_back(MngInputBasico::alDown.Subscribe([this](const Touch& t) { Down(t); }));
    suscripciones_.push_back(MngInputBasico::alHold.Subscribe([this](const Touch& t) { Hold(t); }));
    if (puertas.director) {
        suscripciones_.push_back(puertas.director->played.Subscribe([this] { DirectorPlay(); }));
        suscripciones_.push_back(puertas.director->stopped.Subscribe([this] { DirectorStopped(); }));
    }
    perdiste = ganaste = false;
    Time::SetTimeScale(1.0f);
    // Only a campaign level is reported, since NivelDeCampaniaEnJuego is empty for a user level.
    // Index and difficulty are stored from 0 and sent from 1.
    if (auto info = NivelDeCampaniaEnJuego(); info && puertas.analytics) {
        const NivelDeCampania* nivel = GlobalData::NivelDeCampaniaActual();
        puertas.analytics->AddLevelBegin(nivel ? nivel->NombreDeCancion() : std::string(), info->indice + 1,
                                 (nivel ? nivel->dificultad : 0) + 1);
    }
    if (transicion) suscripciones_.push_back(transicion->alTerminarTransicion.Subscribe([this] { StartGame(); }));
}

bool MngGameplay::ValidarRitmo(double r, std::string* why) {
    // Counts the steps above the minimum and accepts a rate only when that count is almost whole.
    // With the bounds in the message, 1.25 gives 15 steps and passes, while 1.23 gives 14.6 and is
    // refused. The tolerances are needed because 0.05 has no exact binary form.
    const double pasos = (r - kRitmoMinimo) / kPasoDeRitmo;
    if (std::isfinite(r) && r >= kRitmoMinimo - 1e-9 && r <= kRitmoMaximo + 1e-9 && std::abs(pasos - std::round(pasos)) < 1e-6)
        return true;
    if (why) *why = "the rate goes from 0.5 to 1.5 in steps of 0.05";
    return false;
}

// The player is started here only for a moment: framesDeInicio_ set to 1 makes the next Update, or
// StartGame if it comes first, stop it again.
void MngGameplay::Start() {
    if (ocultarBarraSuperior) ocultarBarraSuperior();
    if (puertas.director) puertas.director->PlaybackSpeed(ritmo);
    if (puertas.director) puertas.director->Play();
    framesDeInicio_ = 1;
}

// Also called by the destructor, so despierto_ limits the work to one run per Awake. The
// subscriptions capture this and have to go before the object does.
void MngGameplay::OnDestroy() {
    if (!despierto_) return;
    despierto_ = false;
    if (singleton_ == this) singleton_ = nullptr;
    suscripciones_.clear();
    CancelarEdiciones();
    while (!escuchas_.empty()) Liberar(*escuchas_.back());
}

void MngGameplay::Update() { Update(Time::UnscaledDeltaTime()); }

// The order matters. The window moves first, so a note lost in this frame is reported before the
// objectives and the end of the song are judged. The tweens come last and take unscaled time,
// because the slow-down changes the time scale itself and would otherwise stretch its own length.
void MngGameplay::Update(float dtReal) {
    if (terminarPrueba_) CerrarPrueba();
    if (framesDeInicio_ == 1) {
        // Second frame of the first-frames routine: the player goes back to the start until StartGame.
        framesDeInicio_ = 0;
        if (puertas.director) puertas.director->Stop();
    }
    if (SinDerrota()) PasoDePractica();
    ActualizarIndicesEnLaZona();
    if (Editando()) EdicionesCuadro();
    ChequearObjetivosCumplidos();
    // Reaching the end is polled here as well as heard through the stopped event. DirectorStopped
    // may therefore run twice for one ending, and the second call does nothing once ganaste or
    // perdiste is set.
    if (puertas.director && puertas.director->Time() >= puertas.director->Duration()) {
        Pause();
        DirectorStopped();
    }
    PasoRalentizacion(dtReal);
    PasoRebobinado(dtReal);
}

// --- Properties --------------------------------------------------------------------------------------------

const DefinicionDePuntajesCombosEtc& MngGameplay::Definicion() const {
    // The table in GlobalData wins, then the current one, then a default built once, so callers
    // get a reference without having to test for a missing table.
    if (auto d = GlobalData::PuntosCombosEtc()) return *d;
    if (auto d = DefinicionDePuntajesCombosEtc::Actual()) return *d;
    static const DefinicionDePuntajesCombosEtc defaults;
    return defaults;
}

const std::shared_ptr<LevelData>& MngGameplay::LevelDataRef() {
    // Loads on first use. Loading itself asks for the rail count, which can come back here, but
    // levelData is already assigned by then and the recursion stops.
    if (!levelData) CargarLevelData(false);
    return levelData;
}

std::vector<NotaPtr>& MngGameplay::Notas() { return LevelDataRef()->notasLevel; }

void MngGameplay::Tiempo(double t) {
    if (!puertas.director) return;
    // The clamp lets callers pass times outside the song: a rewind near the beginning simply rests
    // at 0.
    puertas.director->Time(std::clamp(t, 0.0, puertas.director->Duration()));
    puertas.director->Evaluate();
    if (Editando()) SincronizarMetronomo();
}

double MngGameplay::TiempoNormalizado() const {
    if (!puertas.director || puertas.director->Duration() <= 0.0) return 0.0;
    return puertas.director->Time() / puertas.director->Duration();
}

void MngGameplay::TiempoNormalizado(double v) {
    if (!puertas.director) return;
    // Takes a fraction of the song: 0.25 of a 200 s song moves the clock to second 50.
    puertas.director->Time(puertas.director->Duration() * v);
    puertas.director->Evaluate();
}

int32_t MngGameplay::CantidadSeccionesRiel() {
    const auto& usuario = GlobalData::nivelDeUsuario;
    // A campaign level takes its rail count from the difficulty. A user level uses its own count
    // when positive, then that of the loaded copy, then the base count of the definition.
    if (!usuario && dificultad) return dificultad->CantidadDeRieles(&Definicion());
    if (usuario && usuario->cantRielesBase > 0) return usuario->cantRielesBase;
    const auto& nivel = LevelDataRef();
    if (nivel && nivel->cantRielesBase > 0) return nivel->cantRielesBase;
    return Definicion().cantidadDeRielesBase;
}

std::vector<bool>& MngGameplay::RielesTocados() {
    const auto n = static_cast<size_t>(std::max(0, CantidadSeccionesRiel()));
    // A change in the number of rails resizes the list and marks all rails as free, so an index
    // kept from before must be checked against the size again.
    if (rielesTocados_.size() != n) rielesTocados_.assign(n, false);
    return rielesTocados_;
}

int32_t MngGameplay::Combo() const { return mngVidaYPuntos ? mngVidaYPuntos->Combo() : 0; }
float MngGameplay::Puntos() const { return mngVidaYPuntos ? mngVidaYPuntos->Puntos() : 0.0f; }
float MngGameplay::Vida() const { return mngVidaYPuntos ? mngVidaYPuntos->Vida() : 1.0f; }

std::optional<MngGameplay::NivelDeCampaniaInfo> MngGameplay::NivelDeCampaniaEnJuego() const {
    // A user level takes precedence over a selected campaign level and has no objective; callers
    // read the empty result that way.
    if (GlobalData::nivelDeUsuario) return std::nullopt;
    const NivelDeCampania* nivel = GlobalData::NivelDeCampaniaActual();
    if (!nivel) return std::nullopt;
    return NivelDeCampaniaInfo{nivel->Objetivo(), nivel->ObjetivoCantidad(), GlobalData::NivelDeCampaniaActualIndex()};
}

// --- Loading -----------------------------------------------------------------------------------------------

void MngGameplay::CargarLevelData(bool nivelVacio) {
    const auto song = GlobalData::CurrentSong();
    trackBeatTimes = song ? ConvertTimeListToInternalBeatMode(song->SongBeats(), DivisionDeBeats())
                          : std::vector<double>{};
    beatsDeCancion_ = song ? song->SongBeats() : std::vector<double>{};
    // The last beat serves as the end of the song, and a missing song or one without beats gives
    // 0.
    finDeCancion_ = beatsDeCancion_.empty() ? 0.0 : beatsDeCancion_.back();
    notasDescartadasAlCargar = 0;
    indiceMenorEnLaZona = 0;
    dificultad = DefinicionDificultad::DificultadVacia();
    errorDeCarga.clear();
    if (nivelVacio) {
        levelData = LevelData::CrearVacio(song);
    } else if (const auto& usuario = GlobalData::nivelDeUsuario) {
        // A working copy with every note untouched; the player's record itself never changes here. The copy is
        // saved at once, so a level opened from a link becomes a file of the player's level folder.
        levelData = MngFormats::Clonar(*usuario);
        levelData->Song(usuario->Song());
        // The editor opens a level without the notes it cannot hold (past the song's end, overlapping, over
        // the cap); a file that lost notes so is rewritten only when the player saves.
        if (Editando()) notasDescartadasAlCargar = SanearParaEditar(*levelData);
        // The save is skipped only when notes were dropped and the file really exists. A level
        // that lost three notes but has no file yet is still saved, since there is no fuller
        // version on disk to overwrite.
        const bool conservarArchivo = notasDescartadasAlCargar > 0 && !levelData->strFileName.empty() &&
                                      MngFiles::ExisteNivelEnDisco(levelData->strFileName);
        if (guardarNivelDeUsuario && !conservarArchivo) {
            std::string error;
            if (!MngFiles::GuardarEnDisco(*levelData, &error)) Log::Error("The user level could not be saved: {}", error);
            // The record keeps the file it now has, so a reload writes the same file.
            if (usuario->strFileName.empty()) usuario->strFileName = levelData->strFileName;
        }
    } else {
        const NivelDeCampania* nivel = GlobalData::NivelDeCampaniaActual();
        std::string error;
        if (nivelPreparado && nivel == nivelPreparadoDe) {
            levelData = std::make_shared<LevelData>(*nivelPreparado);
            // Copying LevelData copies only the pointers to its notes. Each note is cloned because
            // play writes to them (bloqueada, duracionTocado), and the prepared level must stay
            // fresh for the next load.
            for (NotaPtr& n : levelData->notasLevel) n = std::make_shared<Nota>(*n);
        } else {
            const std::string texto = nivel ? nivel->NivelJson().value_or(std::string()) : std::string();
            levelData = LevelData::CrearFromJSON(texto, nullptr, &error);
        }
        if (!levelData) {
            // A broken level text plays as an empty level rather than taking the scene down.
            errorDeCarga = nivel ? error : "there is no campaign level";
            Log::Error("The campaign level could not be read: {}", errorDeCarga);
            levelData = LevelData::CrearVacio(song);
        }
        if (nivel) {
            // The difficulty has to be in place before PrepararLevelData, which spreads the notes
            // over the number of rails it gives.
            if (auto d = GlobalData::GetDificultad(nivel->dificultad)) dificultad = d;
        }
    }
    PrepararLevelData(levelData);
}

void MngGameplay::PrepararLevelData() { PrepararLevelData(nullptr); }

void MngGameplay::PrepararLevelData(std::shared_ptr<LevelData> levelDataNuevo) {
    // Null or the current level means preparing again what is loaded. The pointer is replaced
    // before the notes are spread, because CantidadSeccionesRiel may read the count from
    // levelData.
    if (levelDataNuevo && levelDataNuevo != levelData) levelData = std::move(levelDataNuevo);
    if (!levelData) return;
    levelData->RepartirNotasEnRielesYEliminarColisiones(CantidadSeccionesRiel());
    indiceMayorEnLaZona = 0;
    if (Editando()) PrepararEdicion();
}

// --- Flow --------------------------------------------------------------------------------------------------

void MngGameplay::MostrarRenderer(bool v) {
    if (puertas.gameRielesRenderer) puertas.gameRielesRenderer->SetVisible(v);
}

void MngGameplay::StartGame() {
    // With its listeners gone, the transition cannot start the game a second time.
    if (transicion) transicion->alTerminarTransicion.RemoveAllListeners();
    // An entrance that ends before the first-frames routine has stopped the player (a first frame as long as
    // the entrance, or an entrance ended from outside at once): its stop comes now, before the start, and
    // not in the next update, where it would stop the level for good.
    if (framesDeInicio_ == 1) {
        framesDeInicio_ = 0;
        if (puertas.director) puertas.director->Stop();
    }
    if (SinDerrota()) EmpezarTramo();
    Play();
}

void MngGameplay::Play() {
    if (perdiste || ganaste) return;
    if (puertas.director) puertas.director->Play();
    MostrarRenderer(true);
}

void MngGameplay::Pause() {
    // A lost level cannot be paused, but one that has just reached its end can, as Update pauses
    // before the result is decided.
    if (perdiste) return;
    // the camera rests while paused; the strength it had comes back when play resumes
    if (puertas.cameraShake) {
        // Only a positive strength is stored. A second Pause finds the shake already at 0 and must
        // not replace the value that PasoRebobinado will restore.
        if (puertas.cameraShake->shakeAmount > 0.0f) fuerzaDeSacudida_ = puertas.cameraShake->shakeAmount;
        puertas.cameraShake->shakeAmount = 0.0f;
    }
    if (puertas.director) puertas.director->Pause();
    MostrarRenderer(false);
    if (puertas.UIgameplay) puertas.UIgameplay->SwitchUI();
    AlPausar.Invoke();
}

// Play does not resume directly: the song first runs back a little. The pause button stays off
// during that time and PasoRebobinado turns it on again.
void MngGameplay::ResumeFromPause() {
    if (puertas.UIgameplay) puertas.UIgameplay->DesactivarBtnPausa();
    MostrarRenderer(true);
    Rebobinar();
    AlReanudar.Invoke();
}

void MngGameplay::Rebobinar() {
    if (puertas.audio) puertas.audio->PlaySound(AudioId::Rebobinar);
    if (puertas.director) puertas.director->Pause();
    // While this is set, DirectorPlay pauses the player again whenever something starts it, so the
    // rewind keeps control of the clock.
    goingBackwards = true;
    rebobinado_.Iniciar(1.2f, Ease::OutQuad);
}

void MngGameplay::PasoRebobinado(float dtReal) {
    if (!rebobinado_.activo) return;
    const float v = rebobinado_.Paso(dtReal);
    // The step starts near 0.06 s of song per update and shrinks to nothing. Half way through,
    // OutQuad gives 0.75, so v is 0.25 and the clock goes back 0.015 s.
    Tiempo(Tiempo() - 0.06 * static_cast<double>(v));
    if (!rebobinado_.Terminado()) return;
    rebobinado_.activo = false;
    if (puertas.UIgameplay) puertas.UIgameplay->ActivarBtnPausa();
    // Must be cleared before the Play below, or DirectorPlay would pause the song at once.
    goingBackwards = false;
    Time::SetTimeScale(1.0f);
    if (puertas.cameraShake && fuerzaDeSacudida_ > 0.0f && !perdiste && !ganaste)
        puertas.cameraShake->shakeAmount = fuerzaDeSacudida_;
    if (puertas.director) puertas.director->Play();
}

void MngGameplay::Ganar() {
    if (perdiste || ganaste) return;
    if (probando_) return TerminarPrueba();
    // In the editor reaching the end is not final: ganaste stays false, so Play and further
    // presses are still accepted.
    if (!Editando()) ganaste = true;
    if (puertas.cameraShake) puertas.cameraShake->shakeAmount = 0.0f;
    MostrarRenderer(false);
    if (puertas.UIgameplay) puertas.UIgameplay->DesactivarKaioken();
    AlGanar.Invoke();
}

void MngGameplay::Perder(bool porObjetivos) {
    if (perdiste || ganaste) return;
    if (probando_) return TerminarPrueba();
    if (SinDerrota()) return;  // a loop is for practising a hard stretch: the pass goes on (PasoDePractica)
    // Set before the effects of the loss, so that presses, Play, Pause and another Perder are
    // refused during the slow-down too.
    perdiste = true;
    const auto info = NivelDeCampaniaEnJuego();
    const auto objetivo = info ? info->objetivo : TypeOfObjective::None;
    if (puertas.analytics) {
        const std::vector<ParametroAnalytics> params{
            {"LevelNum", "Level_" + std::to_string(GlobalData::NivelDeCampaniaActualIndex() + 1)}};
        if (!porObjetivos)
            puertas.analytics->AddEventWithParameters("PerdioPorVida", params);
        else if (objetivo == TypeOfObjective::NotasPerdidas)
            puertas.analytics->AddEventWithParameters("PerdioObjNotasPerdidas", params);
        else if (objetivo == TypeOfObjective::ComboMayor)
            puertas.analytics->AddEventWithParameters("PerdioObjComboMayor", params);
    }
    if (puertas.cameraShake) puertas.cameraShake->shakeAmount = 0.0f;
    // Written before TriggerPerder raises AlPerder, so its listeners can already read the cause of
    // the loss.
    if (mngVidaYPuntos) mngVidaYPuntos->perdioPorObjetivos = porObjetivos;
    if (puertas.UIgameplay) puertas.UIgameplay->DesactivarBtnPausa();
    // An objective such as a combo ends the level at once. Running out of life or missing too many
    // notes goes through a 3 s slow-down first, and PasoRalentizacion calls TriggerPerder when it
    // ends.
    if (porObjetivos && objetivo != TypeOfObjective::NotasPerdidas) {
        TriggerPerder();
        return;
    }
    ralentizacion_.Iniciar(3.0f, Ease::OutCirc);
}

void MngGameplay::PasoRalentizacion(float dtReal) {
    if (!ralentizacion_.activo) return;
    const float v = ralentizacion_.Paso(dtReal);
    Time::SetTimeScale(v);
    // The player slows in proportion to the chosen rate: with ritmo 1.25 and v 0.4 it runs at 0.5,
    // while the time scale is 0.4.
    if (puertas.director) puertas.director->PlaybackSpeed(v * ritmo);
    if (!ralentizacion_.Terminado()) return;
    ralentizacion_.activo = false;
    TriggerPerder();
}

void MngGameplay::TriggerPerder() {
    // The time scale goes back to normal here, but the playback speed stays where the slow-down
    // left it until Revivir restores it.
    Time::SetTimeScale(1.0f);
    if (puertas.director) puertas.director->Pause();
    MostrarRenderer(false);
    AlPerder.Invoke();
    if (puertas.UIgameplay) puertas.UIgameplay->DesactivarKaioken();
}

void MngGameplay::Revivir() {
    perdiste = false;
    const auto info = NivelDeCampaniaEnJuego();
    if (info && info->objetivo == TypeOfObjective::NotasPerdidas && mngVidaYPuntos) {
        // With the count back at 0 the objective holds again, so the next
        // ChequearObjetivosCumplidos marks it as met and a later excess of misses can lose the
        // level once more.
        mngVidaYPuntos->cuentaMiss = 0;
        if (puertas.UIgameplay) puertas.UIgameplay->ActualizarNotasPerdidas(0);
    }
    if (mngVidaYPuntos) mngVidaYPuntos->Vida(mngVidaYPuntos->VidaMaxima());
    MostrarRenderer(true);
    // Needed because the slow-down may have left the player nearly stopped; the song would resume
    // at that speed after the rewind.
    if (puertas.director) puertas.director->PlaybackSpeed(ritmo);
    Rebobinar();
    AlRevivir.Invoke();
}

void MngGameplay::DirectorPlay() {
    // While rewinding, and in the editor's erase mode, the song stays stopped.
    if ((goingBackwards || (Editando() && borrandoNotas_)) && puertas.director) puertas.director->Pause();
}

void MngGameplay::DirectorStopped() {
    // The player also reports a stop when it is halted at the start of the level. Only a clock at
    // or past the duration counts as the end of the song.
    if (!puertas.director || puertas.director->Time() < puertas.director->Duration()) return;
    if (Editando() || GlobalData::nivelDeUsuario || ObjetivoFueConseguido())
        Ganar();
    else
        Perder(true);
}

// --- Objectives --------------------------------------------------------------------------------------------

bool MngGameplay::ObjetivoFueConseguido() const {
    const auto info = NivelDeCampaniaEnJuego();
    if (!info) return true;
    const MngVidaYPuntos* k = mngVidaYPuntos;
    const int32_t maxCombo = k ? k->maxCombo : 0;
    const int32_t miss = k ? k->cuentaMiss : 0;
    // ComboMayor and Estrellas ask for at least the quantity, ComboMenor and NotasPerdidas for at
    // most. With a quantity of 10, a best combo of exactly 10 meets both combo objectives. Without
    // mngVidaYPuntos the counts are 0.
    switch (info->objetivo) {
        case TypeOfObjective::ComboMayor: return maxCombo >= info->cantidad;
        case TypeOfObjective::ComboMenor: return info->cantidad >= maxCombo;
        case TypeOfObjective::Estrellas:
            return (k ? k->Estrellas() : 0.0f) >= static_cast<float>(info->cantidad);
        case TypeOfObjective::NotasPerdidas: return info->cantidad >= miss;
        default: return true;
    }
}

void MngGameplay::ChequearObjetivosCumplidos() {
    if (Editando()) return;
    const auto info = NivelDeCampaniaEnJuego();
    if (!info || info->objetivo == TypeOfObjective::None) return;
    const bool cumplido = ObjetivoFueConseguido();
    // Acts only when the state changes. An objective with an upper limit holds from the beginning,
    // so the first update marks it as met: with a limit of 20 misses, the 21st turns it false and
    // loses the level. One with a lower limit starts unmet and that alone is no loss.
    if (objetivoCompletado && !cumplido) {
        objetivoCompletado = false;
        if (puertas.UIgameplay) puertas.UIgameplay->MarcarObjetivoFallado();
        Perder(true);
    } else if (!objetivoCompletado && cumplido) {
        objetivoCompletado = true;
        if (puertas.UIgameplay) puertas.UIgameplay->MarcarObjetivoCompletado();
    }
    if (info->objetivo == TypeOfObjective::NotasPerdidas && puertas.UIgameplay)
        puertas.UIgameplay->ActualizarNotasPerdidas(mngVidaYPuntos ? mngVidaYPuntos->cuentaMiss : 0);
}

// --- Hit window --------------------------------------------------------------------------------------------

void MngGameplay::ActualizarIndicesEnLaZona() {
    const double t0 = ultimoTiempoRegistrado;
    const double t = Tiempo();
    ultimoTiempoRegistrado = t;
    if (Editando()) {
        // The search starts from the previous beat index and goes in the direction the clock
        // moved, because the editor can travel both ways.
        indiceCabezalEditando =
            BuscarIndiceBeatActualRecursivo(trackBeatTimes, indiceCabezalEditando, t, t > t0 ? 1 : -1);
        TickMetronomo(t0, t);
        return;
    }
    // A clock that stands still or goes back leaves the window alone. The time was recorded above
    // all the same, so after a rewind the first forward step counts from the new position.
    if (!(t > t0) || !levelData) return;
    MoverVentanaEntre(t);
}

// Lets CompletarNotasLargasHasta advance the window part of the way inside a frame. Recording the
// time makes the later update cover only the rest.
void MngGameplay::MoverVentanaHasta(double t) {
    if (Editando() || !levelData || !(t > ultimoTiempoRegistrado)) return;
    ultimoTiempoRegistrado = t;
    MoverVentanaEntre(t);
}

void MngGameplay::MoverVentanaEntre(double t) {
    auto& notas = levelData->notasLevel;
    const BordesDeVentana b =
        MoverVentana(notas, indiceMenorEnLaZona, indiceMayorEnLaZona, t - desfaseAudio, VentanasDeGolpe());
    // The new edges are stored before any loss is announced, so a listener sees the window already
    // moved.
    indiceMenorEnLaZona = b.menor;
    indiceMayorEnLaZona = b.mayor;
    for (int32_t i : b.pasadas) {
        Nota& nota = *notas[static_cast<size_t>(i)];
        if (nota.Tocada() || nota.bloqueada) continue;  // a listener of an earlier loss may have judged it
        // Blocked before the event, so listeners receive a note that is already judged. The debug
        // flag silences the event but not the blocking.
        BloquearNota(&nota);
        if (!publicIgnorarPerdidasDebug) AlPerderNota.Invoke(&nota);
    }
}

// --- Geometry ----------------------------------------------------------------------------------------------

Plane MngGameplay::PlanoInputEnMundo() const {
    if (posicionTiempoCero) {
        const glm::mat4& m = *posicionTiempoCero;
        // In a glm matrix column 1 is the local Y axis and column 3 the position, so the plane
        // passes through the marker and faces along its Y axis.
        return Plane(glm::vec3(m[1]), glm::vec3(m[3]));
    }
    const glm::vec3 abajo = puertas.camara ? puertas.camara->rotation * glm::vec3(0.0f, -1.0f, 0.0f) : glm::vec3(0.0f, -1.0f, 0.0f);
    return Plane(abajo, glm::vec3(0.0f));
}

namespace {

glm::mat4 LocalAMundo(const std::optional<glm::mat4>& marcador, const Camera* camara) {
    if (marcador) return *marcador;
    return camara ? camara->LocalToWorld() : glm::mat4(1.0f);
}

}  // namespace

std::optional<glm::vec3> MngGameplay::PuntoEnDestino(float x, float y) const {
    if (!puertas.camara) return std::nullopt;
    const Ray ray = puertas.camara->ScreenPointToRay(glm::vec2(x, y));
    const Plane plano = PlanoInputEnMundo();
    // The point where the ray meets the plane's surface, taken as it comes (a ray leaving the plane behind
    // gives a point behind the camera, which the callers' depth and width tests then reject or accept).
    const float denom = glm::dot(plano.normal, ray.direction);
    // Solves the plane equation for the distance along the ray. From 10 units above a plane
    // through the origin with normal (0, 1, 0), looking straight down, denom is -1 and enter is
    // 10. A ray parallel to the plane gives 0, which is the ray's own origin.
    const float enter = denom == 0.0f ? 0.0f : -(glm::dot(plano.normal, ray.origin) + plano.distance) / denom;
    const glm::vec3 mundo = ray.GetPoint(enter);
    return glm::vec3(glm::inverse(LocalAMundo(posicionTiempoCero, puertas.camara)) * glm::vec4(mundo, 1.0f));
}

int32_t MngGameplay::BotonMasCercano(float x, float y) const {
    const std::optional<glm::vec3> punto = PuntoEnDestino(x, y);
    if (!punto) return -1;
    const glm::vec3 local = *punto;
    // Only the far end is limited: a touch nearer than the rails' start still counts for its rail.
    if (local.z > largoRielTocable) return -1;
    const float w = anchoTotal;
    // The count may have to load the level, which is why it is not const; even this query can
    // trigger that load.
    const int32_t n = const_cast<MngGameplay*>(this)->CantidadSeccionesRiel();
    if (n <= 0 || !(local.x > -w / 2.0f && local.x < w / 2.0f)) return -1;
    // Shifts x so the left edge is 0 and divides by the width of one rail. With a total width of 8
    // and 4 rails, x = 1 gives 5 / 2 = 2.5, rail 2. The clamp below catches a touch at the very
    // edge that rounding pushes to rail 4.
    const auto riel = static_cast<int32_t>(std::floor((local.x + w / 2.0f) / (w / static_cast<float>(n))));
    return std::clamp(riel, 0, n - 1);
}

glm::vec3 MngGameplay::BotonEnMundo(int32_t riel) const {
    const float w = anchoTotal;
    const auto n = static_cast<float>(std::max(1, const_cast<MngGameplay*>(this)->CantidadSeccionesRiel()));
    // The inverse of BotonMasCercano, aimed at the middle of the rail: with width 8 and 4 rails,
    // rail 2 gives 2.5 * 8 / 4 - 4 = 1. The depth is half of the touchable length.
    const glm::vec4 local((static_cast<float>(riel) + 0.5f) * w / n - w / 2.0f, 0.0f, largoRielTocable / 2.0f, 1.0f);
    return glm::vec3(LocalAMundo(posicionTiempoCero, puertas.camara) * local);
}

glm::vec2 MngGameplay::BotonEnPantalla(int32_t riel) const {
    if (!puertas.camara) return glm::vec2(0.0f);
    return glm::vec2(puertas.camara->WorldToScreenPoint(BotonEnMundo(riel)));
}

// --- Judgement ---------------------------------------------------------------------------------------------

bool MngGameplay::NotaEnVentanaTemporal(int32_t indice) const {
    if (!levelData || levelData->notasLevel.empty()) return false;
    if (indice < 0 || indice >= static_cast<int32_t>(levelData->notasLevel.size())) return false;
    return NotaEnVentanaTemporal(*levelData->notasLevel[static_cast<size_t>(indice)], TiempoDeJuicio());
}

bool MngGameplay::NotaEnVentanaTemporal(const Nota& nota, double tiempo) const {
    return rieles::NotaEnVentanaTemporal(nota.segundo, tiempo, VentanasDeGolpe());
}

float MngGameplay::PrecisionDeToque(double apuntado, double tocado, double anticipo, double retraso) {
    return rieles::PrecisionDeToque(apuntado, tocado, Ventanas{anticipo, retraso});
}

float MngGameplay::PrecisionDeToque(double apuntado, double tocado) const {
    return rieles::PrecisionDeToque(apuntado, tocado, VentanasDeGolpe());
}

float MngGameplay::PrecisionDeNotaLarga(double tocado, double total) const {
    const auto& niveles = Definicion().valorDePrecisions;
    // The share of the note that was held picks the level. For a 2 s note, 1.95 s gives level 0,
    // 1.7 s level 1 and 1.2 s level 2; the minimum precision of that level becomes the note's
    // precision.
    const size_t nivel = tocado > 0.95 * total ? 0 : (tocado > 0.8 * total ? 1 : 2);
    // The table should hold at least three levels; a shorter one gives its last level.
    if (niveles.empty()) return 1.0f;
    return niveles[std::min(nivel, niveles.size() - 1)].precisionMinimaNecesaria;
}

// A negative tiempoReal means there is no timestamp, and the clock's present time is used. The
// audio offset is in real seconds, so it is scaled to song time: 0.1 s at a rate of 0.5 is 0.05 s
// of song.
double MngGameplay::TiempoDeJuicio(double tiempoReal) const {
    if (!puertas.director) return -desfaseAudio * ritmo;
    const double t = tiempoReal >= 0.0 ? puertas.director->TiempoEnInstante(tiempoReal) : puertas.director->Time();
    return t - desfaseAudio * ritmo;
}

bool MngGameplay::ElTiempoEstaDentroDelRango(double t) const {
    if (trackBeatTimes.empty()) return false;
    return trackBeatTimes.front() <= t && t <= trackBeatTimes.back();
}

void MngGameplay::BloquearNota(Nota* nota) {
    // A note may be blocked from the window, from a finished hold or from a finger leaving; the
    // first call decides and later ones change nothing.
    if (!nota || nota->bloqueada) return;
    nota->bloqueada = true;
    if (nota->Tipo() == TipoDeNota::Larga && nota->SegundoFinal() < TiempoDeJuicio() - anticipoPermitido)
        nota->DuracionTocado(nota->duracion);
}

void MngGameplay::Down(const Touch& touch) {
    if (perdiste || ganaste) return;
    // The test for controls under the finger is made only here. Code that calls
    // PresionarEnPantalla directly skips it.
    if (punteroSobreUI && punteroSobreUI(touch.fingerId)) return;
    PresionarEnPantalla(touch.position.x, touch.position.y, touch.fingerId, touch.time);
}

void MngGameplay::PresionarEnPantalla(float x, float y, int fingerId, double tiempoReal) {
    if (perdiste || ganaste) return;
    if (!Editando()) return DownJugando(x, y, fingerId, tiempoReal);
    if (borrandoNotas_) DownBorrandoNota(x, y, fingerId);
    else DownEditando(x, y, fingerId, tiempoReal);
}

void MngGameplay::Hold(const Touch& touch) {
    // Only the editor's erase mode scrolls with a held touch: one that pressed the playfield (a drag on a
    // control, such as the song slider, scrolls nothing).
    if (perdiste || ganaste || !Editando() || !borrandoNotas_) return;
    if (!EsDedoDeScroll(touch.fingerId)) return;
    Tiempo(Tiempo() + static_cast<double>(touch.deltaPosition.y * touch.deltaTime * escalaScrollBorraNotas));
}

void MngGameplay::DownJugando(float x, float y, int fingerId, double tiempoReal) {
    // Presses while the song is paused or rewinding are ignored, before any rail is marked.
    if (!puertas.director || !puertas.director->IsPlaying()) return;
    const int32_t riel = BotonMasCercano(x, y);
    if (riel < 0) return;
    auto& tocados = RielesTocados();
    // A rail already held refuses a second finger until the first one releases it. No return
    // follows the marking below, so EventoDeSoltarRiel is always registered to free the rail.
    if (static_cast<size_t>(riel) >= tocados.size() || tocados[static_cast<size_t>(riel)]) return;
    tocados[static_cast<size_t>(riel)] = true;

    // The clock at the moment the press happened, so judgement does not depend on the frame rate.
    const double t = TiempoDeJuicio(tiempoReal);
    auto& notas = levelData->notasLevel;
    const int32_t i = NotaQueGolpea(notas, indiceMenorEnLaZona, indiceMayorEnLaZona, riel, t, VentanasDeGolpe());
    Nota* encontrada = i >= 0 ? notas[static_cast<size_t>(i)].get() : nullptr;
    if (encontrada) {
        segundoDelUltimoGolpe = t;
        if (encontrada->duracion > 0.0) {
            // The head of a long note counts as perfect whatever the timing, since the hold
            // decides the final precision. AlTocarNota fires here and again when the hold ends
            // well, so its listeners see such a note twice.
            encontrada->PrecisionToque(1.0f);
            AlTocarNota.Invoke(encontrada);
            TocandoColaDeNotaLarga(encontrada, fingerId);
        } else {
            encontrada->PrecisionToque(PrecisionDeToque(encontrada->segundo, t));
            AlTocarNota.Invoke(encontrada);
        }
    } else if (ElTiempoEstaDentroDelRango(t)) {
        // A press that hits nothing is a mistake only between the first and last beat; before and
        // after them it costs nothing.
        AlFallarNota.Invoke(riel);
    }
    AlTocarRiel.Invoke(riel);
    EventoDeSoltarRiel(riel, fingerId);
}

// Frees the rail on whichever comes first: the finger lifts, or it slides to where BotonMasCercano
// gives another rail or none. Sliding does not press the new rail; that takes a new touch.
void MngGameplay::EventoDeSoltarRiel(int32_t riel, int fingerId) {
    auto e = NuevaEscucha(fingerId);
    auto soltar = [this, riel](Escucha& esc) {
        Liberar(esc);
        // Asked for again instead of being kept from the press, because the list may have been
        // resized since.
        auto& tocados = RielesTocados();
        if (static_cast<size_t>(riel) < tocados.size()) tocados[static_cast<size_t>(riel)] = false;
        AlSoltarRiel.Invoke(riel);
    };
    e->up = MngInputBasico::alUp.Subscribe([e, soltar](const Touch& t) {
        if (e->activa && t.fingerId == e->finger) soltar(*e);
    });
    e->hold = MngInputBasico::alHold.Subscribe([this, e, riel, soltar](const Touch& t) {
        if (e->activa && t.fingerId == e->finger && BotonMasCercano(t.position.x, t.position.y) != riel) soltar(*e);
    });
}

// The caller has already set duracionTocado to the full length, and prev is the amount before
// that. The listener is released first, so the events raised here cannot complete the same hold
// again.
void MngGameplay::CompletarNotaLarga(Escucha& e, double prev) {
    Nota* nota = e.larga;
    Liberar(e);
    // The last stretch of the hold is charged too, so a fully held note earns its whole length.
    if (nota->duracionTocado > prev) AlCargarNotaLarga.Invoke(nota, prev);
    BloquearNota(nota);
    nota->PrecisionToque(PrecisionDeNotaLarga(nota->duracionTocado, nota->duracion));
    AlTocarNota.Invoke(nota);
}

void MngGameplay::CompletarNotasLargasHasta(double tiempoReal) {
    if (!puertas.director) return;
    // In judgement time (the clock less the audio offset), never past the clock's own time: the frame's update
    // moves the window the rest of the way.
    const double t = std::min(TiempoDeJuicio(tiempoReal), TiempoDeJuicio());
    // Each turn handles one event, the earliest, so that losses and completed holds reach
    // listeners in song order. With t at 10.05, a hold ending at 10.00 completes before a window
    // closing at 10.02 costs a note. A loss raised on the way ends the loop.
    while (!perdiste && !ganaste) {
        // The earliest of: the end of a held long note, the close of the window of the next note to pass.
        std::shared_ptr<Escucha> larga;
        for (const auto& e : escuchas_)
            if (e->activa && e->larga && e->larga->SegundoFinal() <= t &&
                (!larga || e->larga->SegundoFinal() < larga->larga->SegundoFinal()))
                larga = e;
        double pasa = std::numeric_limits<double>::infinity();
        if (levelData && !Editando()) {
            const auto& notas = levelData->notasLevel;
            for (auto i = static_cast<size_t>(std::max(indiceMenorEnLaZona, 0)); i < notas.size(); ++i) {
                const Nota& n = *notas[i];
                // The notes are expected in order of segundo: the first whose window is still open
                // ends the search, as later ones close no earlier.
                if (n.segundo + retrasoPermitido > t) break;
                if (n.Tocada() || n.bloqueada) continue;
                pasa = n.segundo + retrasoPermitido;
                break;
            }
        }
        // On a tie the hold goes first, so the player is credited before the other note is lost.
        if (larga && larga->larga->SegundoFinal() <= pasa) {
            const double prev = larga->larga->duracionTocado;
            larga->larga->duracionTocado = larga->larga->duracion;
            CompletarNotaLarga(*larga, prev);
            continue;
        }
        // With no note to pass, pasa is infinite and the loop ends here.
        if (pasa > t) break;
        // Kept to tell whether the call below made progress; otherwise the loop could repeat for
        // ever on the same note.
        const double antes = ultimoTiempoRegistrado;
        const int32_t menorAntes = indiceMenorEnLaZona;
        MoverVentanaHasta(pasa + desfaseAudio);
        // A close that rounding keeps a hair ahead is left to the frame's update.
        if (ultimoTiempoRegistrado == antes && indiceMenorEnLaZona == menorAntes) break;
    }
}

// Follows the finger that hit the head. Leaving the rail loses the note however long it was held,
// reaching the end completes it, and lifting early is judged by the share held.
// CompletarNotasLargasHasta can also finish it from outside through e->larga.
void MngGameplay::TocandoColaDeNotaLarga(Nota* nota, int fingerId) {
    auto e = NuevaEscucha(fingerId);
    e->larga = nota;
    e->hold = MngInputBasico::alHold.Subscribe([this, e, nota](const Touch& t) {
        if (!e->activa || t.fingerId != e->finger) return;
        if (BotonMasCercano(t.position.x, t.position.y) != nota->posicion) {
            // The finger slid off the rail.
            Liberar(*e);
            BloquearNota(nota);
            if (!publicIgnorarPerdidasDebug) AlPerderNota.Invoke(nota);
            return;
        }
        const double prev = nota->duracionTocado;
        // Held until the moment of this record (a held finger's record carries the frame's time), so the
        // note completes when the clock reaches its end, whatever the frame rate.
        const double ahora = t.time >= 0.0 && puertas.director ? TiempoDeJuicio(t.time)
                                                       : TiempoDeJuicio() + static_cast<double>(Time::DeltaTime());
        // Counted from the note's own time, not from the press: for a note at second 10 lasting 2
        // s, a record at 11.5 gives 1.5. An early press gives 0 until the note's time arrives.
        nota->duracionTocado = std::clamp(ahora - nota->segundo, 0.0, nota->duracion);
        if (nota->duracionTocado < nota->duracion) {
            nota->PrecisionToque(1.0f);
            AlCargarNotaLarga.Invoke(nota, prev);
            return;
        }
        CompletarNotaLarga(*e, prev);
    });
    e->up = MngInputBasico::alUp.Subscribe([this, e, nota](const Touch& t) {
        if (!e->activa || t.fingerId != e->finger) return;
        Liberar(*e);
        // The note was held until the moment the finger lifted, not until the last frame that saw it down,
        // so a release is judged the same at any frame rate.
        if (t.time >= 0.0 && puertas.director) {
            const double prev = nota->duracionTocado;
            nota->duracionTocado = std::clamp(TiempoDeJuicio(t.time) - nota->segundo, 0.0, nota->duracion);
            // The lift may be timed before the last hold record, so the amount can also shrink.
            // Listeners get prev to work out the difference.
            if (nota->duracionTocado != prev) AlCargarNotaLarga.Invoke(nota, prev);
        }
        BloquearNota(nota);
        if (publicIgnorarPerdidasDebug) return;
        // Half the length or less is a loss. A 2 s note released after 0.9 s is lost, while one
        // released after 1.2 s counts as played, with the lowest of the three levels in
        // PrecisionDeNotaLarga.
        if (nota->duracionTocado <= nota->duracion / 2.0) {
            AlPerderNota.Invoke(nota);
        } else {
            nota->PrecisionToque(PrecisionDeNotaLarga(nota->duracionTocado, nota->duracion));
            AlTocarNota.Invoke(nota);
        }
    });
}

}  // namespace rieles
