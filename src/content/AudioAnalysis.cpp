/*
 * Turns mono samples into per-frame figures, and those into a song's onsets, sustains, beats,
 * tempo and loudness sections. AnalyseAudio drives it: it pulls blocks from the decoder, pushes
 * them into a FeatureExtractor and, once the stream has ended without an error, hands the
 * collected features to AnalyseFeatures. The extractor carries state from one frame to the next,
 * so samples have to arrive in order and one extractor serves one song. Frame numbers become
 * seconds through frameSeconds and offsetSeconds, which the later steps rely on. The aubio
 * functions are reached through one table shared by the whole process and filled on first use.
 */
#include "content/AudioAnalysis.h"

#include "engine/core/BibliotecaCompartida.h"

#include <aubio/aubio.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <type_traits>

namespace rieles::content {

namespace {

// aubio and the codec libraries it brings are large (well over a hundred shared libraries) and only an
// analysis needs them, so the program does not link them: the calls used here are looked up the first time
// an analysis runs, in the library the build found (its soname comes from the build).
struct AubioCalls {
    // decltype takes the signatures from aubio's header without evaluating the names, so nothing
    // here refers to the library at link time. A pointer added to this table also needs its own
    // lookup in AubioLibrary.
    decltype(&new_aubio_pvoc) newPvoc = nullptr;
    decltype(&del_aubio_pvoc) delPvoc = nullptr;
    decltype(&aubio_pvoc_do) pvocDo = nullptr;
    decltype(&new_aubio_filterbank) newFilterbank = nullptr;
    decltype(&del_aubio_filterbank) delFilterbank = nullptr;
    decltype(&aubio_filterbank_set_mel_coeffs) setMelCoeffs = nullptr;
    decltype(&aubio_filterbank_do) filterbankDo = nullptr;
    decltype(&new_fvec) newFvec = nullptr;
    decltype(&del_fvec) delFvec = nullptr;
    decltype(&fvec_get_data) fvecData = nullptr;
    decltype(&new_cvec) newCvec = nullptr;
    decltype(&del_cvec) delCvec = nullptr;
};

// The calls, or nothing (the reason in *why) when the library or one of its calls is missing. Loaded once;
// the library stays loaded for the rest of the program.
const AubioCalls* AubioLibrary(std::string* why) {
    static std::once_flag once;
    static AubioCalls calls;
    static std::string error;
    // A failed load uses up the flag too: later calls get the same stored error and no second
    // attempt is made. Threads that arrive meanwhile wait here, so calls and error can be read
    // afterwards without a lock.
    std::call_once(once, [] {
        std::string porQue;
        void* lib = BibliotecaCompartida::Abrir(RIELES_AUBIO_SONAME, &porQue);
        if (!lib) {
            error = fmt::format("the audio analysis library {} cannot be loaded ({}); install aubio", RIELES_AUBIO_SONAME,
                                porQue);
            return;
        }
        // The lookups fill a local copy, and the shared table is assigned only when none is
        // missing. That lets the newPvoc test below stand for the whole table, and no pointer into
        // a closed library is kept.
        AubioCalls c;
        std::string missing;
        BibliotecaCompartida::Buscar(lib, c.newPvoc, "new_aubio_pvoc", &missing);
        BibliotecaCompartida::Buscar(lib, c.delPvoc, "del_aubio_pvoc", &missing);
        BibliotecaCompartida::Buscar(lib, c.pvocDo, "aubio_pvoc_do", &missing);
        BibliotecaCompartida::Buscar(lib, c.newFilterbank, "new_aubio_filterbank", &missing);
        BibliotecaCompartida::Buscar(lib, c.delFilterbank, "del_aubio_filterbank", &missing);
        BibliotecaCompartida::Buscar(lib, c.setMelCoeffs, "aubio_filterbank_set_mel_coeffs", &missing);
        BibliotecaCompartida::Buscar(lib, c.filterbankDo, "aubio_filterbank_do", &missing);
        BibliotecaCompartida::Buscar(lib, c.newFvec, "new_fvec", &missing);
        BibliotecaCompartida::Buscar(lib, c.delFvec, "del_fvec", &missing);
        BibliotecaCompartida::Buscar(lib, c.fvecData, "fvec_get_data", &missing);
        BibliotecaCompartida::Buscar(lib, c.newCvec, "new_cvec", &missing);
        BibliotecaCompartida::Buscar(lib, c.delCvec, "del_cvec", &missing);
        if (!missing.empty()) {
            error = fmt::format("the audio analysis library {} lacks {}", RIELES_AUBIO_SONAME, missing);
            BibliotecaCompartida::Cerrar(lib);
            return;
        }
        calls = c;
    });
    if (!calls.newPvoc) {
        if (why) *why = error;
        return nullptr;
    }
    return &calls;
}

}  // namespace

bool AudioAnalysisAvailable(std::string* why) { return AubioLibrary(why) != nullptr; }

struct FeatureExtractor::Aubio {
    aubio_pvoc_t* pv = nullptr;
    aubio_filterbank_t* fb = nullptr;
    fvec_t* in = nullptr;
    cvec_t* spectrum = nullptr;
    fvec_t* energies = nullptr;
    uint_t hop = 0, win = 0;
    const AubioCalls* call = nullptr;

    // call is dereferenced only for a handle that exists, so the constructor can throw while call
    // is still null and this destructor still works.
    ~Aubio() {
        if (energies) call->delFvec(energies);
        if (spectrum) call->delCvec(spectrum);
        if (in) call->delFvec(in);
        if (fb) call->delFilterbank(fb);
        if (pv) call->delPvoc(pv);
    }
};

namespace {

constexpr int kFilters = 24;
constexpr double kMinHz = 30.0, kMaxHz = 16000.0;
// A filter's band is the number of edges at or below its centre: 100 Hz gives band 0, 600 Hz
// exactly gives band 2, and 3000 Hz and up gives band 3.
constexpr double kBandEdgesHz[kOnsetBands - 1] = {150.0, 600.0, 3000.0};
constexpr float kCompression = 100.0f;  // log(1 + k x): loud and quiet parts weigh alike, silence stays near 0

// The mel scale and its inverse; 1000 Hz is about 1000 mel. Even steps in mel lie closer together
// in Hz at the low end.
double Mel(double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); }
double Hz(double mel) { return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0); }

// What a strong onset reaches in this song: a high percentile of the curve's local peaks (not of every
// frame, which in sparse music are mostly silence).
float StrongPeak(const std::vector<float>& x) {
    std::vector<float> peaks;
    // The pair of >= and > makes a flat top count once, at its last frame. The two end frames are
    // not candidates, so fewer than three values give 0.
    for (size_t i = 1; i + 1 < x.size(); ++i)
        if (x[i] > 0 && x[i] >= x[i - 1] && x[i] > x[i + 1]) peaks.push_back(x[i]);
    if (peaks.empty()) return 0.0f;
    std::sort(peaks.begin(), peaks.end());
    // With 20 peaks this is index 18, the second largest, so one outlier does not set the scale.
    // With 10 peaks or fewer it is the largest.
    return peaks[std::min(peaks.size() - 1, static_cast<size_t>(0.9 * static_cast<double>(peaks.size())))];
}

// Takes the vector by value because nth_element reorders it, while Sections still needs its levels
// in time order. With 200 values and q = 0.99 the result is the one at sorted index 198.
float Percentile(std::vector<float> v, double q) {
    if (v.empty()) return 0.0f;
    size_t k = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

// Peaks of one band's onset strength: the largest value within 20 ms either side, above the local mean by a
// margin, at least 40 ms after the band's previous onset.
std::vector<int> PickPeaks(const std::vector<float>& x, double frameSeconds) {
    std::vector<int> peaks;
    const int n = static_cast<int>(x.size());
    // The spans are cut down to whole frames: at 44100 Hz (5.8 ms frames) near is 3, meanHalf 17
    // and gap 6. The lower bounds keep them usable when frames are long.
    const int near = std::max(1, static_cast<int>(0.02 / frameSeconds));
    const int meanHalf = std::max(2, static_cast<int>(0.1 / frameSeconds));
    const int gap = std::max(1, static_cast<int>(0.04 / frameSeconds));
    std::vector<double> prefix(static_cast<size_t>(n) + 1, 0.0);
    for (int i = 0; i < n; ++i) prefix[static_cast<size_t>(i) + 1] = prefix[static_cast<size_t>(i)] + x[static_cast<size_t>(i)];
    for (int i = 0; i < n; ++i) {
        float v = x[static_cast<size_t>(i)];
        // The caller has divided x by the band's strong peak, so this drops anything below 15
        // percent of it.
        if (v < 0.15f) continue;
        bool isMax = true;
        // Among equal values the earliest wins, so a flat top gives one peak, at its first frame.
        for (int j = std::max(0, i - near); j <= std::min(n - 1, i + near) && isMax; ++j)
            if (x[static_cast<size_t>(j)] > v || (x[static_cast<size_t>(j)] == v && j < i)) isMax = false;
        if (!isMax) continue;
        int a = std::max(0, i - meanHalf), b = std::min(n, i + meanHalf + 1);
        // The prefix sums give the total of frames a to b - 1 in one subtraction. The window
        // shrinks at both ends of the song, hence the division by its real width.
        double mean = (prefix[static_cast<size_t>(b)] - prefix[static_cast<size_t>(a)]) / (b - a);
        // With a local mean of 0.2 the value has to reach 0.30; the constant part matters where
        // the mean is close to 0.
        if (v < 1.25 * mean + 0.05) continue;
        if (!peaks.empty() && i - peaks.back() < gap) continue;
        peaks.push_back(i);
    }
    return peaks;
}

std::vector<LoudnessSection> Sections(const AudioFeatures& f, double duration) {
    // one level per second (the energy mean), against the level the song's loud parts reach
    const int perSecond = std::max(1, static_cast<int>(std::round(1.0 / f.frameSeconds)));
    std::vector<float> seconds;
    // At 5.8 ms frames a group is 172 frames. Powers are averaged, not decibels, and the last
    // group, which may be shorter, is divided by its own count.
    for (size_t i = 0; i < f.loudnessDb.size(); i += static_cast<size_t>(perSecond)) {
        double e = 0;
        size_t end = std::min(f.loudnessDb.size(), i + static_cast<size_t>(perSecond));
        for (size_t j = i; j < end; ++j) e += std::pow(10.0, f.loudnessDb[j] / 10.0);
        seconds.push_back(static_cast<float>(10.0 * std::log10(e / static_cast<double>(end - i) + 1e-12)));
    }
    if (seconds.empty()) return {};
    const float top = Percentile(seconds, 0.9);
    std::vector<int> level(seconds.size());
    for (size_t i = 0; i < seconds.size(); ++i) {
        // a little smoothing: the mean of three seconds
        float a = seconds[i > 0 ? i - 1 : i], b = seconds[i], c = seconds[i + 1 < seconds.size() ? i + 1 : i];
        float s = (a + b + c) / 3;
        // With top at -10 dB, a smoothed level of -14 dB or more is loud, -22 dB or more is
        // normal, and anything lower is quiet.
        level[i] = s >= top - 4.0f ? 2 : s >= top - 12.0f ? 1 : 0;
    }
    std::vector<LoudnessSection> out;
    for (size_t i = 0; i < level.size(); ++i) {
        if (out.empty() || out.back().intensity != level[i]) out.push_back({static_cast<double>(i), 0, level[i]});
        out.back().end = static_cast<double>(i + 1);
    }
    // sections shorter than six seconds join the one before them (the first one joins the next)
    std::vector<LoudnessSection> merged;
    for (const auto& s : out) {
        // Equal neighbours are joined here as well, because absorbing a short section can bring
        // two alike together: loud 0-10, quiet 10-13, loud 13-30 becomes loud 0-30.
        if (!merged.empty() && (s.end - s.start < 6.0 || merged.back().intensity == s.intensity)) {
            merged.back().end = s.end;
        } else if (!merged.empty() && merged.back().end - merged.back().start < 6.0) {
            // Only the first section can still be short here, since later ones are pushed at six
            // seconds or more. It takes the intensity of its successor: quiet 0-3 then loud 3-20
            // becomes loud 0-20.
            merged.back().end = s.end;
            merged.back().intensity = s.intensity;
        } else {
            merged.push_back(s);
        }
    }
    merged.back().end = duration;
    return merged;
}

}  // namespace

FeatureExtractor::FeatureExtractor(int sampleRate) : aubio_(std::make_unique<Aubio>()), cues_(sampleRate) {
    std::string why;
    aubio_->call = AubioLibrary(&why);
    if (!aubio_->call) throw std::runtime_error(why);
    const AubioCalls& call = *aubio_->call;
    // about 6 ms per frame and a four times longer window, in powers of two for the FFT
    uint_t hop = 32;
    while (hop * 2 <= static_cast<uint_t>(sampleRate / 172 * 1.41)) hop *= 2;
    // At 44100 Hz the limit is 256 * 1.41, about 361, so hop stops at 256 (5.8 ms) and the window
    // is 1024. At 8000 Hz hop is 64, which is 8 ms.
    aubio_->hop = hop;
    aubio_->win = hop * 4;
    aubio_->pv = call.newPvoc(aubio_->win, hop);
    aubio_->fb = call.newFilterbank(kFilters, aubio_->win);
    // Keeps the top filter below half the sample rate, the highest frequency the samples can hold:
    // 3600 Hz at a rate of 8000.
    const double maxHz = std::min(kMaxHz, 0.45 * sampleRate);
    call.setMelCoeffs(aubio_->fb, static_cast<smpl_t>(sampleRate), static_cast<smpl_t>(kMinHz),
                                    static_cast<smpl_t>(maxHz));
    aubio_->in = call.newFvec(hop);
    aubio_->spectrum = call.newCvec(aubio_->win);
    aubio_->energies = call.newFvec(kFilters);
    for (int k = 0; k < kFilters; ++k) {
        // 24 filters need 25 equal mel steps between the two limits, and filter k is centred k + 1
        // steps up. At 44100 Hz filter 0 comes to about 127 Hz (band 0) and filter 1 to about 238
        // Hz (band 1).
        double centre = Hz(Mel(kMinHz) + (k + 1) * (Mel(maxHz) - Mel(kMinHz)) / (kFilters + 1));
        int band = 0;
        while (band < kOnsetBands - 1 && centre >= kBandEdgesHz[band]) ++band;
        bandFilters_[static_cast<size_t>(band)].push_back(k);
    }
    // at low sample rates the top bands may have no filter: they borrow the highest one
    for (auto& b : bandFilters_)
        if (b.empty()) b.push_back(kFilters - 1);
    features_.frameSeconds = static_cast<double>(hop) / sampleRate;
    // Frame 0 is complete after hop samples, and its time is the middle of the window ending
    // there: (256 - 512) / 44100, or -5.8 ms.
    features_.offsetSeconds = (static_cast<double>(hop) - aubio_->win / 2.0) / sampleRate;
    features_.cueFrameSeconds = cues_.FrameSeconds();
    features_.cueOffsetSeconds = cues_.OffsetSeconds();
    previous_.assign(kFilters, 0.0f);
}

FeatureExtractor::~FeatureExtractor() = default;

void FeatureExtractor::Push(const float* samples, size_t count) {
    cues_.Push(samples, count, features_.cues);
    const size_t hop = aubio_->hop;
    for (size_t i = 0; i < count; ++i) {
        // Samples short of a full hop wait here for the next Push, so block sizes need not be
        // multiples of hop. What is left at the end of the song gets no frame.
        pending_.push_back(samples[i]);
        if (pending_.size() == hop) Frame();
    }
}

void FeatureExtractor::Frame() {
    const size_t hop = aubio_->hop;
    const AubioCalls& call = *aubio_->call;
    smpl_t* in = call.fvecData(aubio_->in);
    double sq = 0;
    for (size_t i = 0; i < hop; ++i) {
        float v = pending_[i];
        in[i] = v;
        sq += static_cast<double>(v) * v;
        features_.peak = std::max(features_.peak, std::fabs(v));
    }
    pending_.clear();
    // The phase vocoder keeps the earlier part of its window itself and takes only the new hop, so
    // each hop must be passed once and in order.
    call.pvocDo(aubio_->pv, aubio_->in, aubio_->spectrum);
    call.filterbankDo(aubio_->fb, aubio_->spectrum, aubio_->energies);
    const smpl_t* e = call.fvecData(aubio_->energies);
    float total = 0;
    std::array<float, kFilters> rise{};
    for (int k = 0; k < kFilters; ++k) {
        // An energy of 0.01 gives log(2), about 0.69, and an energy of 1 gives log(101), about
        // 4.6. An infinite level is set to 0, because kept in previous_ it could make the next
        // difference infinity minus infinity.
        float level = std::log1p(kCompression * std::max(0.0f, static_cast<float>(e[k])));
        if (!std::isfinite(level)) level = 0;
        rise[static_cast<size_t>(k)] = std::max(0.0f, level - previous_[static_cast<size_t>(k)]);
        previous_[static_cast<size_t>(k)] = level;
        total += rise[static_cast<size_t>(k)];
    }
    features_.flux.push_back(total);
    for (int b = 0; b < kOnsetBands; ++b) {
        float r = 0, sum = 0;
        for (int k : bandFilters_[static_cast<size_t>(b)]) {
            r += rise[static_cast<size_t>(k)];
            sum += std::max(0.0f, static_cast<float>(e[k]));
        }
        features_.bandFlux[static_cast<size_t>(b)].push_back(r);
        features_.bandLevel[static_cast<size_t>(b)].push_back(std::log1p(kCompression * sum));
    }
    // The small constant keeps the logarithm finite: digital silence comes out as -120 dB.
    features_.loudnessDb.push_back(static_cast<float>(10.0 * std::log10(sq / static_cast<double>(hop) + 1e-12)));
}

std::optional<AudioAnalysis> AnalyseFeatures(const AudioFeatures& f, double duration, std::string* why) {
    auto fail = [&](std::string msg) -> std::optional<AudioAnalysis> {
        if (why) *why = std::move(msg);
        return std::nullopt;
    };
    const size_t n = f.flux.size();
    if (n < 16) return fail("too short to analyse");
    if (f.peak < 1e-4f || Percentile(f.loudnessDb, 0.99) < -60.0f) return fail("silent: there is nothing to play to");

    AudioAnalysis a;
    a.durationSeconds = duration;
    const float fluxTop = StrongPeak(f.flux);
    if (!(fluxTop > 1e-3f)) return fail("no beat can be heard in it (no sound starts or changes)");

    // onsets of each band, then one onset per moment with the band where it is strongest
    struct Peak {
        int frame, band;
        float value;
    };
    std::vector<Peak> peaks;
    for (int b = 0; b < kOnsetBands; ++b) {
        const auto& x = f.bandFlux[static_cast<size_t>(b)];
        float top = StrongPeak(x);
        // Dividing by a tiny top would blow the noise of a nearly empty band up to full-size
        // onsets.
        if (!(top > 1e-4f)) continue;
        std::vector<float> norm(x.size());
        for (size_t i = 0; i < x.size(); ++i) norm[i] = x[i] / top;
        for (int p : PickPeaks(norm, f.frameSeconds)) peaks.push_back({p, b, norm[static_cast<size_t>(p)]});
    }
    std::sort(peaks.begin(), peaks.end(), [](const Peak& x, const Peak& y) { return x.frame < y.frame; });
    const int together = std::max(1, static_cast<int>(0.025 / f.frameSeconds));
    const int near = std::max(1, static_cast<int>(0.012 / f.frameSeconds));
    for (size_t i = 0; i < peaks.size();) {
        size_t j = i;
        Peak best = peaks[i];
        int bands = 0;
        unsigned seen = 0;
        // The span is measured from the group's first peak, so a run of close peaks cannot chain
        // into one long group. At 5.8 ms frames it is 4 frames.
        while (j < peaks.size() && peaks[j].frame - peaks[i].frame <= together) {
            if (peaks[j].value > best.value) best = peaks[j];
            if (!(seen & (1u << peaks[j].band))) ++bands;
            seen |= 1u << peaks[j].band;
            ++j;
        }
        Onset o;
        int frame = best.frame;
        float s = 0;
        // The whole-spectrum curve may peak a frame or two away from the band's, so its largest
        // value nearby is used. The strength can exceed 1, as fluxTop is not the maximum.
        for (int k = std::max(0, frame - near); k <= std::min(static_cast<int>(n) - 1, frame + near); ++k)
            s = std::max(s, f.flux[static_cast<size_t>(k)]);
        o.seconds = frame * f.frameSeconds + f.offsetSeconds;
        o.band = best.band;
        o.strength = s / fluxTop;
        o.bands = bands;
        // The first frame's time is negative, so an onset found there is dropped.
        if (o.seconds >= 0 && o.seconds < duration) a.onsets.push_back(o);
        i = j;
    }
    // how long the band stays up after each onset: until its level falls clearly or it starts again strongly
    for (size_t i = 0; i < a.onsets.size(); ++i) {
        Onset& o = a.onsets[i];
        const auto& level = f.bandLevel[static_cast<size_t>(o.band)];
        // Undoes the conversion to seconds above; rounding absorbs the floating-point error.
        int start = static_cast<int>(std::lround((o.seconds - f.offsetSeconds) / f.frameSeconds));
        // The reference level is read three frames on, once the attack has moved further into the
        // window. The count starts there too, so a sustain is normally at least three frames,
        // about 17 ms.
        int at = std::min(static_cast<int>(n) - 1, start + 3);
        float ref = level[static_cast<size_t>(at)];
        double nextStrong = duration;
        for (size_t k = i + 1; k < a.onsets.size(); ++k)
            if (a.onsets[k].band == o.band && a.onsets[k].strength > 0.5f) {
                nextStrong = a.onsets[k].seconds;
                break;
            }
        int t = at;
        // A sustain is cut at 4 seconds. The level is a natural logarithm, so the drop of 1.0
        // tested below means the energy has fallen to roughly a third.
        const int cap = std::min(static_cast<int>(n), start + static_cast<int>(4.0 / f.frameSeconds));
        while (t < cap && level[static_cast<size_t>(t)] > ref - 1.0f && t * f.frameSeconds + f.offsetSeconds < nextStrong) ++t;
        o.sustain = static_cast<float>(std::max(0.0, (t - start) * f.frameSeconds));
    }
    if (a.onsets.size() < 8) return fail("no beat can be heard in it (too few notes start)");

    const BeatCues cues(f.cues, f.cueFrameSeconds, f.cueOffsetSeconds);
    BeatTrack track = TrackBeats(f.flux, f.frameSeconds, f.offsetSeconds, {}, &cues);
    a.beats = std::move(track.beats);
    a.tempoBpm = track.bpm;
    while (!a.beats.empty() && a.beats.back() > duration) a.beats.pop_back();
    // Beats past the end are removed first, so the minimum of 8 counts those within the song.
    if (a.beats.size() < 8) return fail("no steady beat found in it");
    a.sections = Sections(f, duration);
    return a;
}

std::optional<AudioAnalysis> AnalyseAudio(AudioDecoder& decoder, const WorkControl& control, std::string* why) {
    using Clock = std::chrono::steady_clock;
    auto fail = [&](std::string msg) -> std::optional<AudioAnalysis> {
        if (why) *why = std::move(msg);
        return std::nullopt;
    };
    // Asked first because the FeatureExtractor constructor throws when the library is unavailable,
    // while this function reports failures through *why.
    if (std::string missing; !AudioAnalysisAvailable(&missing)) return fail(missing);
    const AudioInfo info = decoder.Info();
    FeatureExtractor extractor(info.sampleRate);
    std::vector<float> block(16384);
    double decodeTime = 0, analysisTime = 0;
    for (;;) {
        if (control.Cancelled()) return fail("cancelled");
        if (control.PastDeadline()) return fail("took too long to analyse");
        auto t0 = Clock::now();
        size_t got = decoder.Read(block.data(), block.size());
        auto t1 = Clock::now();
        if (got == 0) break;
        extractor.Push(block.data(), got);
        auto t2 = Clock::now();
        decodeTime += std::chrono::duration<double>(t1 - t0).count();
        analysisTime += std::chrono::duration<double>(t2 - t1).count();
        // a header that undercounts (a stream longer than it said) is not read past a third more
        if (decoder.FramesRead() > info.frames + info.frames / 3 + info.sampleRate)
            return fail("decodes to more sound than its header says; the file is damaged");
        // Decoding takes the first 90 percent of the progress and the jump to 1.0 comes after the
        // analysis. The lower bound of 1 avoids a division by zero.
        control.Report(0.9 * static_cast<double>(decoder.FramesRead()) / static_cast<double>(std::max<int64_t>(1, info.frames)));
    }
    // Read returns 0 both at the end and after a failure, so the error text has to be looked at
    // once the loop is over.
    if (!decoder.Error().empty()) return fail("cannot be decoded to its end (" + decoder.Error() + ")");
    // A shortfall of up to 1/32 is accepted: a header of 180 seconds may end about 5.6 seconds
    // early. The duration used below comes from the frames really decoded.
    if (decoder.FramesRead() < info.frames - info.frames / 32)
        return fail(fmt::format("is truncated: it ends after {:.1f} of its {:.1f} seconds",
                                static_cast<double>(decoder.FramesRead()) / info.sampleRate, info.Seconds()));
    auto t0 = Clock::now();
    auto a = AnalyseFeatures(extractor.Features(), static_cast<double>(decoder.FramesRead()) / info.sampleRate, why);
    if (!a) return std::nullopt;
    a->decodeSeconds = decodeTime;
    a->analysisSeconds = analysisTime + std::chrono::duration<double>(Clock::now() - t0).count();
    control.Report(1.0);
    return a;
}

}  // namespace rieles::content
