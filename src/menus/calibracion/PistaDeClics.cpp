#include "menus/calibracion/PistaDeClics.h"

#include <cmath>
#include <numbers>

namespace rieles {

PistaDeClics PistaDeClics::Para(int sampleRate) {
    PistaDeClics p;
    p.sampleRate = sampleRate > 0 ? sampleRate : 48000;
    const double rate = static_cast<double>(p.sampleRate);
    for (int k = 0; k < kBeats; ++k) {
        const auto f = static_cast<std::int64_t>(std::llround((kEntradaSegundos + k * p.Periodo()) * rate));
        p.frames.push_back(f);
        p.beats.push_back(static_cast<double>(f) / rate);
    }
    return p;
}

double PistaDeClics::Duracion() const {
    return (beats.empty() ? kEntradaSegundos : beats.back()) + Periodo() * 0.5 + kClicSegundos;
}

ClipPtr PistaDeClics::Clip() const {
    const double rate = static_cast<double>(sampleRate);
    const auto total = static_cast<std::size_t>(std::ceil(Duracion() * rate));
    std::vector<float> s(total, 0.0f);
    const auto largo = static_cast<std::size_t>(kClicSegundos * rate);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        // A woodblock-like tick: a sine that starts at its peak (the onset is the beat's very frame) and dies
        // away fast; the first beat of a bar higher and louder.
        const bool fuerte = k % kBeatsPorCompas == 0;
        const double hz = fuerte ? 1760.0 : 1320.0;
        const double amp = fuerte ? 0.9 : 0.7;
        const auto inicio = static_cast<std::size_t>(frames[k]);
        for (std::size_t i = 0; i < largo && inicio + i < total; ++i) {
            const double t = static_cast<double>(i) / rate;
            s[inicio + i] = static_cast<float>(amp * std::cos(2.0 * std::numbers::pi * hz * t) * std::exp(-t / 0.008));
        }
    }
    return AudioClip::FromSamples("calibration clicks", 1, sampleRate, std::move(s));
}

}  // namespace rieles
