#pragma once
// The playfield's geometry and its window of notes in view, as plain functions.
//
// All lengths are in the local space of the zero-line marker: x across the rails, z along them away from the
// player. Progress p of a point: the far end of the rails (z = longitudTotal) is 0, the zero line is 1.

#include <cstdint>
#include <vector>

namespace rieles::RielesGeometria {

// Width of one of `n` equal rails spread over `anchoTotal` with gaps of `espacioProporcional` × anchoTotal.
inline float AnchoRieles(float anchoTotal, float espacioProporcional, int n) {
    if (n < 1) n = 1;
    return anchoTotal * (1.0f - espacioProporcional * static_cast<float>(n - 1)) / static_cast<float>(n);
}

// Local x of the centre of rail `riel`.
inline float XDeRiel(float anchoRieles, float espacioEntreRieles, float anchoTotal, int riel) {
    return anchoRieles * 0.5f - anchoTotal * 0.5f + (anchoRieles + espacioEntreRieles) * static_cast<float>(riel);
}

// Progress of the song time `tiempoBuscado` when the clock shows `t` and `tiempoFuturo` seconds are in view;
// inverted (editing) the future lies towards the player.
inline float ProgresoDeTiempo(double tiempoBuscado, double t, double tiempoFuturo, bool invertir) {
    const double s = invertir ? -1.0 : 1.0;
    return static_cast<float>(1.0 - s * (tiempoBuscado - t) / tiempoFuturo);
}

// Local z of progress p (unclamped).
inline float ZDeProgreso(float p, float longitudTotal, float zDestino) {
    return longitudTotal + (zDestino - longitudTotal) * p;
}

// What a note must offer to be shown: its start, its end and how much of it has been held.
// Specialise for a note type whose members differ.
template <class NotaT>
struct NotaAcceso {
    static double Segundo(const NotaT& n) { return n.segundo; }
    static double Duracion(const NotaT& n) { return n.duracion; }
    static double DuracionTocado(const NotaT& n) { return n.duracionTocado; }
    static double SegundoFinal(const NotaT& n) { return n.segundo + n.duracion; }
    static double SegundoConDuracionTocada(const NotaT& n) { return n.segundo + n.duracionTocado; }
    static bool Tocada(const NotaT& n) { return n.tocada; }
    static bool Bloqueada(const NotaT& n) { return n.bloqueada; }
    static int Posicion(const NotaT& n) { return n.posicion; }
};

struct RangoVisible {
    std::int32_t menor = -1;
    std::int32_t mayor = -1;
};

// The range at the start of a clip: the first note still ending after t - v, and the first note starting
// after t + v (the range includes that first note beyond the look-ahead).
template <class NotaT, class A = NotaAcceso<NotaT>>
RangoVisible RangoInicial(const std::vector<NotaT>& notas, double t, double v) {
    RangoVisible r;
    for (std::size_t i = 0; i < notas.size() && (r.menor == -1 || r.mayor == -1); ++i) {
        if (r.menor == -1 && A::SegundoFinal(notas[i]) > t - v) r.menor = static_cast<std::int32_t>(i);
        if (r.mayor == -1 && A::Segundo(notas[i]) > t + v) r.mayor = static_cast<std::int32_t>(i);
    }
    if (r.menor == -1 && r.mayor == -1) r.menor = r.mayor = 0;
    else if (r.menor == -1) r.menor = r.mayor;
    else if (r.mayor == -1) r.mayor = r.menor;
    return r;
}

// Moves the range from clock t0 to clock t, starting where the last scan stopped. `unoAntes` (the space bar
// held) starts the forward scan of the lower end one note earlier.
template <class NotaT, class A = NotaAcceso<NotaT>>
void ActualizarRango(const std::vector<NotaT>& notas, RangoVisible& r, double t0, double t, double v, bool unoAntes) {
    const auto n = static_cast<std::int32_t>(notas.size());
    if (n == 0) return;
    const auto at = [&](std::int32_t i) -> const NotaT& { return notas[static_cast<std::size_t>(i)]; };
    if (t >= t0) {
        std::int32_t i = r.menor - (unoAntes ? 1 : 0);
        if (i < 0) i = 0;
        for (r.menor = n - 1; i < n; ++i) {
            if (A::SegundoFinal(at(i)) > t - v) {
                r.menor = i;
                break;
            }
        }
        i = r.mayor < 0 ? 0 : r.mayor;
        for (r.mayor = n - 1; i < n; ++i) {
            if (A::Segundo(at(i)) > t + v) {
                r.mayor = i;
                break;
            }
        }
        return;
    }
    if (r.menor > 0) {
        std::int32_t i = std::min(r.menor, n) - 1;
        r.menor = 0;
        for (; i >= 0; --i) {
            if (A::SegundoFinal(at(i)) <= t - v) {
                r.menor = i + 1;
                break;
            }
        }
    }
    if (r.mayor > 0) {
        std::int32_t i = std::min(r.mayor, n) - 1;
        r.mayor = 0;
        for (; i >= 0; --i) {
            if (A::Segundo(at(i)) <= t + v) {
                r.mayor = i + 1;
                break;
            }
        }
    }
}

}  // namespace rieles::RielesGeometria
