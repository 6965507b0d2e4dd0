/*
 * Turns taps and beats, both in seconds, into signed errors in milliseconds, then into one robust
 * offset. Errores pairs each tap with its nearest beat, and Estimar takes a median, drops the
 * errors far from it and takes the median of the rest.
 */
#include "menus/calibracion/EstimadorDeDesfase.h"

#include <algorithm>
#include <cmath>

namespace rieles {

namespace {

// Works on a copy because nth_element reorders it; v must not be empty.
double Mediana(std::vector<double> v) {
    const std::size_t m = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m), v.end());
    const double alto = v[m];
    if (v.size() % 2) return alto;
    // For an even count the other middle value is the largest of the lower part: 1, 3, 5, 9 gives
    // (5 + 3) / 2 = 4.
    return (alto + *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m))) / 2.0;
}

}  // namespace

std::vector<double> EstimadorDeDesfase::Errores(std::span<const double> toques, std::span<const double> beats) {
    std::vector<double> e;
    if (beats.empty()) return e;
    // Half the mean beat interval, or half a second when there is a single beat.
    const double medio = beats.size() > 1 ? (beats.back() - beats.front()) / static_cast<double>(beats.size() - 1) / 2.0 : 0.5;
    for (double t : toques) {
        if (!std::isfinite(t) || t < beats.front() - medio || t > beats.back() + medio) continue;
        const auto it = std::lower_bound(beats.begin(), beats.end(), t);
        double mejor = it != beats.end() ? *it - t : 1e300;
        if (it != beats.begin()) mejor = std::abs(*(it - 1) - t) < std::abs(mejor) ? *(it - 1) - t : mejor;
        // The sign is turned so that late is positive: a tap at 2.05 for the beat at 2.0 gives
        // +50.
        e.push_back(-mejor * 1000.0);
    }
    return e;
}

std::optional<EstimacionDeDesfase> EstimadorDeDesfase::Estimar(std::span<const double> erroresMs) {
    std::vector<double> v;
    for (double e : erroresMs)
        if (std::isfinite(e)) v.push_back(e);
    if (static_cast<int>(v.size()) < kToquesMinimos) return std::nullopt;
    const double m = Mediana(v);
    std::vector<double> desvios;
    for (double e : v) desvios.push_back(std::abs(e - m));
    // A median deviation of 10 ms gives a limit of about 44.5; 2 ms would give 8.9 and is raised
    // to 20, 40 ms would give 178 and is cut to 80.
    const double limite = std::clamp(kDesviaciones * 1.4826 * Mediana(desvios), kDistanciaMinimaMs, kDistanciaMaximaMs);
    std::vector<double> kept;
    for (double e : v)
        if (std::abs(e - m) <= limite) kept.push_back(e);
    if (static_cast<int>(kept.size()) < kToquesMinimos) return std::nullopt;
    EstimacionDeDesfase r;
    r.desfaseMs = Mediana(kept);
    double suma = 0.0, cuadrados = 0.0;
    for (double e : kept) suma += e;
    const double media = suma / static_cast<double>(kept.size());
    for (double e : kept) cuadrados += (e - media) * (e - media);
    r.dispersionMs = std::sqrt(cuadrados / static_cast<double>(kept.size()));
    r.usados = static_cast<int>(kept.size());
    r.descartados = static_cast<int>(v.size() - kept.size());
    return r;
}

}  // namespace rieles
