/*
 * Keeps the practice rate on its grid of steps and the loop's ends in order, inside the song and
 * at least kTramoMinimo apart.
 */
#include "gameplay/practica/Practica.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace rieles {

// A rate of 1.0 is step 10, so one step up gives 11, or 1.05; a non-finite rate counts as 1.0.
double Practica::PasoDeRitmo(double r, int pasos) {
    const double base = std::isfinite(r) ? r : 1.0;
    const double n = std::round((base - kRitmoMinimo) / kPasoDeRitmo) + pasos;
    const double maximo = std::round((kRitmoMaximo - kRitmoMinimo) / kPasoDeRitmo);
    return kRitmoMinimo + std::clamp(n, 0.0, maximo) * kPasoDeRitmo;
}

std::string Practica::TextoDeRitmo(double r) { return fmt::format("{:.2f}\u00d7", r); }

Practica& Practica::Elegida() {
    static Practica elegida;
    return elegida;
}

// In a 100-second song with B at 30, setting A to 50 moves B to 51; A itself stops at 99.
void Practica::FijarDesde(double t, double duracion) {
    const double fin = std::max(duracion, kTramoMinimo);
    desde = std::clamp(t, 0.0, fin - kTramoMinimo);
    if (hasta < 0.0) hasta = fin;  // A alone: the loop runs to the song's end
    if (hasta < desde + kTramoMinimo) hasta = std::min(desde + kTramoMinimo, fin);
}

void Practica::FijarHasta(double t, double duracion) {
    const double fin = std::max(duracion, kTramoMinimo);
    hasta = std::clamp(t, kTramoMinimo, fin);
    if (desde < 0.0) desde = 0.0;  // B alone: the loop runs from the start
    if (desde > hasta - kTramoMinimo) desde = std::max(0.0, hasta - kTramoMinimo);
}

}  // namespace rieles
