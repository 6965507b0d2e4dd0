/*
 * Works out a finished run's numbers: CalcularResultado walks the notes once for the level counts,
 * precision and score, and two plain functions turn a score share into gold.
 * TiemposDeCorrida::Agregar takes hit errors one at a time and keeps running sums, so mean and
 * spread are current after each accepted hit without a stored list of errors.
 */
#include "gameplay/ResultadoFinal.h"

#include <algorithm>
#include <cmath>

namespace rieles {

ResultadoDeCorrida CalcularResultado(const std::vector<std::shared_ptr<Nota>>& notas,
                                     const DefinicionDePuntajesCombosEtc& def) {
    ResultadoDeCorrida r;
    const auto& niveles = def.valorDePrecisions;
    r.notasPorPrecision.assign(niveles.size(), 0);
    if (notas.empty()) return r;
    double impacto = 0.0;
    float puntajeSimple = 0.0f;  // single precision, as the live score is kept
    double puntajeLargo = 0.0;
    for (const auto& n : notas) {
        if (!n) continue;
        const ValorDePrecision* p = def.PrecisionDeNota(*n, true);
        if (p) {
            // The level's index is its distance from the start of the definition's list, which
            // needs PrecisionDeNota to point into that same list.
            const auto i = static_cast<std::size_t>(p - niveles.data());
            if (i < r.notasPorPrecision.size()) ++r.notasPorPrecision[i];
            impacto += p->impactoEnCalculoDePrecision;
        }
        const float mult = static_cast<float>(DefinicionDePuntajesCombosEtc::Mult(n->comboBonus));
        const float puntos = def.puntos ? (*def.puntos)[n->Tipo()] : 0.0f;
        puntajeSimple += (p ? p->porcentajePuntaje : 0.0f) * puntos * mult;
        const double cola = def.puntos ? (*def.puntos)[TipoDeNota::ColaDeLarga] : 0.0;
        puntajeLargo += n->duracionTocado * cola * mult;
    }
    r.precision = static_cast<float>(impacto / static_cast<double>(notas.size()));
    r.puntajeFinal = static_cast<double>(puntajeSimple) + puntajeLargo;
    return r;
}

int OroGanado(double puntaje, double puntajeMaximo, float d) {
    const double w = std::trunc(static_cast<double>(d) * 150.0 + 50.0);
    const double v = std::trunc(static_cast<double>(d) * 100.0);
    const double parte = puntajeMaximo > 0.0 && std::isfinite(puntaje) ? puntaje / puntajeMaximo : 0.0;
    // A share of 0.5 with d = 0.5 gives W = 125 and V = 50, so 62.5 + 50 + 50 = 162.5, paid as
    // 162.
    return static_cast<int>(std::trunc(parte * w + 50.0 + v));
}

int OroDeRepeticion(int oro) { return static_cast<int>(std::nearbyint(static_cast<double>(oro) * 0.5)); }

void TiemposDeCorrida::Agregar(double e, int riel) {
    if (!std::isfinite(e)) return;
    if (riel >= 0 && riel < 64) {
        if (porRiel.size() <= static_cast<std::size_t>(riel)) porRiel.resize(static_cast<std::size_t>(riel) + 1);
        DeRiel& r = porRiel[static_cast<std::size_t>(riel)];
        ++r.golpes;
        // Running mean without a sum: errors of 10 then 20 give 10, then 10 + (20 - 10) / 2 = 15.
        r.mediaMs += (e - r.mediaMs) / r.golpes;
    }
    ++golpes;
    suma_ += e;
    sumaCuadrados_ += e * e;
    mediaMs = suma_ / golpes;
    // With nearly equal errors, rounding can push the difference just below zero; the floor at 0
    // keeps the root from giving NaN.
    desviacionMs = std::sqrt(std::max(0.0, sumaCuadrados_ / golpes - mediaMs * mediaMs));
    if (e < -kAFavorMs) ++tempranos;
    if (e > kAFavorMs) ++tardios;
    const double ancho = 2.0 * kVentanaMs / kCubetas;
    int i = static_cast<int>(std::floor((e + kVentanaMs) / ancho));
    // Bins are 20 ms wide, so an error of 0 falls in bin 7 of 0 to 14; +150 works out as 15 and is
    // clamped into the last bin, as later errors are.
    i = std::clamp(i, 0, kCubetas - 1);
    ++histograma[static_cast<std::size_t>(i)];
}

}  // namespace rieles
