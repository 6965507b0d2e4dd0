#pragma once
// One level played headless through the engine's own frame loop, as `rieles autoplay` and `rieles replay`
// run it: the chosen level in the global state, a gameplay scene with the given windows and offsets, an
// optional bot whose touches go through the engine's input, frames of a fixed step until the level is won
// or lost (or a frame limit), and the result.

#include "app/PreparacionDeNivel.h"
#include "gameplay/BotAutoplay.h"
#include "gameplay/Desfases.h"
#include "gameplay/EscenaGameplay.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace rieles {

struct PartidaSinVentana {
    EleccionDeNivel nivel;
    double paso = 1.0 / 60.0;  // seconds per frame
    double anticipo = 0.15, retraso = 0.15;
    Desfases desfases;
    double ritmo = 1.0;
    Practica practica;  // a practice run (`ritmo` is its rate)
    std::optional<BotAutoplay::Opciones> bot;
    // At most this many frames (by default the level's length and a minute more).
    std::optional<int64_t> cuadrosMaximos;
    // After the scene is built, before its first frame; false (with the reason) stops the run.
    std::function<bool(EscenaGameplay&, std::string* why)> alConstruir;
    // Before each frame (a replay sets the frame's own step), with the frame's index.
    std::function<void(int64_t cuadro, double* paso)> antesDelCuadro;
    // After the last frame, with the scene still alive.
    std::function<void(EscenaGameplay&)> alTerminar;
};

// Plays it; false with the reason when the level cannot be prepared or played.
[[nodiscard]] bool JugarSinVentana(const PartidaSinVentana& partida, ResultadoDePartida* resultado, std::string* why);

}  // namespace rieles
