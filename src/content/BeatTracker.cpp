#include "content/BeatTracker.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <cstdlib>

namespace rieles::content {
namespace {

// The curve with its slow trend removed (a moving mean), negative values clipped, scaled to unit deviation.
std::vector<double> Normalised(const std::vector<float>& in, int halfWidth) {
    const int n = static_cast<int>(in.size());
    std::vector<double> prefix(static_cast<size_t>(n) + 1, 0.0);
    for (int i = 0; i < n; ++i) prefix[static_cast<size_t>(i) + 1] = prefix[static_cast<size_t>(i)] + in[static_cast<size_t>(i)];
    std::vector<double> out(static_cast<size_t>(n));
    double sq = 0;
    for (int i = 0; i < n; ++i) {
        int a = std::max(0, i - halfWidth), b = std::min(n, i + halfWidth + 1);
        double mean = (prefix[static_cast<size_t>(b)] - prefix[static_cast<size_t>(a)]) / (b - a);
        double v = std::max(0.0, in[static_cast<size_t>(i)] - mean);
        out[static_cast<size_t>(i)] = v;
        sq += v * v;
    }
    double sd = n > 0 ? std::sqrt(sq / n) : 0.0;
    if (sd > 0)
        for (double& v : out) v /= sd;
    return out;
}

// Weighted autocorrelation of o[from, to) for every lag in [lagMin, lagMax].
std::vector<double> Autocorrelation(const std::vector<double>& o, int from, int to, int lagMin, int lagMax) {
    std::vector<double> acf(static_cast<size_t>(lagMax) + 1, 0.0);
    for (int lag = lagMin; lag <= lagMax; ++lag) {
        double s = 0;
        for (int i = from + lag; i < to; ++i) s += o[static_cast<size_t>(i)] * o[static_cast<size_t>(i - lag)];
        acf[static_cast<size_t>(lag)] = s / std::max(1, to - from - lag);
    }
    return acf;
}

// Salience of each lag: its autocorrelation plus half of its double's (a period whose multiples also repeat
// is a stronger pulse), weighted towards the preferred tempo.
double BestLag(const std::vector<double>& acf, int lagMin, int lagMax, double framesPerMinute,
               const BeatTrackerOptions& opt, double centreLag = 0, double range = 0, double softness = 0) {
    double best = -1, bestLag = 0;
    for (int lag = lagMin; lag <= lagMax; ++lag) {
        if (centreLag > 0 && (lag < centreLag / range || lag > centreLag * range)) continue;
        double bpm = framesPerMinute / lag;
        double oct = std::log2(bpm / opt.preferredBpm) / opt.preferenceOctaves;
        double w = std::exp(-0.5 * oct * oct);
        double v = acf[static_cast<size_t>(lag)];
        if (2 * lag <= lagMax) v += 0.5 * acf[static_cast<size_t>(2 * lag)];
        v *= w;
        if (centreLag > 0 && softness > 0) {
            double d = std::log(lag / centreLag) / softness;
            v *= std::exp(-0.5 * d * d);
        }
        if (v > best) {
            best = v;
            bestLag = lag;
        }
    }
    // parabolic refinement between the neighbouring lags
    int l = static_cast<int>(bestLag);
    if (l > lagMin && l < lagMax) {
        double a = acf[static_cast<size_t>(l - 1)], b = acf[static_cast<size_t>(l)], c = acf[static_cast<size_t>(l + 1)];
        double den = a - 2 * b + c;
        if (den < 0) bestLag += std::clamp(0.5 * (a - c) / den, -0.5, 0.5);
    }
    return bestLag;
}


// The curve's largest value within a frame of x.
double Near(const std::vector<double>& o, double x) {
    const long n = static_cast<long>(o.size());
    long c = std::lround(x);
    double v = 0;
    for (long i = c - 1; i <= c + 1; ++i)
        if (i >= 0 && i < n) v = std::max(v, o[static_cast<size_t>(i)]);
    return v;
}

double GridScore(const std::vector<double>& o, double first, double period) {
    double s = 0;
    for (double x = first; x < static_cast<double>(o.size()); x += period) s += Near(o, x);
    return s;
}

// Music played to a steady tempo: the evenly spaced grid near the song's period whose beats land on the most
// onset strength. It replaces the chain when nearly every beat of the chain lies on it or half a beat off it
// (the chain may follow the off-beats for a stretch; the grid keeps the phase that is stronger over the whole
// song). Nothing when the tempo changes or wanders.
std::optional<std::vector<double>> SteadyGrid(const std::vector<double>& chain, const std::vector<double>& o,
                                              double songLag, double tolerance, double share) {
    if (chain.size() < 16 || songLag <= 0) return std::nullopt;
    const double n = static_cast<double>(o.size());
    double best = -1, period = songLag, first = 0;
    for (int dp = -100; dp <= 100; ++dp) {
        double pp = songLag * (1 + dp * 0.0001);
        for (double ff = 0; ff < pp; ff += 0.5) {
            double v = GridScore(o, ff, pp);
            if (v > best) {
                best = v;
                period = pp;
                first = ff;
            }
        }
    }
    size_t onGrid = 0;
    for (double f : chain) {
        double ph = std::fmod(f - first, period / 2);
        if (ph < 0) ph += period / 2;
        if (std::min(ph, period / 2 - ph) <= tolerance) ++onGrid;
    }
    if (static_cast<double>(onGrid) < share * static_cast<double>(chain.size())) return std::nullopt;
    // the chain's own (finer than a frame) beats on the grid's phase place it exactly: least squares
    double sx = 0, sy = 0, sxx = 0, sxy = 0, k = 0;
    for (double f : chain) {
        double idx = std::round((f - first) / period);
        if (std::abs(f - (first + idx * period)) > tolerance) continue;
        sx += idx;
        sy += f;
        sxx += idx * idx;
        sxy += idx * f;
        ++k;
    }
    double den = k * sxx - sx * sx;
    if (k >= 8 && den > 0) {
        period = (k * sxy - sx * sy) / den;
        first = (sy - period * sx) / k;
    }
    if (period <= 0) return std::nullopt;
    first = std::fmod(first, period);
    if (first < 0) first += period;
    std::vector<double> grid;
    for (double x = first; x < n; x += period) grid.push_back(x);
    return grid;
}

// The onsets chose the chain, and with it a phase that may be the strokes played off the beat (a snare on
// every "and", a strummed off-beat, open hi-hats). The kick drum and the chord changes mark the beat itself:
// when both together are stronger half a beat from the chain's beats than on them, the beats belong there.
bool OffBeatByCues(const std::vector<double>& chain, double frameSeconds, double offsetSeconds, const BeatCues& cues) {
    if (chain.size() < 16) return false;
    double kickOn = 0, kickOff = 0, changeOn = 0, changeOff = 0;
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        const double a = chain[i] * frameSeconds + offsetSeconds, b = chain[i + 1] * frameSeconds + offsetSeconds;
        const double mid = 0.5 * (a + b), span = 0.5 * (b - a);
        kickOn += cues.KickAt(a);
        kickOff += cues.KickAt(mid);
        changeOn += cues.HarmonicChangeAt(a, span);
        changeOff += cues.HarmonicChangeAt(mid, span);
    }
    // a cue that is (nearly) absent on both sides weighs nothing
    const double n = static_cast<double>(chain.size() - 1);
    const double kick = (kickOn + 1e-3 * n) / (kickOff + 1e-3 * n);
    const double change = (changeOn + 1e-4 * n) / (changeOff + 1e-4 * n);
    return kick * change < 1.0;
}

// Every beat moved to the middle of its interval, the grid kept from the start to the end.
std::vector<double> HalfBeatLater(const std::vector<double>& chain) {
    std::vector<double> out;
    if (chain.size() < 2) return chain;
    const double first = chain[0] - 0.5 * (chain[1] - chain[0]);
    if (first >= 0) out.push_back(first);
    for (size_t i = 0; i + 1 < chain.size(); ++i) out.push_back(0.5 * (chain[i] + chain[i + 1]));
    out.push_back(chain.back() + 0.5 * (chain.back() - chain[chain.size() - 2]));
    return out;
}

}  // namespace

BeatTrack TrackBeats(const std::vector<float>& strength, double frameSeconds, double offsetSeconds,
                     const BeatTrackerOptions& opt, const BeatCues* cues) {
    BeatTrack track;
    const int n = static_cast<int>(strength.size());
    if (n < 8 || frameSeconds <= 0) return track;
    const double fpm = 60.0 / frameSeconds;
    const int lagMin = std::max(2, static_cast<int>(std::floor(fpm / opt.maxBpm)));
    const int lagMax = std::max(lagMin + 1, static_cast<int>(std::ceil(fpm / opt.minBpm)));
    std::vector<double> o = Normalised(strength, std::max(1, static_cast<int>(0.25 / frameSeconds)));

    // The song's period, then the local one in each window, kept near the song's (within a third of it).
    auto whole = Autocorrelation(o, 0, n, lagMin, lagMax);
    const double songLag = BestLag(whole, lagMin, lagMax, fpm, opt);
    const int win = std::max(lagMax * 2, static_cast<int>(opt.windowSeconds / frameSeconds));
    const int hop = std::max(1, win / 4);
    std::vector<double> centres, lags;
    for (int start = 0;; start += hop) {
        int end = std::min(n, start + win);
        auto acf = Autocorrelation(o, start, end, lagMin, lagMax);
        double energy = 0;
        for (int i = start; i < end; ++i) energy += o[static_cast<size_t>(i)];
        // a window with (almost) nothing in it keeps the song's period
        double lag = energy > 0.05 * (end - start) ? BestLag(acf, lagMin, lagMax, fpm, opt, songLag, 1.35, opt.localTempoSpread) : songLag;
        centres.push_back(0.5 * (start + end));
        lags.push_back(lag > 0 ? lag : songLag);
        if (end >= n) break;
    }
    // a median over nine windows (about twice a window's span) smooths wrong windows away
    std::vector<double> smooth = lags;
    const int half = 4;
    for (size_t i = 0; i < lags.size(); ++i) {
        std::vector<double> near;
        for (int k = -half; k <= half; ++k) {
            long j = static_cast<long>(i) + k;
            if (j >= 0 && j < static_cast<long>(lags.size())) near.push_back(lags[static_cast<size_t>(j)]);
        }
        std::nth_element(near.begin(), near.begin() + static_cast<long>(near.size() / 2), near.end());
        smooth[i] = near[near.size() / 2];
    }
    std::vector<double> period(static_cast<size_t>(n));
    for (int t = 0, k = 0; t < n; ++t) {
        while (k + 1 < static_cast<int>(centres.size()) && centres[static_cast<size_t>(k) + 1] < t) ++k;
        if (k + 1 >= static_cast<int>(centres.size()) || t <= centres[static_cast<size_t>(k)]) {
            period[static_cast<size_t>(t)] = smooth[static_cast<size_t>(k)];
        } else {
            double f = (t - centres[static_cast<size_t>(k)]) / (centres[static_cast<size_t>(k) + 1] - centres[static_cast<size_t>(k)]);
            period[static_cast<size_t>(t)] = smooth[static_cast<size_t>(k)] * (1 - f) + smooth[static_cast<size_t>(k) + 1] * f;
        }
    }

    // Dynamic programming: the best chain of beats ending at each frame.
    std::vector<double> score(static_cast<size_t>(n));
    std::vector<int> back(static_cast<size_t>(n), -1);
    for (int t = 0; t < n; ++t) {
        const double tau = period[static_cast<size_t>(t)];
        int from = t - static_cast<int>(std::round(2 * tau)), to = t - static_cast<int>(std::round(tau / 2));
        double best = 0;
        int arg = -1;
        for (int p = std::max(0, from); p <= to; ++p) {
            double r = std::log((t - p) / tau);
            double v = score[static_cast<size_t>(p)] - opt.tightness * r * r;
            if (arg < 0 || v > best) {
                best = v;
                arg = p;
            }
        }
        // a chain may also start here (at the song's start, or after a stretch that fits no period)
        if (arg >= 0 && best < 0) arg = -1;
        score[static_cast<size_t>(t)] = o[static_cast<size_t>(t)] + (arg >= 0 ? best : 0.0);
        back[static_cast<size_t>(t)] = arg;
    }
    // The chain ends at the best-scoring frame in the last period.
    const int tail = std::max(1, static_cast<int>(std::round(period.back())));
    int end = n - 1;
    for (int t = std::max(0, n - tail); t < n; ++t)
        if (score[static_cast<size_t>(t)] > score[static_cast<size_t>(end)]) end = t;
    std::vector<int> frames;
    for (int t = end; t >= 0; t = back[static_cast<size_t>(t)]) frames.push_back(t);
    std::reverse(frames.begin(), frames.end());
    // before the first beat heard, the grid goes back to the start at the period found there
    std::vector<double> before;
    if (!frames.empty()) {
        const double tau = period[static_cast<size_t>(frames.front())];
        for (double f = frames.front() - tau; f * frameSeconds + offsetSeconds >= 0; f -= tau) before.push_back(f);
    }

    std::vector<double> chain;
    for (auto it = before.rbegin(); it != before.rend(); ++it) chain.push_back(*it);
    for (int f : frames) {
        // a beat on a peak of the curve is placed between frames, at the vertex of a parabola
        double delta = 0;
        if (f > 0 && f + 1 < n) {
            double a = o[static_cast<size_t>(f) - 1], b = o[static_cast<size_t>(f)], c = o[static_cast<size_t>(f) + 1];
            double den = a - 2 * b + c;
            if (b >= a && b >= c && den < 0) delta = std::clamp(0.5 * (a - c) / den, -0.5, 0.5);
        }
        chain.push_back(f + delta);
    }
    if (opt.steadyShare > 0)
        if (auto steady = SteadyGrid(chain, o, songLag, opt.steadyToleranceSeconds / frameSeconds, opt.steadyShare))
            chain = std::move(*steady);
    if (cues && !cues->Empty() && OffBeatByCues(chain, frameSeconds, offsetSeconds, *cues)) chain = HalfBeatLater(chain);
    for (double f : chain) {
        double t = f * frameSeconds + offsetSeconds;
        if (t >= 0) track.beats.push_back(t);
    }
    if (track.beats.size() >= 2) {
        std::vector<double> d;
        for (size_t i = 1; i < track.beats.size(); ++i) d.push_back(track.beats[i] - track.beats[i - 1]);
        std::nth_element(d.begin(), d.begin() + static_cast<long>(d.size() / 2), d.end());
        track.bpm = 60.0 / d[d.size() / 2];
    }
    return track;
}

double EventFMeasure(const std::vector<double>& detected, const std::vector<double>& reference, double tolerance) {
    if (detected.empty() && reference.empty()) return 1.0;
    if (detected.empty() || reference.empty()) return 0.0;
    std::vector<double> d = detected, r = reference;
    std::sort(d.begin(), d.end());
    std::sort(r.begin(), r.end());
    // Greedy matching in time order: both lists are sorted and the window is narrower than the spacing that
    // matters, so taking the earliest unmatched partner in range is optimal.
    size_t i = 0, j = 0, hits = 0;
    while (i < d.size() && j < r.size()) {
        if (d[i] < r[j] - tolerance) {
            ++i;
        } else if (r[j] < d[i] - tolerance) {
            ++j;
        } else {
            ++hits;
            ++i;
            ++j;
        }
    }
    double precision = static_cast<double>(hits) / static_cast<double>(d.size());
    double recall = static_cast<double>(hits) / static_cast<double>(r.size());
    return precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0.0;
}

}  // namespace rieles::content
