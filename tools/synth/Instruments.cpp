/*
 * Synthesises drums, pitched voices and noise sweeps sample by sample and adds them to a stereo
 * buffer. Each instrument hands ForEachFrame a function that computes one sample from the time
 * since the note began, and keeps its oscillator phases and filter states in local variables
 * between samples. Frames must therefore be visited once each and in order. Because notes are
 * added rather than written over, they can be rendered in any sequence; the delay and the mixer at
 * the end work on whole buffers instead.
 */
#include "synth/Instruments.h"

#include <algorithm>
#include <cmath>

namespace rieles::synth {
namespace {

// Rounds to the nearest frame; a negative time becomes frame 0.
size_t FrameAt(double t) { return static_cast<size_t>(std::max(0.0, t) * kSampleRate + 0.5); }

// Calls f with the absolute frame and the seconds since the note's start. It stops at the end of
// the buffer, so a note that begins too late draws nothing. Time is computed from i instead of
// being summed, which keeps rounding errors from piling up.
template <typename F>
void ForEachFrame(StereoBuffer& out, double t0, double len, F&& f) {
    size_t start = FrameAt(t0);
    size_t n = static_cast<size_t>(len * kSampleRate);
    for (size_t i = 0; i < n && start + i < out.Frames(); ++i) f(start + i, static_cast<double>(i) / kSampleRate);
}

}  // namespace

void Kick(StereoBuffer& out, double t0, float vel, float pan) {
    double phase = 0;
    ForEachFrame(out, t0, 0.45, [&](size_t fr, double t) {
        // The pitch drops from 155 Hz towards 45 Hz. Since it changes, phase sums the cycles per
        // frame; sin(2 * pi * hz * t) would give the wrong pitch during the drop.
        double hz = 45.0 + 110.0 * std::exp(-t * 28.0);
        phase += hz / kSampleRate;
        double amp = std::exp(-t * 7.5) * (t < 0.002 ? t / 0.002 : 1.0);
        // The click stays outside the 2 ms fade-in of amp, so the hit has an immediate edge.
        double click = std::exp(-t * 400.0) * 0.3;
        out.Add(fr, static_cast<float>(vel * (std::sin(2 * kPi * phase) * amp + click)), pan);
    });
}

void Snare(StereoBuffer& out, double t0, float vel, float pan, uint32_t seed) {
    Noise n(seed);
    OnePole hp, lp;
    hp.SetCutoff(900);
    lp.SetCutoff(7000);
    double phase = 0;
    ForEachFrame(out, t0, 0.3, [&](size_t fr, double t) {
        phase += (185.0 + 40.0 * std::exp(-t * 40.0)) / kSampleRate;
        float tone = static_cast<float>(std::sin(2 * kPi * phase) * std::exp(-t * 22.0) * 0.6);
        // The noise is kept roughly between 900 and 7000 Hz and fades more slowly than the tone,
        // so it forms the end of the sound.
        float noise = lp.Low(hp.High(n.Next())) * static_cast<float>(std::exp(-t * 14.0));
        out.Add(fr, vel * (tone + noise * 0.9f), pan);
    });
}

void HiHat(StereoBuffer& out, double t0, float vel, bool open, float pan, uint32_t seed) {
    Noise n(seed);
    OnePole hp1, hp2;
    hp1.SetCutoff(6500);
    hp2.SetCutoff(8000);
    // The decay matches the length chosen below: a closed hat is down to about 2 percent after
    // 0.09 s, an open one to about 3 percent after 0.5 s.
    double decay = open ? 7.0 : 45.0;
    ForEachFrame(out, t0, open ? 0.5 : 0.09, [&](size_t fr, double t) {
        float s = hp2.High(hp1.High(n.Next()));
        out.Add(fr, vel * s * static_cast<float>(std::exp(-t * decay)), pan);
    });
}

void Clap(StereoBuffer& out, double t0, float vel, float pan) {
    Noise n(21);
    OnePole hp, lp;
    hp.SetCutoff(1200);
    lp.SetCutoff(5000);
    ForEachFrame(out, t0, 0.25, [&](size_t fr, double t) {
        // three quick bursts then a tail
        double env = 0;
        // A burst must be skipped before its start k: at t = 0 the exponent for k = 0.022 would be
        // positive and give a gain of about 52.
        for (double k : {0.0, 0.011, 0.022}) env += (t >= k) ? std::exp(-(t - k) * 180.0) : 0.0;
        env += (t >= 0.03) ? 0.5 * std::exp(-(t - 0.03) * 18.0) : 0.0;
        out.Add(fr, vel * lp.Low(hp.High(n.Next())) * static_cast<float>(env), pan);
    });
}

void Cymbal(StereoBuffer& out, double t0, double len, float vel, float pan) {
    Noise n(77);
    OnePole hp;
    hp.SetCutoff(4500);
    ForEachFrame(out, t0, len, [&](size_t fr, double t) {
        // Dividing by len makes the decay reach e^-4, about 2 percent, at the end of any length.
        double env = std::exp(-t * 4.0 / len) * std::min(1.0, t / 0.003);
        out.Add(fr, vel * hp.High(n.Next()) * static_cast<float>(env), pan);
    });
}

void Bass(StereoBuffer& out, double t0, double dur, double midi, float vel) {
    OnePole lp1, lp2;
    double hz = NoteHz(midi);
    double phase = 0, sub = 0;
    Adsr env{0.004, 0.12, 0.55, 0.05};
    ForEachFrame(out, t0, env.Length(dur), [&](size_t fr, double t) {
        phase += hz / kSampleRate;
        sub += hz * 0.5 / kSampleRate;
        // The cutoff falls from 1580 Hz towards 180 Hz, which makes the pluck. The sine an octave
        // below is added after the filters, so it stays when the saw has turned dull.
        lp1.SetCutoff(180.0 + 1400.0 * std::exp(-t * 14.0));
        lp2.SetCutoff(900.0);
        float s = lp2.Low(lp1.Low(Saw(phase))) + 0.35f * static_cast<float>(std::sin(2 * kPi * sub));
        out.Add(fr, vel * s * static_cast<float>(env.At(t, dur)), 0.0f);
    });
}

void Pad(StereoBuffer& out, double t0, double dur, const std::vector<int>& midis, float vel, double brightness) {
    Adsr env{0.35, 0.5, 0.8, 0.6};
    int k = 0;
    for (int m : midis) {
        double hz = NoteHz(m);
        // Spreads the notes evenly from -0.6 to 0.6, so three notes sit at -0.6, 0 and 0.6. A
        // single note is centred, which also avoids dividing by zero.
        float pan = midis.size() > 1 ? -0.6f + 1.2f * static_cast<float>(k) / static_cast<float>(midis.size() - 1) : 0;
        OnePole lp;
        lp.SetCutoff(700.0 * brightness + hz);
        double p1 = 0.13 * k, p2 = 0.41 * k;
        ForEachFrame(out, t0, env.Length(dur), [&](size_t fr, double t) {
            // Two saws 0.3 percent above and below the note beat slowly against each other: at 220
            // Hz they differ by 1.32 Hz.
            p1 += hz * 1.003 / kSampleRate;
            p2 += hz * 0.997 / kSampleRate;
            float s = lp.Low(0.5f * (Saw(p1) + Saw(p2)));
            out.Add(fr, vel * s * static_cast<float>(env.At(t, dur)) / static_cast<float>(midis.size()), pan);
        });
        ++k;
    }
}

void Lead(StereoBuffer& out, double t0, double dur, double midi, float vel, float pan) {
    OnePole lp;
    double hz = NoteHz(midi);
    double phase = 0;
    Adsr env{0.008, 0.15, 0.7, 0.08};
    ForEachFrame(out, t0, env.Length(dur), [&](size_t fr, double t) {
        // Vibrato of 0.6 percent starts after 0.18 s. Its sine begins at zero there, so the pitch
        // does not jump.
        double vib = t > 0.18 ? 1.0 + 0.006 * std::sin(2 * kPi * 5.5 * (t - 0.18)) : 1.0;
        phase += hz * vib / kSampleRate;
        lp.SetCutoff(900.0 + 3200.0 * std::exp(-t * 6.0));
        float s = lp.Low(0.6f * Square(phase, 0.3) + 0.4f * Saw(phase * 1.002));
        out.Add(fr, vel * s * static_cast<float>(env.At(t, dur)), pan);
    });
}

void Bell(StereoBuffer& out, double t0, double dur, double midi, float vel, float pan) {
    double hz = NoteHz(midi);
    const double ratios[] = {1.0, 2.0, 2.76, 4.07};
    const double amps[] = {1.0, 0.5, 0.3, 0.15};
    // The decay rates are divided by dur, so short and long bells have the same shape; higher
    // partials die faster. The amplitudes add up to 1.95, and the factor 0.5 keeps the peak below
    // vel.
    ForEachFrame(out, t0, dur, [&](size_t fr, double t) {
        double s = 0;
        for (int i = 0; i < 4; ++i)
            s += amps[i] * std::sin(2 * kPi * hz * ratios[i] * t) * std::exp(-t * (3.0 + 3.0 * i) / dur);
        double attack = std::min(1.0, t / 0.002);
        out.Add(fr, static_cast<float>(vel * s * attack * 0.5), pan);
    });
}

void Glide(StereoBuffer& out, double t0, double dur, double fromMidi, double toMidi, float vel, int wave,
           float pan) {
    double phase = 0;
    ForEachFrame(out, t0, dur, [&](size_t fr, double t) {
        double u = t / dur;
        // Interpolates note numbers, not Hz, so each semitone takes equal time: from 48 to 84 the
        // halfway point is 66.
        phase += NoteHz(fromMidi + (toMidi - fromMidi) * u) / kSampleRate;
        float s = wave == 0 ? static_cast<float>(std::sin(2 * kPi * phase))
                : wave == 1 ? Triangle(phase)
                : wave == 2 ? Square(phase, 0.5) * 0.6f
                            : Saw(phase) * 0.6f;
        double env = std::min(1.0, t / 0.004) * std::min(1.0, (dur - t) / 0.03);
        out.Add(fr, static_cast<float>(vel * s * env), pan);
    });
}

void NoiseSweep(StereoBuffer& out, double t0, double dur, double fromHz, double toHz, float vel, float pan,
                uint32_t seed) {
    Noise n(seed);
    OnePole lp, hp;
    ForEachFrame(out, t0, dur, [&](size_t fr, double t) {
        double u = t / dur;
        // Moves by equal ratios, so both frequencies must be above zero. From 800 to 5000 Hz the
        // middle is 2000 Hz, with the filters at 3000 and 1000 Hz.
        double hz = fromHz * std::pow(toHz / fromHz, u);
        lp.SetCutoff(hz * 1.5);
        hp.SetCutoff(hz * 0.5);
        double env = std::sin(kPi * std::min(1.0, u));
        out.Add(fr, vel * hp.High(lp.Low(n.Next())) * static_cast<float>(env), pan);
    });
}

void PingPongDelay(StereoBuffer& buf, double delaySeconds, float feedback, float mix) {
    size_t d = static_cast<size_t>(delaySeconds * kSampleRate);
    // A delay shorter than one frame leaves the buffer as it is and would make i % d divide by
    // zero.
    if (d == 0) return;
    std::vector<float> dl(d, 0.0f), dr(d, 0.0f);
    OnePole damp;
    damp.SetCutoff(3500);
    for (size_t i = 0; i < buf.Frames(); ++i) {
        size_t k = i % d;
        float inL = buf.L(i), inR = buf.R(i);
        float outL = dl[k], outR = dr[k];
        // Each slot is read before it is overwritten, so it returns what was stored d frames ago.
        // The lines are crossed: a sound on the left echoes on the right after d frames, then on
        // the left after 2 * d. Only the path into the left line is damped.
        dl[k] = damp.Low(inR + outR * feedback);
        dr[k] = inL + outL * feedback;
        buf.L(i) = inL + outL * mix;
        buf.R(i) = inR + outR * mix;
    }
}

void MixInto(StereoBuffer& dst, StereoBuffer& src, float gain) {
    // The destination does not grow; source frames past its end are left out.
    size_t n = std::min(dst.Frames(), src.Frames());
    for (size_t i = 0; i < n; ++i) {
        dst.L(i) += src.L(i) * gain;
        dst.R(i) += src.R(i) * gain;
    }
}

}  // namespace rieles::synth
