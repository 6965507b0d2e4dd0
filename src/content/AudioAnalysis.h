#pragma once
// What a song's audio tells a chart maker: its beats and tempo, the onsets heard in four frequency bands, and
// its loud and quiet sections.
//
// The audio is analysed as it is decoded, one short frame (about 6 ms) at a time, so a song of any length
// needs only its per-frame figures in memory. The spectrum of each frame (aubio's phase vocoder) goes through
// a mel filter bank; the rise of each filter's log energy from one frame to the next is the onset strength,
// summed over the whole spectrum (for the beats) and over each band (for the onsets). A longer-window
// spectrum beside it gives the beat tracker the kick drum's level and the chords (BeatCues).

#include "content/AudioDecoder.h"
#include "content/BeatTracker.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rieles::content {

// Low (kick drum, bass), low middle (snare body, guitars), high middle (voice, leads), high (cymbals).
inline constexpr int kOnsetBands = 4;

struct AudioFeatures {
    double frameSeconds = 0;   // time between frames
    double offsetSeconds = 0;  // time of frame 0
    std::vector<float> flux;   // onset strength of the whole spectrum
    std::array<std::vector<float>, kOnsetBands> bandFlux;
    std::array<std::vector<float>, kOnsetBands> bandLevel;  // log energy of each band
    std::vector<float> loudnessDb;  // level of each frame, dB below full scale
    float peak = 0;                 // largest sample magnitude
    std::vector<BeatCueFrame> cues;  // chroma and kick level, on their own (longer) frames
    double cueFrameSeconds = 0, cueOffsetSeconds = 0;
};

// Whether the analysis library can be used: it is loaded at the first call (not with the program); when it
// is missing or incomplete, false with the reason in *why.
bool AudioAnalysisAvailable(std::string* why);

// Feeds decoded mono samples through the spectral front end. Throws std::runtime_error when the analysis
// library cannot be loaded (see AudioAnalysisAvailable).
class FeatureExtractor {
public:
    explicit FeatureExtractor(int sampleRate);
    ~FeatureExtractor();
    FeatureExtractor(const FeatureExtractor&) = delete;
    FeatureExtractor& operator=(const FeatureExtractor&) = delete;

    void Push(const float* samples, size_t count);
    const AudioFeatures& Features() const { return features_; }
    AudioFeatures Take() { return std::move(features_); }

private:
    struct Aubio;
    void Frame();
    std::unique_ptr<Aubio> aubio_;
    BeatCueExtractor cues_;
    AudioFeatures features_;
    std::vector<float> pending_;
    std::vector<float> previous_;  // log energies of the last frame's filters
    std::array<std::vector<int>, kOnsetBands> bandFilters_;
};

struct Onset {
    double seconds = 0;
    int band = 0;          // the band where it is strongest
    float strength = 0;    // onset strength of the whole spectrum there, 1 = a typical strong onset of the song
    int bands = 1;         // how many bands have an onset at this moment
    float sustain = 0;     // seconds the band's level stays up after it (a held sound)
};

struct LoudnessSection {
    double start = 0, end = 0;
    int intensity = 1;     // 0 quiet, 1 normal, 2 loud (against the song's own loudest parts)
};

struct AudioAnalysis {
    double durationSeconds = 0;
    double tempoBpm = 0;
    std::vector<double> beats;
    std::vector<Onset> onsets;
    std::vector<LoudnessSection> sections;
    double decodeSeconds = 0;    // time spent decoding
    double analysisSeconds = 0;  // time spent analysing
};

// Onsets, sections, beats and tempo from the features of a whole song; nothing when the song is silent or has
// nothing a beat can be heard in (the reason in *why).
std::optional<AudioAnalysis> AnalyseFeatures(const AudioFeatures& features, double durationSeconds,
                                             std::string* why);

// Decodes and analyses the whole stream, checking `control` between blocks; nothing (the reason in *why) when
// the file is bad, the work is cancelled or runs past its deadline.
std::optional<AudioAnalysis> AnalyseAudio(AudioDecoder& decoder, const WorkControl& control, std::string* why);

}  // namespace rieles::content
