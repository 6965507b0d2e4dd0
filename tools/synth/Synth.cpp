/*
 * Provides the basic parts of the synthesiser: pitch conversion, noise, envelopes, filter tuning,
 * waveforms and a stereo buffer that can be saved. Oscillators take a phase in cycles that the
 * caller advances, and samples are summed as floats without a limit. Levels are brought into range
 * only by the soft clip, the normalising step or the clamp when writing to disk.
 */
#include "synth/Synth.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace rieles::synth {

// Note 69 is 440 Hz and 12 notes double it, so 81 gives 880. Fractions are allowed, which glides
// depend on.
double NoteHz(double midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0); }

float Noise::Next() {
    // A state of zero would stay zero and give a constant -1.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The low 24 bits fit a float exactly and map to -1 up to just below 1.
    return static_cast<float>(state_ & 0xFFFFFFu) / static_cast<float>(0x800000u) - 1.0f;
}

double Adsr::At(double t, double held) const {
    if (t < 0) return 0;
    auto level = [&](double u) {
        if (u < attack) return u / attack;
        u -= attack;
        if (u < decay) return 1.0 - (1.0 - sustain) * (u / decay);
        return sustain;
    };
    // The release starts from the level reached at held, so a note let go during its attack does
    // not jump. Zero attack, decay or release skips its division.
    if (t < held) return level(t);
    double r = t - held;
    if (r >= release) return 0;
    return level(held) * (1.0 - r / release);
}

void OnePole::SetCutoff(double hz) {
    // The clamp keeps the cutoff below half the sample rate. Only the coefficient changes, so it
    // can be retuned on every frame of a note.
    double x = std::exp(-2.0 * kPi * std::clamp(hz, 10.0, kSampleRate * 0.45) / kSampleRate);
    a_ = static_cast<float>(1.0 - x);
}

// Only the fraction of the phase counts: 2.25 acts as 0.25, where the saw is -0.5 and the triangle
// 0.
float Saw(double phase) { return static_cast<float>(2.0 * (phase - std::floor(phase)) - 1.0); }
float Square(double phase, double width) { return (phase - std::floor(phase)) < width ? 1.0f : -1.0f; }
float Triangle(double phase) {
    double p = phase - std::floor(phase);
    return static_cast<float>(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
}

StereoBuffer::StereoBuffer(double seconds)
    : left_(static_cast<size_t>(std::max(0.0, seconds) * kSampleRate), 0.0f), right_(left_.size(), 0.0f) {}

void StereoBuffer::Add(size_t frame, float sample, float pan) {
    if (frame >= left_.size()) return;
    float p = std::clamp(pan, -1.0f, 1.0f);
    // Square roots keep the power constant across the pan; a centred sample enters both sides at
    // about 0.707.
    left_[frame] += sample * std::sqrt(0.5f * (1.0f - p));
    right_[frame] += sample * std::sqrt(0.5f * (1.0f + p));
}

void StereoBuffer::Normalise(float peak, double fadeSeconds) {
    float m = 0.0f;
    for (size_t i = 0; i < Frames(); ++i) m = std::max({m, std::fabs(left_[i]), std::fabs(right_[i])});
    // A silent buffer is not scaled, which avoids dividing by zero.
    if (m > 1e-9f) {
        float g = peak / m;
        for (size_t i = 0; i < Frames(); ++i) { left_[i] *= g; right_[i] *= g; }
    }
    // Limited to half the buffer so that the two ramps cannot overlap. The first and last frames
    // become 0.
    size_t fade = std::min(Frames() / 2, static_cast<size_t>(fadeSeconds * kSampleRate));
    for (size_t i = 0; i < fade; ++i) {
        float g = static_cast<float>(i) / static_cast<float>(fade);
        left_[i] *= g; right_[i] *= g;
        left_[Frames() - 1 - i] *= g; right_[Frames() - 1 - i] *= g;
    }
}

void StereoBuffer::SoftClip(float drive) {
    // Dividing by tanh(drive) keeps an input of 1 at 1. With drive 1.2, 0.5 rises to about 0.64
    // and no output exceeds about 1.2.
    float norm = std::tanh(drive);
    for (size_t i = 0; i < Frames(); ++i) {
        left_[i] = std::tanh(left_[i] * drive) / norm;
        right_[i] = std::tanh(right_[i] * drive) / norm;
    }
}

// Returns an empty string on success, otherwise a message. Writing to a temporary name and
// renaming it last means a failed write does not replace an existing file.
std::string WriteAudio(const std::filesystem::path& path, StereoBuffer& buffer, bool mono) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return "cannot create " + path.parent_path().string() + ": " + ec.message();
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = mono ? 1 : 2;
    info.format = (path.extension() == ".flac" ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
    auto tmp = path;
    tmp += ".tmp";
    SNDFILE* f = sf_open(tmp.c_str(), SFM_WRITE, &info);
    if (!f) return "cannot write " + tmp.string() + ": " + sf_strerror(nullptr);
    std::vector<float> frames;
    frames.reserve(buffer.Frames() * static_cast<size_t>(info.channels));
    for (size_t i = 0; i < buffer.Frames(); ++i) {
        if (mono) {
            frames.push_back(std::clamp(0.5f * (buffer.L(i) + buffer.R(i)), -1.0f, 1.0f));
        } else {
            frames.push_back(std::clamp(buffer.L(i), -1.0f, 1.0f));
            frames.push_back(std::clamp(buffer.R(i), -1.0f, 1.0f));
        }
    }
    sf_count_t want = static_cast<sf_count_t>(buffer.Frames());
    // Counts frames, not samples, so want is the same for mono and stereo.
    sf_count_t wrote = sf_writef_float(f, frames.data(), want);
    sf_close(f);
    if (wrote != want) return "short write to " + tmp.string();
    std::filesystem::rename(tmp, path, ec);
    if (ec) return "cannot rename " + tmp.string() + ": " + ec.message();
    return {};
}

}  // namespace rieles::synth
