#pragma once
// A replay: the input of one run (every press, hold and release that reached the dispatcher, and the rail
// keys going down and up), stamped to the run's own real time, with what is needed to play it again the
// same way — the level, the rail count, the hit windows, the rate, the offsets, the frame steps and the
// program version — and the run's outcome (score, combo, life and a fingerprint of every note's judgement),
// so a playback can prove it came to the same result.
//
// The file is compact and strict: little-endian binary with a magic word, the format and program version
// first (a file from another version is refused by name before anything else is read), varint counts with
// caps, and a checksum of the whole content at the end. Anything malformed is an error with the reason.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rieles {

struct Repeticion {
    static constexpr uint16_t kFormato = 2;
    static constexpr std::size_t kBytesMaximos = 64u << 20;
    static constexpr uint32_t kCuadrosMaximos = 4'000'000;  // over 18 hours at 60 frames per second
    static constexpr uint32_t kEventosMaximos = 4'000'000;
    static constexpr std::size_t kTextoMaximo = 4096;

    // The version of the program that made (and may play) a replay.
    static const char* VersionDelPrograma();

    enum class Tipo : uint8_t {
        Abajo = 0,        // a touch (or the mouse) went down
        Arriba = 1,       // it went up
        Mantener = 2,     // it was held at another moment or on another rail than the frame's rule gives
        TeclaAbajo = 3,   // a rail key went down (dedo: which of the rail's keys, 0 the keyboard's)
        TeclaArriba = 4,
        // Moments of the run itself, between two frames (cuadro: the frame they came before): the player
        // paused (the clock stops), resumed (the rewind starts) or was revived.
        Pausa = 5,
        Reanudar = 6,
        Revivir = 7,
    };
    static constexpr int kTipos = 8;
    struct Evento {
        uint32_t cuadro = 0;   // index of the frame it was dispatched in (from 0, the scene's first frame)
        Tipo tipo = Tipo::Abajo;
        int32_t dedo = 0;      // finger id (-1 the mouse), or the key's slot on its rail
        int8_t riel = -1;      // the rail under the touch when it was dispatched; -1 none (or a control)
        double tiempo = 0.0;   // real time since the scene was built (a run with clocks: the frame clock's own)
    };

    // --- What was played.
    std::string version;
    int32_t campania = -1;     // campaign level index, or -1 for a level file
    std::string archivo;       // the level file, when not a campaign level
    std::string cancion;       // the file's song id (empty: the file's own)
    int32_t rieles = 0;        // the file's rail count (0: its own)
    uint64_t huellaDelNivel = 0;  // of the prepared notes (HuellaDeNotas)
    double anticipo = 0.15, retraso = 0.15;
    double ritmo = 1.0;
    double desfaseAudioMs = 0.0, desfaseVisualMs = 0.0;

    // --- The frames: a fixed step (seconds) for all of them, or each one's own step when pasoFijo is 0.
    double pasoFijo = 0.0;
    uint32_t cuadros = 0;
    std::vector<float> pasos;  // one per frame when pasoFijo is 0
    // For a run whose clock followed its song (the window): each frame's real time at its end (the frame
    // clock's own, as its events) and the level clock after its step, so a playback takes the very same steps.
    struct PasoReal {
        double real = 0.0;
        double reloj = 0.0;
    };
    std::vector<PasoReal> relojes;  // empty, or one per frame
    // The frame before which the scene's entrance ended and its clock started (-1: by the scene's own
    // timer, as headless runs do).
    int64_t cuadroDeEntrada = -1;
    std::vector<Evento> eventos;  // in dispatch order
    // Frames whose holds are all listed (no touch is held by the frame's rule in them).
    std::vector<uint32_t> cuadrosExplicitos;

    // --- What it came to.
    struct Desenlace {
        float puntos = 0.0f;
        int32_t maxCombo = 0;
        float vida = 0.0f;
        bool gano = false;
        bool perdio = false;
        uint64_t huellaDeJuicios = 0;  // HuellaDeJuicios of the notes at the end
        std::vector<int32_t> notasPorPrecision;
    } desenlace;

    std::string Escribir() const;
    // Reads a replay made by this program version; nullopt with the reason otherwise.
    static std::optional<Repeticion> Leer(std::string_view bytes, std::string* why);
};

}  // namespace rieles
