#pragma once
// The calibration's estimate: taps on a click track (or on a flashing marker) against the beats they were
// meant for give timing errors; the median of the errors, after dropping the taps far from the rest, is the
// offset to propose, shown with the spread of the taps kept.

#include <optional>
#include <span>
#include <vector>

namespace rieles {

struct EstimacionDeDesfase {
    double desfaseMs = 0.0;   // the median error of the taps kept (positive: the taps came late)
    double dispersionMs = 0.0;  // their standard deviation
    int usados = 0;
    int descartados = 0;
};

struct EstimadorDeDesfase {
    static constexpr int kToquesMinimos = 16;
    // A tap is an outlier when it lies further from the median than this many robust deviations
    // (1.4826 × the median absolute deviation), taken between kDistanciaMinimaMs and kDistanciaMaximaMs (so
    // half the taps astray cannot widen it without end).
    static constexpr double kDesviaciones = 3.0;
    static constexpr double kDistanciaMinimaMs = 20.0;
    static constexpr double kDistanciaMaximaMs = 80.0;

    // The error of each tap against the nearest beat (ms; taps before the first beat or after the last one
    // by more than half a beat interval are left out).
    static std::vector<double> Errores(std::span<const double> toques, std::span<const double> beats);
    // Nothing until at least kToquesMinimos errors are given, or when fewer than that are left after
    // dropping the outliers.
    static std::optional<EstimacionDeDesfase> Estimar(std::span<const double> erroresMs);
};

}  // namespace rieles
