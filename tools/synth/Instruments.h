#pragma once
// The instruments of our songs and sound effects. Each renders one note into a buffer, starting at a time in
// seconds; all of them are deterministic.

#include "synth/Synth.h"

#include <vector>

namespace rieles::synth {

void Kick(StereoBuffer& out, double t0, float vel, float pan = 0.0f);
void Snare(StereoBuffer& out, double t0, float vel, float pan = 0.0f, uint32_t seed = 7);
void HiHat(StereoBuffer& out, double t0, float vel, bool open, float pan = 0.0f, uint32_t seed = 11);
void Clap(StereoBuffer& out, double t0, float vel, float pan = 0.0f);
// Crash-like noise swell that decays over `len` seconds.
void Cymbal(StereoBuffer& out, double t0, double len, float vel, float pan = 0.0f);

// Low saw bass through a low-pass with a plucky envelope.
void Bass(StereoBuffer& out, double t0, double dur, double midi, float vel);
// Soft detuned pad of several notes, spread in stereo.
void Pad(StereoBuffer& out, double t0, double dur, const std::vector<int>& midis, float vel, double brightness = 1.0);
// Pulse lead with vibrato and a filter envelope.
void Lead(StereoBuffer& out, double t0, double dur, double midi, float vel, float pan = 0.0f);
// Bell / pluck: a few decaying partials (coins, stars, menu clicks).
void Bell(StereoBuffer& out, double t0, double dur, double midi, float vel, float pan = 0.0f);
// A tone whose pitch glides from one note to another (sweeps, risers, falls).
void Glide(StereoBuffer& out, double t0, double dur, double fromMidi, double toMidi, float vel, int wave,
           float pan = 0.0f);
// Filtered noise burst whose cutoff moves from one frequency to another (whooshes, sprays).
void NoiseSweep(StereoBuffer& out, double t0, double dur, double fromHz, double toHz, float vel, float pan = 0.0f,
                uint32_t seed = 3);

// Stereo feedback delay (ping-pong) applied in place.
void PingPongDelay(StereoBuffer& buf, double delaySeconds, float feedback, float mix);

// Mixes `src` into `dst` with a gain.
void MixInto(StereoBuffer& dst, StereoBuffer& src, float gain);

}  // namespace rieles::synth
