#pragma once
// The hit window as pure queries over a level's note list (sorted by time): how precise a tap is, whether a
// note is inside its time window at a moment, which note a press hits, and which notes the window has left
// behind. No scene and no clock of their own: the gameplay manager and the bot call them with the time and
// the two windows.

#include "level/Nota.h"

#include <cstdint>
#include <span>
#include <vector>

namespace rieles {

// How early and how late (seconds) a note may be hit.
struct Ventanas {
    double anticipo = 1.0;
    double retraso = 1.0;
};

// 1 - |tocado - apuntado| / window: the late window for a late touch, the early one otherwise. 1 exactly on
// time, 0 at the edge of the window. A window of 0 gives 1 for an exact touch and 0 otherwise.
float PrecisionDeToque(double apuntado, double tocado, const Ventanas& v);

// Whether a note at `segundo` can be hit at time t: t - retraso < segundo < t + anticipo (both strict).
bool NotaEnVentanaTemporal(double segundo, double t, const Ventanas& v);

// The note a press at time t on rail `riel` hits: the earliest note, from index `desde` (the window's lower
// edge) on, that is neither touched nor blocked, lies on that rail and is inside its time window. `hasta` is
// the window's upper edge as the last update left it; a press may lie a little later, so the search goes on
// past it while notes can still be inside the press's own window. -1 when no note is hit.
int32_t NotaQueGolpea(std::span<const NotaPtr> notas, int32_t desde, int32_t hasta, int32_t riel, double t,
                      const Ventanas& v);

// Where the window's edges are at time t, moved forward from where they were, and the notes the lower edge
// passed while they were neither touched nor blocked (in order): those are lost.
struct BordesDeVentana {
    int32_t menor = 0;
    int32_t mayor = 0;
    std::vector<int32_t> pasadas;
};
BordesDeVentana MoverVentana(std::span<const NotaPtr> notas, int32_t menor, int32_t mayor, double t, const Ventanas& v);

}  // namespace rieles
