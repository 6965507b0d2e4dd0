#pragma once
// Builds the end-of-level screens of the heads-up display: the win screen with its prize chest and the lose
// screen, each a dimmed full screen with a panel, wired to the display's replay, menu and next-level buttons.

#include "gameplay/ResultadoFinal.h"

#include <functional>

namespace rieles {

class Transform;
class UIGameplay;
class MngGameplay;
class MngVidaYPuntos;
class UIPuntajeFinal;
class UIPopLose;

struct PantallasFinales {
    UIPuntajeFinal* win = nullptr;
    UIPopLose* lose = nullptr;
};

// Under `raiz` (the display's canvas object); the display's pop-up fields and button lists are filled in.
// `tiempos` hands the win screen the run's hit timing (none: the timing block stays hidden).
PantallasFinales ConstruirPantallasFinales(UIGameplay& ui, Transform* raiz, MngGameplay& gameplay,
                                           MngVidaYPuntos& vidaYPuntos, std::function<TiemposDeCorrida()> tiempos = {});

}  // namespace rieles
