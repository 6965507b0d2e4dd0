#pragma once
// Making and playing replays on a gameplay scene.
//
// The recorder sees every frame's input records as the scene dispatches them and keeps them as replay
// events: touches by the rail under them (so a playback on another screen size presses the same rails),
// keys by rail and by which of the rail's keys it was. A touch held on its rail at the frame's own time (what
// the engine reports for a finger that stays down) is not stored: the frame's rule gives it back. A frame
// where the rule would not give back exactly what was dispatched is stored whole.
//
// The moments of the run itself that change what input does — a pause (the clock stops), a resume (the
// rewind) and a revive — are kept as events before the frame they came before.
//
// The player feeds a scene the recorded input frame by frame through the same dispatch, from the same
// stamps, with each frame's own real step, and afterwards compares what the run came to with what the replay
// says.

#include "gameplay/EscenaGameplay.h"
#include "gameplay/replay/Repeticion.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace rieles {

// Fingerprints: of a prepared level's notes (time, length, rail, kind), and of their judgement (precision,
// held time, blocked, touched).
uint64_t HuellaDeNotas(std::span<const NotaPtr> notas);
uint64_t HuellaDeJuicios(std::span<const NotaPtr> notas);

// The fingers down and the rail under each, in the order they went down: what the frame's rule holds.
class DedosAbajo {
public:
    struct Dedo {
        int32_t dedo;
        int8_t riel;
    };
    const std::vector<Dedo>& Lista() const { return dedos_; }
    // The touch records of a frame, in dispatch order, move fingers down, onto other rails and up.
    void Actualizar(std::span<const Repeticion::Evento> registros);
    // The frame's touch records from its stored ones: those, then a hold at the frame's time for every finger
    // down before it that none of them names, in dispatch order.
    std::vector<Repeticion::Evento> Reconstruir(std::vector<Repeticion::Evento> guardados, double tiempoDelCuadro,
                                                uint32_t cuadro) const;

private:
    std::vector<Dedo> dedos_;
};

class GrabadorDeRepeticion {
public:
    // Starts recording a built scene; `cabecera` carries what was chosen (level, rails, frame step); the
    // version, windows, offsets and the level's fingerprint are filled in here. `relojDeCancion`: the scene's
    // clock follows its song, so each frame's real time and clock are kept too.
    // `entradaPropia`: the scene's entrance is ended from outside (a transition), so its frame is kept.
    void Empezar(EscenaGameplay& escena, Repeticion cabecera, bool relojDeCancion = false, bool entradaPropia = false);
    bool Grabando() const { return escena_ != nullptr; }
    uint32_t Cuadros() const { return rep_.cuadros; }
    // Stops recording and fills in the outcome.
    Repeticion Terminar(EscenaGameplay& escena);

private:
    void Cuadro(const EntradaDeCuadro& e, std::span<const SucesoDeEntrada> sucesos);
    EscenaGameplay* escena_ = nullptr;
    Repeticion rep_;
    DedosAbajo dedos_;
    bool relojDeCancion_ = false;
    Subscription entrada_;
    std::vector<Subscription> momentos_;  // pause, resume and revive
};

class ReproductorDeRepeticion {
public:
    explicit ReproductorDeRepeticion(Repeticion rep) : rep_(std::move(rep)) {}
    const Repeticion& Datos() const { return rep_; }

    // Starts playing into a built scene: its windows and offsets become the replay's. False, with the reason,
    // when the scene's level is not the replay's.
    [[nodiscard]] bool Empezar(EscenaGameplay& escena, std::string* why);
    // Before each frame the engine runs: ends the scene's entrance at the frame the run's ended and brings
    // the run's pauses, resumes and revives (each frame's input brings them too, when this was not called).
    void AntesDelCuadro();
    uint32_t CuadrosJugados() const { return cuadro_; }
    bool Terminada() const { return cuadro_ >= rep_.cuadros; }
    // Whether the scene came to the replay's outcome; otherwise `why` names the first difference.
    [[nodiscard]] bool Coincide(const EscenaGameplay& escena, std::string* why) const;

    // What a recorded pause, resume or revive does to the scene (by default the manager's own Pause,
    // ResumeFromPause and Revivir; a window also shows or hides its panels).
    std::function<void()> pausar, reanudar, revivir;

private:
    void Cuadro(EntradaDeCuadro& e);
    void Momentos(uint32_t hasta);
    std::size_t siguienteMomento_ = 0;
    Repeticion rep_;
    EscenaGameplay* escena_ = nullptr;
    DedosAbajo dedos_;
    uint32_t cuadro_ = 0;
    bool entrada_ = false;
    std::size_t siguiente_ = 0;
    std::size_t siguienteExplicito_ = 0;
    glm::vec2 fuera_{0.0f};  // a screen point on no rail
};

// The outcome of a run, as a replay keeps it.
Repeticion::Desenlace DesenlaceDe(const EscenaGameplay& escena);

}  // namespace rieles
