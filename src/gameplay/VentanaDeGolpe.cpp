/*
 * Turns a moment in time into answers about notes sorted by time. A press looks for its note from
 * the lower edge on, while an update moves both edges forward and hands back what the lower one
 * left behind. Nothing is kept between calls, so the caller stores the edges and passes them in
 * again.
 */
#include "gameplay/VentanaDeGolpe.h"

#include <cmath>

namespace rieles {

float PrecisionDeToque(double apuntado, double tocado, const Ventanas& v) {
    const double ventana = tocado > apuntado ? v.retraso : v.anticipo;
    if (ventana <= 0.0) return tocado == apuntado ? 1.0f : 0.0f;
    return static_cast<float>(1.0 - std::abs(tocado - apuntado) / ventana);
}

bool NotaEnVentanaTemporal(double segundo, double t, const Ventanas& v) {
    return t - v.retraso < segundo && segundo < t + v.anticipo;
}

int32_t NotaQueGolpea(std::span<const NotaPtr> notas, int32_t desde, int32_t hasta, int32_t riel, double t,
                      const Ventanas& v) {
    const auto n = static_cast<int32_t>(notas.size());
    for (int32_t i = std::max(desde, 0); i < n; ++i) {
        const Nota& nota = *notas[static_cast<size_t>(i)];
        // The notes are in time order, so once one lies beyond the early window no later one can
        // be hit.
        if (i > hasta && nota.segundo >= t + v.anticipo) break;
        if (!nota.Tocada() && !nota.bloqueada && nota.posicion == riel && NotaEnVentanaTemporal(nota.segundo, t, v))
            return i;
    }
    return -1;
}

BordesDeVentana MoverVentana(std::span<const NotaPtr> notas, int32_t menor, int32_t mayor, double t, const Ventanas& v) {
    BordesDeVentana b{menor, mayor, {}};
    const auto n = static_cast<int32_t>(notas.size());
    for (int32_t i = menor; i < n; ++i) {
        const Nota& nota = *notas[static_cast<size_t>(i)];
        // With retraso 0.25 and t 10, a note at exactly 9.75 counts as passed, matching the strict
        // bound in NotaEnVentanaTemporal.
        if (nota.segundo > t - v.retraso) {
            b.menor = i;
            break;
        }
        if (!nota.Tocada() && !nota.bloqueada) b.pasadas.push_back(i);
        // With no later note to stop at, the edge stays on the last index, so it remains a valid
        // one.
        if (i == n - 1) b.menor = i;
    }
    for (int32_t i = mayor; i < n; ++i) {
        if (notas[static_cast<size_t>(i)]->segundo > t + v.anticipo) {
            b.mayor = i;
            break;
        }
        if (i == n - 1) b.mayor = i;
    }
    return b;
}

}  // namespace rieles
