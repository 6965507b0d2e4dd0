#pragma once
// Two cues for where the beat falls that onsets alone can miss, from a long-window spectrum (about 93 ms, a
// frame every half of it): the pitch-class profile (chroma), because chords and bass notes change on beats
// (most often on the first beat of a bar), and the level of the kick drum's range (40-120 Hz), which rises on
// beats. Snare strokes, strums and hi-hats played off the beat often make the stronger onsets; these two tell
// the beat from the stroke half a beat away.

#include <array>
#include <cstddef>
#include <vector>

namespace rieles::content {

inline constexpr int kPitchClasses = 12;
using Chroma = std::array<float, kPitchClasses>;

struct BeatCueFrame {
    Chroma chroma{};        // energy of each pitch class between 55 Hz and 2.5 kHz, scaled to unit length (silence: 0)
    float kickLevel = 0;    // log energy of 40-120 Hz
};

// Feeds decoded mono samples through the long-window spectrum.
class BeatCueExtractor {
public:
    explicit BeatCueExtractor(int sampleRate);

    // The frames completed by these samples are appended to `out`.
    void Push(const float* samples, size_t count, std::vector<BeatCueFrame>& out);
    double FrameSeconds() const { return frameSeconds_; }
    double OffsetSeconds() const { return offsetSeconds_; }  // time of frame 0 (its window's centre)

private:
    BeatCueFrame Frame();
    size_t size_ = 0, hop_ = 0;
    double frameSeconds_ = 0, offsetSeconds_ = 0;
    std::vector<float> ring_;  // the last `size_` samples
    size_t filled_ = 0, sinceFrame_ = 0;
    std::vector<float> window_;  // Hann
    std::vector<float> cos_, sin_, re_, im_;
    std::vector<int> binClass_;  // pitch class of each spectrum bin, -1 outside the range
    size_t kickFrom_ = 1, kickTo_ = 2;
};

// A song's cue frames, with running sums of the profiles so the mean profile of any stretch costs one
// subtraction.
class BeatCues {
public:
    BeatCues() = default;
    BeatCues(const std::vector<BeatCueFrame>& frames, double frameSeconds, double offsetSeconds);

    bool Empty() const { return kick_.size() < 2; }
    // 1 - cosine between the mean profile of [t - span, t) and of [t, t + span): 0 for no change, up to 1.
    double HarmonicChangeAt(double seconds, double spanSeconds) const;
    // The largest rise of the kick range's level from one frame to the next within a frame of t.
    double KickAt(double seconds) const;

private:
    Chroma Sum(long from, long to) const;  // frames [from, to), clamped to the song
    std::vector<std::array<double, kPitchClasses>> sums_;  // sums_[i]: frames [0, i)
    std::vector<float> kick_;
    double frameSeconds_ = 0, offsetSeconds_ = 0;
};

}  // namespace rieles::content
