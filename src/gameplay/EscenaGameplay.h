#pragma once
// A gameplay scene built for a song, headless: the timeline clock, the camera and the zero-line marker that
// place touches on the input plane, the gameplay manager, the keeper, keyboard lanes and an optional bot. The
// parts built beside it (heads-up display, rails renderer, analytics, audio, camera shake) come in as one
// struct of doors when it is built; an absent door is left out.
//
// The level comes from the global state (a campaign level or the user level), as in the game.

#include "engine/render/Camera.h"
#include "gameplay/BotAutoplay.h"
#include "gameplay/MngGameplay.h"
#include "gameplay/MngInputBasico.h"
#include "gameplay/MngVidaYPuntos.h"
#include "gameplay/Puertos.h"
#include "gameplay/RelojDeNivel.h"
#include "gameplay/ResultadoFinal.h"
#include "gameplay/TecladoRieles.h"
#include "gameplay/editor/TecladoEditor.h"

#include <memory>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace rieles {

// What a run of a level came to.
struct ResultadoDePartida {
    float puntos = 0.0f;
    float puntajeMaximo = 0.0f;
    float estrellas = 0.0f;
    int32_t maxCombo = 0;
    int32_t notas = 0;
    std::vector<std::pair<std::string, int>> notasPorPrecision;  // in the definition's order
    float vida = 0.0f;
    float vidaMaxima = 0.0f;
    bool gano = false;
    bool perdio = false;
    int64_t cuadros = 0;
    double segundosDeJuego = 0.0;
    double cuadrosPorSegundo = 0.0;  // frames simulated per second of wall time
    double maxDiferenciaPrecisionMs = 0.0;  // the bot's planning check (0 when no bot played)
    int tapsVerificados = 0;
    // How far the hits on notes' heads were from the notes' times (positive: late).
    TiemposDeCorrida tiempos;
    double errorPeorMs = 0.0;  // the largest in size, with its sign
    int32_t notasNoAlcanzadas = 0;  // notes the run ended before (neither hit nor missed)
    double offsetAudioMs = 0.0;     // the audio offset the run was judged with
    // A practice run: its rate and loop, and the tally of each finished pass (the counts above are then the
    // last pass's, over the notes between A and B).
    std::optional<Practica> practica;
    std::vector<MngGameplay::VueltaDeBucle> vueltas;

    std::string ToJSON() const;
    std::string ToTexto() const;
};

// The input of one gameplay frame, as the engine (or a test) hands it in. Times are real times in the frame
// clock's base.
struct EntradaDeCuadro {
    struct CambioDeTecla {
        KeyCode tecla;
        bool abajo;
        double tiempo;
    };
    std::vector<Touch> toques;           // every touch record of the frame; a finger may have several
    EstadoMouse mouse;                   // read when there are no touches
    std::vector<CambioDeTecla> teclas;   // rail keys (and in editing mode the editor's) that went down or up
    double tiempo = 0.0;                 // the frame's real time: held fingers, buttons and keys hold then
    float deltaTime = 0.0f;              // the frame's real step
};

// One input record of a frame as it is dispatched: a touch record or a rail key change.
struct SucesoDeEntrada {
    double tiempo;
    const MngInputBasico::Registro* registro;
    const EntradaDeCuadro::CambioDeTecla* tecla;
};

class EscenaGameplay {
public:
    struct Opciones {
        int anchoPantalla = 720;
        int altoPantalla = 1280;
        float segundosTransicion = 0.5f;  // the entrance transition's length (its end starts the clock)
        double colaDeCancion = 2.0;       // seconds of timeline after the last note or beat
        std::optional<double> duracion;   // the timeline's length; by default from the level and the song
    };

    explicit EscenaGameplay(Opciones opciones);
    EscenaGameplay() : EscenaGameplay(Opciones{}) {}
    ~EscenaGameplay();
    EscenaGameplay(const EscenaGameplay&) = delete;
    EscenaGameplay& operator=(const EscenaGameplay&) = delete;

    // Wires the doors (the clock and the camera default to the scene's own), creates the components (Awake),
    // then runs their first-run step (Start).
    void Construir(PuertasDeGameplay puertas = {});
    bool Construida() const { return construida_; }
    // One frame of dt seconds of real time: the frame clock steps, then the frame runs with the queued input
    // (and the bot's presses of the stretch, when a bot plays).
    void Cuadro(float dt);
    // One gameplay frame, once the frame clock has stepped. The one place the order of a frame is written;
    // the window, headless runs, the bot and the tests all come through here.
    void PasoDeCuadro(EntradaDeCuadro entrada);
    // Whether the bot's presses reach this scene through the engine's input (the engine-run scene injects
    // them a frame ahead) instead of being handed to the frame directly.
    bool botPorElMotor = false;
    // Frames until the level is won or lost, or the limit passes; returns the frames run.
    int64_t JugarHastaElFinal(float dt, int64_t maxCuadros);

    // Queues a touch for the next frame's dispatch (its time should lie inside that frame).
    void Inyectar(const Touch& t) { pendientes_.push_back(t); }
    void Toque(int fingerId, glm::vec2 pos, TouchPhase fase, double tiempo);
    // Queues a rail key going down or up for the next frame, stamped at real time `tiempo`.
    void Tecla(KeyCode tecla, bool abajo, double tiempo) { pendientesTeclas_.push_back({tecla, abajo, tiempo}); }
    // Press / release of rail r by a finger at the next frame, stamped at real time `tiempo`.
    void TocarRiel(int riel, int fingerId, double tiempo);
    void SoltarRiel(int riel, int fingerId, double tiempo);

    // Replaces each frame's input before anything reads it (a replay being played).
    std::function<void(EntradaDeCuadro&)> fuenteDeEntrada;
    // Sees each frame's input records in the order they are about to be dispatched (a replay being made).
    std::function<void(const EntradaDeCuadro&, std::span<const SucesoDeEntrada>)> alDespachar;
    // The real time at which the scene was built (replays stamp their events from it).
    double InicioReal() const { return inicioReal_; }

    void UsarBot(BotAutoplay::Opciones opciones);
    BotAutoplay* Bot() { return bot_.get(); }

    double TiempoReal() const;  // real time of the current frame
    ResultadoDePartida Resultado() const;

    Opciones opciones;
    RelojDeNivel reloj;
    Camera camara;
    FinDeTransicion transicion;
    MngGameplay gameplay;
    MngVidaYPuntos vidaYPuntos;
    TecladoRieles teclado;
    TecladoEditor tecladoEditor;
    EstadoMouse mouse;
    int eventosGanar = 0;
    int eventosPerder = 0;

private:
    void AvanzarReloj();
    std::vector<Touch> pendientes_;
    std::vector<EntradaDeCuadro::CambioDeTecla> pendientesTeclas_;
    std::unique_ptr<BotAutoplay> bot_;
    bool transicionTerminada_ = false;
    double inicioReal_ = 0.0;
    double ultimoReal_ = 0.0;
    int64_t cuadros_ = 0;
    // The timing of every note's first hit, for the result.
    std::unordered_set<const Nota*> golpeadas_;
    TiemposDeCorrida tiempos_;
    double errorPeorMs_ = 0.0;
    Subscription golpes_;
    bool construida_ = false;
};

// The timeline length for a level: the end of its last note or the song's last beat, whichever is later,
// plus a tail.
double DuracionDeNivel(const LevelData& nivel, const std::vector<double>& beats, double cola);

}  // namespace rieles
