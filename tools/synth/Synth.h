#pragma once
// A small deterministic synthesiser: oscillators, envelopes, filters and a stereo mix buffer. Everything is
// computed from the arguments alone (noise comes from a seeded generator), so the same program always renders
// the same samples on every machine.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rieles::synth {

inline constexpr int kSampleRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;

// Frequency of a MIDI note number (69 = A4 = 440 Hz).
double NoteHz(double midiNote);

// Deterministic white noise in -1 .. 1 (xorshift32).
class Noise {
public:
    explicit Noise(uint32_t seed = 0x9e3779b9u) : state_(seed ? seed : 1u) {}
    float Next();

private:
    uint32_t state_;
};

// Attack-decay-sustain-release envelope, evaluated at time t (s) for a note held `held` seconds.
struct Adsr {
    double attack = 0.005, decay = 0.1, sustain = 0.7, release = 0.1;
    double At(double t, double held) const;
    double Length(double held) const { return held + release; }
};

// One-pole low-pass filter (6 dB/octave); run it twice for a steeper slope.
class OnePole {
public:
    void SetCutoff(double hz);
    float Low(float x) { y_ += a_ * (x - y_); return y_; }
    float High(float x) { return x - Low(x); }

private:
    float a_ = 1.0f, y_ = 0.0f;
};

// Band-limited-enough waveforms of a phase in 0 .. 1.
float Saw(double phase);
float Square(double phase, double width = 0.5);
float Triangle(double phase);

// Interleaved stereo float buffer.
class StereoBuffer {
public:
    explicit StereoBuffer(double seconds);
    size_t Frames() const { return left_.size(); }
    double Seconds() const { return static_cast<double>(Frames()) / kSampleRate; }
    // Adds a mono sample at `frame` with a pan in -1 (left) .. 1 (right); frames outside are dropped.
    void Add(size_t frame, float sample, float pan = 0.0f);
    float& L(size_t i) { return left_[i]; }
    float& R(size_t i) { return right_[i]; }
    // Scales to the given peak (leaving silence alone) and applies a short fade at both ends.
    void Normalise(float peak, double fadeSeconds = 0.004);
    // Soft limiter on both channels.
    void SoftClip(float drive);

private:
    std::vector<float> left_, right_;
};

// Writes the buffer with libsndfile; the format follows the extension (.wav: 16-bit PCM, .flac: 16-bit FLAC).
// Parent folders are created. Returns an error text, or empty on success.
std::string WriteAudio(const std::filesystem::path& path, StereoBuffer& buffer, bool mono = false);

}  // namespace rieles::synth
