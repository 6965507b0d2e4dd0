#pragma once
// The calibration's metronome: a click track made at the mixer's sample rate with every click starting on a
// whole sample frame, so the beats are exact on the sample clock. The track is one clip (a lead-in of
// silence, then a click on every beat, the first of every bar higher); playing it through the game's mixer
// puts every click on the frame its beat names, whatever the frame rate does meanwhile.

#include "engine/audio/AudioClip.h"

#include <cstdint>
#include <vector>

namespace rieles {

struct PistaDeClics {
    static constexpr double kBpm = 90.0;           // 32000 frames a beat at 48 kHz, 29400 at 44.1 kHz
    static constexpr int kBeats = 32;              // beats to tap along (at least 16 are needed)
    static constexpr int kBeatsPorCompas = 4;
    static constexpr double kEntradaSegundos = 1.5;  // silence before the first click
    static constexpr double kClicSegundos = 0.035;

    int sampleRate = 48000;
    // Frame of each beat's click in the track, and the same as seconds of the track (frame / rate, exact).
    std::vector<std::int64_t> frames;
    std::vector<double> beats;

    static PistaDeClics Para(int sampleRate);
    double Periodo() const { return 60.0 / kBpm; }
    // Seconds of the track: the last beat, half a beat after it and the click's tail.
    double Duracion() const;
    // The clip (mono) with a click starting exactly on each beat's frame.
    ClipPtr Clip() const;
};

}  // namespace rieles
