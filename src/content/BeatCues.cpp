/*
 * Measures how sharply the kick range rises and how much the harmony changes around a given time.
 * BeatCueExtractor takes samples in pieces of any length through a ring buffer and emits a
 * BeatCueFrame per hop once a window is full. BeatCues takes the collected frames with their
 * spacing and offset, which turn seconds into frame indices, and answers 0 where it has nothing to
 * compare.
 */
#include "content/BeatCues.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rieles::content {
namespace {

// In-place radix-2 FFT of re/im (the size is a power of two), with the twiddles cos/sin(-2 pi k / n) for
// k < n / 2 made once.
void Fft(std::vector<float>& re, std::vector<float>& im, const std::vector<float>& cosT, const std::vector<float>& sinT) {
    const size_t n = re.size();
    // Puts the input in bit-reversed order by counting j up from the top bit: for n = 8 it runs 0,
    // 4, 2, 6, 1, 5, 3, 7. The i < j test swaps each pair once, as a second swap would undo the
    // first.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        // One twiddle table serves all stages: for n = 8, len 2 steps through it by 4 and len 8 by
        // 1.
        const size_t half = len / 2, stride = n / len;
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < half; ++k) {
                const float wr = cosT[k * stride], wi = sinT[k * stride];
                const size_t a = i + k, b = a + half;
                const float vr = re[b] * wr - im[b] * wi, vi = re[b] * wi + im[b] * wr;
                re[b] = re[a] - vr;
                im[b] = im[a] - vi;
                re[a] += vr;
                im[a] += vi;
            }
    }
}

constexpr double kLowHz = 55.0, kHighHz = 2500.0;

}  // namespace

BeatCueExtractor::BeatCueExtractor(int sampleRate) {
    // Doubles to the power of two closest in ratio to 93 ms, 1.41 being about the square root of
    // 2: at 44100 Hz the limit is 5782, which gives 4096 samples. Fft and the ring's index masks
    // rely on a power of two.
    size_ = 256;
    while (static_cast<double>(size_ * 2) <= 0.093 * sampleRate * 1.41) size_ *= 2;
    hop_ = size_ / 2;
    frameSeconds_ = static_cast<double>(hop_) / sampleRate;
    offsetSeconds_ = (static_cast<double>(size_) / 2.0) / sampleRate;
    ring_.assign(size_, 0.0f);
    window_.resize(size_);
    for (size_t i = 0; i < size_; ++i)
        window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size_)));
    cos_.resize(size_ / 2);
    sin_.resize(size_ / 2);
    for (size_t k = 0; k < size_ / 2; ++k) {
        const double angle = -2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(size_);
        cos_[k] = static_cast<float>(std::cos(angle));
        sin_[k] = static_cast<float>(std::sin(angle));
    }
    re_.resize(size_);
    im_.resize(size_);
    binClass_.assign(size_ / 2, -1);
    // At 44100 Hz this gives bins 3 to 10, the end being exclusive. The max calls keep bin 0 out
    // and leave at least one bin.
    kickFrom_ = std::max<size_t>(1, static_cast<size_t>(40.0 * static_cast<double>(size_) / sampleRate));
    kickTo_ = std::max(kickFrom_ + 1, static_cast<size_t>(120.0 * static_cast<double>(size_) / sampleRate));
    for (size_t k = 1; k < size_ / 2; ++k) {
        double hz = static_cast<double>(k) * sampleRate / static_cast<double>(size_);
        if (hz < kLowHz || hz > kHighHz) continue;
        // semitones above A (440 Hz), folded onto the octave
        long semis = std::lround(12.0 * std::log2(hz / 440.0));
        // % keeps the sign, hence the added 12: bin 24 at 44100 Hz is 258 Hz, -9 semitones, so
        // class 3.
        binClass_[k] = static_cast<int>(((semis % 12) + 12) % 12);
    }
}

void BeatCueExtractor::Push(const float* samples, size_t count, std::vector<BeatCueFrame>& out) {
    for (size_t i = 0; i < count; ++i) {
        ring_[filled_ & (size_ - 1)] = samples[i];
        ++filled_;
        // The hop that ends at half a window only resets the counter; the first frame comes after
        // size_ samples.
        if (++sinceFrame_ == hop_ && filled_ >= size_) {
            sinceFrame_ = 0;
            out.push_back(Frame());
        } else if (sinceFrame_ == hop_) {
            sinceFrame_ = 0;
        }
    }
}

BeatCueFrame BeatCueExtractor::Frame() {
    // frame k covers samples [k * hop, k * hop + size): the first one once the window is full
    const size_t start = filled_ % size_;  // the oldest sample
    for (size_t i = 0; i < size_; ++i) {
        re_[i] = ring_[(start + i) & (size_ - 1)] * window_[i];
        im_[i] = 0.0f;
    }
    Fft(re_, im_, cos_, sin_);
    BeatCueFrame out;
    double e = 0;
    for (size_t k = kickFrom_; k < kickTo_; ++k) e += re_[k] * re_[k] + im_[k] * im_[k];
    // log1p gives 0 for silence, where a plain log would run to minus infinity.
    out.kickLevel = static_cast<float>(std::log1p(e));
    std::array<double, kPitchClasses> c{};
    for (size_t k = 1; k < size_ / 2; ++k)
        if (binClass_[k] >= 0) c[static_cast<size_t>(binClass_[k])] += std::sqrt(re_[k] * re_[k] + im_[k] * im_[k]);
    double norm = 0;
    for (double v : c) norm += v * v;
    norm = std::sqrt(norm);
    // Near silence the profile stays all zero instead of being divided by almost nothing.
    if (norm > 1e-6)
        for (int p = 0; p < kPitchClasses; ++p) out.chroma[static_cast<size_t>(p)] = static_cast<float>(c[static_cast<size_t>(p)] / norm);
    return out;
}

BeatCues::BeatCues(const std::vector<BeatCueFrame>& frames, double frameSeconds, double offsetSeconds)
    : frameSeconds_(frameSeconds), offsetSeconds_(offsetSeconds) {
    sums_.assign(frames.size() + 1, {});
    kick_.reserve(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        for (int p = 0; p < kPitchClasses; ++p)
            sums_[i + 1][static_cast<size_t>(p)] = sums_[i][static_cast<size_t>(p)] + frames[i].chroma[static_cast<size_t>(p)];
        kick_.push_back(frames[i].kickLevel);
    }
}

double BeatCues::KickAt(double seconds) const {
    if (Empty() || frameSeconds_ <= 0) return 0.0;
    const long at = std::lround((seconds - offsetSeconds_) / frameSeconds_);
    double best = 0;
    // Starts at frame 1 because a rise needs a frame before it. A falling level yields 0, where
    // best begins.
    for (long i = std::max(1L, at - 1); i <= at + 1 && i < static_cast<long>(kick_.size()); ++i)
        best = std::max(best, static_cast<double>(kick_[static_cast<size_t>(i)] - kick_[static_cast<size_t>(i) - 1]));
    return best;
}

Chroma BeatCues::Sum(long from, long to) const {
    // Callers test Empty() first, since a default BeatCues has no sums_ and n would be -1.
    // Stretches outside the song add nothing: Sum(-3, 2) covers frames 0 and 1.
    const long n = static_cast<long>(sums_.size()) - 1;
    from = std::clamp(from, 0L, n);
    to = std::clamp(to, from, n);
    Chroma c{};
    for (int p = 0; p < kPitchClasses; ++p)
        c[static_cast<size_t>(p)] = static_cast<float>(sums_[static_cast<size_t>(to)][static_cast<size_t>(p)] -
                                                       sums_[static_cast<size_t>(from)][static_cast<size_t>(p)]);
    return c;
}

double BeatCues::HarmonicChangeAt(double seconds, double spanSeconds) const {
    if (Empty() || frameSeconds_ <= 0) return 0.0;
    const long at = std::lround((seconds - offsetSeconds_) / frameSeconds_);
    const long span = std::max(1L, std::lround(spanSeconds / frameSeconds_));
    // Sums can stand in for means, because the length cancels in the cosine.
    Chroma a = Sum(at - span, at), b = Sum(at, at + span);
    double ab = 0, aa = 0, bb = 0;
    for (int p = 0; p < kPitchClasses; ++p) {
        ab += static_cast<double>(a[static_cast<size_t>(p)]) * b[static_cast<size_t>(p)];
        aa += static_cast<double>(a[static_cast<size_t>(p)]) * a[static_cast<size_t>(p)];
        bb += static_cast<double>(b[static_cast<size_t>(p)]) * b[static_cast<size_t>(p)];
    }
    // A side that is silent or outside the song counts as no change, which also avoids dividing by
    // zero.
    if (aa <= 1e-12 || bb <= 1e-12) return 0.0;
    return std::clamp(1.0 - ab / std::sqrt(aa * bb), 0.0, 1.0);
}

}  // namespace rieles::content
