#pragma once
// The gameplay manager of a song's scene: loads the chosen level (a campaign level or the player's own),
// distributes its notes onto the rails in force, runs the level with the timeline player as its clock, keeps
// the window of notes that can still be hit, judges presses, holds and releases, loses the notes that pass,
// checks the campaign objective, and carries out win, loss (with its three-second real-time slow-down),
// pause, resume with the rewind, and revive.
//
// The order of a gameplay frame (clock, input dispatch, keys, Update, late work) is written, with its reasons,
// in EscenaGameplay::PasoDeCuadro; every road into the game runs it.

#include "engine/anim/Ease.h"
#include "engine/core/Event.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "gameplay/Puertos.h"
#include "gameplay/RelojDeNivel.h"
#include "gameplay/VentanaDeGolpe.h"
#include "gameplay/editor/HistorialDeEdicion.h"
#include "gameplay/practica/Practica.h"
#include "level/DefinicionDePuntajesCombosEtc.h"
#include "level/DefinicionDificultad.h"
#include "level/LevelData.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rieles {

class MngVidaYPuntos;
class NivelDeCampania;
enum class TypeOfObjective : int32_t;

enum class ModoDeJuego : int32_t { Jugando = 0, Editando = 1 };

// Stand-in for the end event of the scene's entrance transition: the scene raises it when the entrance ends.
struct FinDeTransicion {
    Event<> alTerminarTransicion;
};

// A value that goes from 1 to 0 over a span of real time with an ease, unaffected by the time scale.
struct TweenTiempoReal {
    bool activo = false;
    float duracion = 1.0f;
    float transcurrido = 0.0f;
    Ease ease = Ease::OutQuad;
    void Iniciar(float segundos, Ease e) {
        activo = true;
        duracion = segundos;
        transcurrido = 0.0f;
        ease = e;
    }
    // Advances by a real-time step; returns the new value (1 → 0).
    float Paso(float dtReal);
    // A small tolerance, so that n frames of duracion / n finish it despite float rounding.
    bool Terminado() const { return transcurrido >= duracion * (1.0f - 1e-5f); }
};

class MngGameplay {
public:
    // --- Settings (scene values; these are the defaults).
    double anticipoPermitido = 1.0;
    double retrasoPermitido = 1.0;
    float anchoTotal = 1.0f;
    float largoRielTocable = 1.2f;
    float escalaScrollBorraNotas = 1.0f;
    float escalaRadioBorrarNotas = 2.0f;
    double duracionMinimaNotaLarga = 0.3;
    bool establecerDivisorDeBeats = false;
    int32_t divisionDeBeats = 4;
    glm::vec3 offsetCeroEditando{0.0f, 0.0f, 1.0f};
    bool publicIgnorarPerdidasDebug = false;
    // The player's offsets, seconds. Audio: how much later than the song's clock the player hears it (the
    // device's reported latency is already in the clock); presses are judged that much earlier, so a press
    // on the beat as heard is on time. Visual: how much later than drawn the player sees a frame; notes are
    // drawn that much ahead. Neither changes the level.
    double desfaseAudio = 0.0;
    double desfaseVisual = 0.0;
    // The practice rate (0.5 .. 1.5 in steps of 0.05): the level clock runs that much faster, and the hit
    // windows and the offsets, which are real times, are that much longer in song time.
    double ritmo = 1.0;
    static constexpr double kRitmoMinimo = 0.5, kRitmoMaximo = 1.5, kPasoDeRitmo = 0.05;
    // Whether a rate is one the game plays; otherwise `why` says which are.
    [[nodiscard]] static bool ValidarRitmo(double r, std::string* why);
    // The practice being played (its rate is `ritmo`'s; see gameplay/practica/Practica.h): inactive in a
    // normal run.
    Practica practica;
    // One finished pass of the practice loop: the notes whose heads lie between A and B, and how they went.
    struct VueltaDeBucle {
        int32_t notas = 0, golpes = 0, perdidas = 0;
        float puntos = 0.0f;
    };
    std::vector<VueltaDeBucle> vueltasDeBucle;
    // Whether loading a user level saves its working copy to the player's level folder (headless tools that
    // play a file turn it off).
    bool guardarNivelDeUsuario = true;
    // The campaign level `nivelPreparadoDe` already read from its text (the scene's builder reads it while the
    // transition covers the screen, so the frame the scene wakes in does not parse it): while that level is
    // the one to play, every load takes a copy of it that shares nothing, as a new reading of the text would.
    std::shared_ptr<const LevelData> nivelPreparado;
    const NivelDeCampania* nivelPreparadoDe = nullptr;

    static inline ModoDeJuego elegirModoDeJuego = ModoDeJuego::Jugando;

    // --- Scene references (set before Awake, by the scene that builds the manager; optional ones may stay
    // null). The doors (HUD, renderer, audio, analytics, camera shake, clock, main camera) come as one struct.
    PuertasDeGameplay puertas;
    MngVidaYPuntos* mngVidaYPuntos = nullptr;
    // Local-to-world matrix of the zero-time line marker (its up axis is the input plane's normal).
    std::optional<glm::mat4> posicionTiempoCero;
    FinDeTransicion* transicion = nullptr;
    // Whether a finger's pointer is over a control of the user interface (such a press presses no rail).
    std::function<bool(int fingerId)> punteroSobreUI;
    // Asked to hide the menus' currency bar during the first frames; optional.
    std::function<void()> ocultarBarraSuperior;

    // --- State.
    std::shared_ptr<LevelData> levelData;
    std::shared_ptr<DefinicionDificultad const> dificultad;
    std::vector<double> trackBeatTimes;
    int32_t indiceMenorEnLaZona = 0;
    int32_t indiceMayorEnLaZona = 0;
    int32_t indiceCabezalEditando = 0;
    double ultimoTiempoRegistrado = 0.0;
    bool objetivoCompletado = false;
    bool perdiste = false;
    bool ganaste = false;
    bool goingBackwards = false;
    // Why the chosen level could not be read (it then plays as an empty level); empty when it loaded.
    std::string errorDeCarga;

    // --- Editing state (editing mode only).
    // Per rail, the level's notes of that rail in ascending segundo: the same note objects as notasLevel.
    std::vector<std::vector<NotaPtr>> notasPorRiel;
    // Per rail, the edit in progress (a press being followed), or null when the rail is free.
    struct EdicionDeRiel;
    std::vector<std::shared_ptr<EdicionDeRiel>> notasSiendoEditadaPorRiel;
    // The level as loaded (after its damaged notes were dropped), for undoing every change.
    std::shared_ptr<LevelData> levelDataOriginal;
    // The level's name when prepared (the save dialog's default).
    std::string customLevelName;
    // What loading dropped from the level (notes past the song's end, overlapping or over the cap).
    int32_t notasDescartadasAlCargar = 0;
    // Step-by-step history of the edits (undo / redo).
    HistorialDeEdicion historial;
    // The metronome: a tick on every beat the clock passes while the song plays in the editor.
    bool metronomo = false;

    // --- Events.
    Event<> AlGanar;
    Event<> AlPerder;
    Event<int32_t> AlTocarRiel;
    Event<int32_t> AlSoltarRiel;
    Event<int32_t> AlFallarNota;
    Event<Nota*> AlTocarNota;
    // The level clock at the press that hit a note's head (set just before AlTocarNota fires for it).
    double segundoDelUltimoGolpe = 0.0;
    Event<Nota*> AlPerderNota;
    Event<Nota*, double> AlCargarNotaLarga;
    // The player paused, resumed (the rewind starts) or was revived: the moments a replay keeps.
    Event<> AlPausar;
    Event<> AlReanudar;
    Event<> AlRevivir;
    // A pass of the practice loop ended (its tally is vueltasDeBucle.back()); the next one begins after it.
    Event<> AlTerminarVuelta;

    MngGameplay();
    ~MngGameplay();
    MngGameplay(const MngGameplay&) = delete;
    MngGameplay& operator=(const MngGameplay&) = delete;

    static MngGameplay* Singleton() { return singleton_; }

    // --- Lifecycle.
    void Awake();
    void Start();
    void Update();
    // The frame's update with its real step handed in (the rewind and the loss slow-down follow it).
    void Update(float dtReal);
    void OnDestroy();

    // --- Properties.
    bool Editando() const { return elegirModoDeJuego == ModoDeJuego::Editando; }
    const std::shared_ptr<LevelData>& LevelDataRef();
    std::vector<NotaPtr>& Notas();
    double Tiempo() const { return puertas.director ? puertas.director->Time() : 0.0; }
    // The clock judgement uses: at real moment `tiempoReal` (or now, when negative), less the audio offset.
    double TiempoDeJuicio(double tiempoReal = -1.0) const;
    // The clock the notes are drawn at: the judged clock, drawn ahead by the visual offset.
    double TiempoVisible() const { return Tiempo() + (desfaseVisual - desfaseAudio) * ritmo; }
    void Tiempo(double t);
    double TiempoNormalizado() const;
    void TiempoNormalizado(double v);
    int32_t CantidadSeccionesRiel();
    std::vector<bool>& RielesTocados();
    int32_t DivisionDeBeats() const { return establecerDivisorDeBeats ? divisionDeBeats : 0; }
    int32_t Combo() const;
    float Puntos() const;
    float Vida() const;
    Plane PlanoInputEnMundo() const;

    // --- Loading.
    void CargarLevelData(bool nivelVacio);
    void PrepararLevelData();
    void PrepararLevelData(std::shared_ptr<LevelData> levelDataNuevo);

    // --- Flow.
    void StartGame();
    void Play();
    void Pause();
    void ResumeFromPause();
    void Rebobinar();
    void Ganar();
    void Perder(bool porObjetivos);
    void TriggerPerder();
    void Revivir();
    void DirectorPlay();
    void DirectorStopped();

    // --- Practice (src/gameplay/practica/MngGameplayPractica.cpp).
    // The clock and the song go to A; every note from A on is fresh again (the ones before A are out of the
    // pass), the presses in course are let go, and score, combo, life and misses start over.
    void EmpezarTramo();
    // At B: the pass is tallied, then the next begins (or, after the last of vueltasMaximas, the run is won).
    void TerminarTramo();
    // Whether the run may not fail now (inside a practice loop).
    bool SinDerrota() const { return practica.HayBucle() && !Editando(); }
    // The frame's practice step: at B the pass ends; a life that ran out comes back full.
    void PasoDePractica();

    // --- Objectives.
    void ChequearObjetivosCumplidos();
    bool ObjetivoFueConseguido() const;

    // --- Editing mode (src/gameplay/editor/MngGameplayEditando.cpp).
    void DownEditando(float x, float y, int fingerId, double tiempoReal = -1.0);
    void DownBorrandoNota(float x, float y, int fingerId);
    bool BorrandoNotas() const { return borrandoNotas_; }
    void BorrandoNotas(bool v);
    void BorrarNota(const NotaPtr& nota);
    void LimpiarNivel();
    void DeshacerCambiosNivel();
    // One step of the history back or forward; false when there is none.
    bool Deshacer();
    bool Rehacer();
    void SaveAndBack(const std::string& nombre);
    void DontSaveAndBack();
    void SaveAndPlay(const std::string& nombre);
    void EditLevel();
    // The editor's transport: play / pause (erase mode off first), and steps of the clock along the grid or
    // the song's beats.
    void AlternarReproduccion();
    void SaltarEnGrilla(int pasos);
    void SaltarDeBeat(int pasos);
    // Test-play: the level as it stands is played from a little before the clock (the notes before that
    // point are left out); losing, winning, or ending the test (TerminarPrueba) brings the editor back with
    // the notes and the clock where they were, at the start of the next update (never inside a note's
    // handlers).
    void ProbarDesdeAqui();
    void TerminarPrueba();
    bool Probando() const { return probando_; }
    double segundosAntesDeProbar = 2.0;
    // The share control: the level as it stands, as a short link.
    void CompartirNivel();
    // The app is quitting: an unnamed or empty level that was never saved as created loses its file.
    void AlSalirDeLaAplicacion();
    // The grid's division of a beat (1, 2, 3, 4, 6, 8; 0 for the fine internal grid): the grid is rebuilt
    // and the playhead index found again.
    void CambiarDivisionDeBeats(int32_t division);
    // Song seconds of the grid's last time and of the song's last beat (notes end there at the latest).
    double FinDeCancion() const { return finDeCancion_; }
    // The note count over which a press on an empty spot makes no note.
    static constexpr size_t kMaxNotas = LevelData::MAX_NOTAS_CUSTOM;

    // --- Window and judgement.
    void ActualizarIndicesEnLaZona();
    // Moves the window to clock time t and loses the notes it passes (t after the last update or move).
    void MoverVentanaHasta(double t);
    void Down(const Touch& touch);
    void Hold(const Touch& touch);
    // A press at a screen point by a finger; tiempoReal is when it happened (in the frame clock's base),
    // or a negative value for "now".
    void DownJugando(float x, float y, int fingerId, double tiempoReal = -1.0);
    // The press entry shared by touches and keys, past the user-interface check.
    void PresionarEnPantalla(float x, float y, int fingerId, double tiempoReal);
    int32_t BotonMasCercano(float x, float y) const;
    // A screen point placed on the input plane, in the zero-time marker's local space.
    std::optional<glm::vec3> PuntoEnDestino(float x, float y) const;
    glm::vec3 BotonEnMundo(int32_t riel) const;
    // The screen point of a rail's touch area centre.
    glm::vec2 BotonEnPantalla(int32_t riel) const;
    // The two timing windows, for the pure hit-window queries (VentanaDeGolpe.h).
    Ventanas VentanasDeGolpe() const { return {anticipoPermitido * ritmo, retrasoPermitido * ritmo}; }
    bool NotaEnVentanaTemporal(int32_t indice) const;
    bool NotaEnVentanaTemporal(const Nota& nota, double tiempo) const;
    float PrecisionDeToque(double apuntado, double tocado) const;
    static float PrecisionDeToque(double apuntado, double tocado, double anticipo, double retraso);
    float PrecisionDeNotaLarga(double tocado, double total) const;
    bool ElTiempoEstaDentroDelRango() const { return ElTiempoEstaDentroDelRango(TiempoDeJuicio()); }
    bool ElTiempoEstaDentroDelRango(double t) const;
    void BloquearNota(Nota* nota);
    void EventoDeSoltarRiel(int32_t riel, int fingerId);
    void TocandoColaDeNotaLarga(Nota* nota, int fingerId);
    // What the clock brought by real time `tiempoReal` inside the frame's step, in the order it happened:
    // every long note still held whose end it reached completes, every note whose window closed is lost.
    // The frame calls it ahead of each input record, so a press is counted after what happened before it
    // and before what happened after it (the combo does not depend on the frame rate).
    void CompletarNotasLargasHasta(double tiempoReal);

    // The scoring definition in force (the installed one, or built-in defaults).
    const DefinicionDePuntajesCombosEtc& Definicion() const;
    // The campaign level being played, or null for a user level.
    struct NivelDeCampaniaInfo {
        TypeOfObjective objetivo;
        int32_t cantidad;
        int32_t indice;
    };
    std::optional<NivelDeCampaniaInfo> NivelDeCampaniaEnJuego() const;

    // Number of per-press listener records alive (rail releases and long-note holds).
    size_t EscuchasActivas() const;

private:
    // --- Editing mode.
    void PrepararEdicion();
    void ReconstruirNotasPorRiel();
    void EdicionesCuadro();
    void TickMetronomo(double t0, double t);
    void SincronizarMetronomo();  // after a jump of the clock: the beats it skipped give no tick
    void NotasCambiaron();
    void CancelarEdiciones();
    void Mensaje(const std::string& clave, const std::string& argumento = {});
    int32_t SanearParaEditar(LevelData& nivel);
    void RegistrarPaso();
    bool PasoDeHistorial(bool adelante);
    // Names the level, marks it as made and writes it; false (the player told why) when it cannot.
    bool GuardarConNombre(const std::string& nombre);
    bool EsDedoDeScroll(int fingerId) const;
    struct Borrado;
    std::vector<std::shared_ptr<Borrado>> borrados_;
    bool borrandoNotas_ = false;
    bool probando_ = false;
    float fuerzaDeSacudida_ = 0.0f;  // the camera shake's strength before a pause took it to 0
    bool terminarPrueba_ = false;
    void CerrarPrueba();
    double puntoDePrueba_ = 0.0;
    EstadoDeNotas notasDePrueba_;
    double finDeCancion_ = 0.0;
    std::vector<double> beatsDeCancion_;
    int32_t indiceMetronomo_ = 0;

    struct Escucha;
    void Liberar(Escucha& e);
    void MoverVentanaEntre(double t);
    void CompletarNotaLarga(Escucha& e, double prev);
    std::shared_ptr<Escucha> NuevaEscucha(int fingerId);
    void PasoRebobinado(float dtReal);
    void PasoRalentizacion(float dtReal);
    void MostrarRenderer(bool v);

    static inline MngGameplay* singleton_ = nullptr;
    std::vector<bool> rielesTocados_;
    std::vector<Subscription> suscripciones_;  // the dispatcher's, the clock's and the entrance's events
    std::vector<std::shared_ptr<Escucha>> escuchas_;
    TweenTiempoReal rebobinado_;
    TweenTiempoReal ralentizacion_;
    int framesDeInicio_ = -1;  // first-frames routine: 1 = stop the player in the next update
    bool despierto_ = false;
};

}  // namespace rieles
