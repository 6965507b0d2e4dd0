#pragma once
// Tempo and beats from an onset-strength curve (one value per analysis frame), and the F-measure that scores
// detected event times against reference times.
//
// The tracker estimates the beat period in overlapping windows (autocorrelation of the curve, weighted
// towards moderate tempi and smoothed across windows, so the tempo may change in the song), then picks the
// chain of beats that best lines up with strong onsets while keeping each interval close to the local period
// (dynamic programming over the whole song); music played to a steady tempo gets one evenly spaced grid.
// Silent stretches are crossed at the local period, so the beats cover the song from its start to its end.
// Given the kick drum's and the chords' cues (BeatCues), the beats move half a beat when those mark the
// middles of the chain's intervals more than its beats (the onsets alone may follow off-beat strokes).

#include "content/BeatCues.h"

#include <vector>

namespace rieles::content {

struct BeatTrackerOptions {
    double minBpm = 60.0;
    double maxBpm = 240.0;
    double preferredBpm = 120.0;   // centre of the tempo weighting
    double preferenceOctaves = 1.4;  // its width (standard deviation, in octaves)
    double tightness = 100.0;      // how strongly an interval may not stray from the local period
    double localTempoSpread = 0.1; // how far (log ratio) a window's tempo strays from the song's without strong cause
    double windowSeconds = 8.0;    // tempo estimation window (hop: a quarter of it)
    // When at least this share of the beats lie within the tolerance of one evenly spaced grid (or half a
    // beat off it; 0: never), the song is taken as played to a steady tempo and its beats are that grid.
    double steadyShare = 0.85;
    double steadyToleranceSeconds = 0.035;
};

struct BeatTrack {
    double bpm = 0;                // the median interval between beats, as beats per minute
    std::vector<double> beats;     // seconds, rising, from 0 to the end of the curve
};

// `onsetStrength[i]` belongs to time i * frameSeconds + offsetSeconds.
BeatTrack TrackBeats(const std::vector<float>& onsetStrength, double frameSeconds, double offsetSeconds,
                     const BeatTrackerOptions& options = {}, const BeatCues* cues = nullptr);

// The harmonic mean of precision and recall when each reference time may be matched by at most one detected
// time within `tolerance` seconds (and the other way round). 1 when both lists are empty.
double EventFMeasure(const std::vector<double>& detected, const std::vector<double>& reference, double tolerance);

}  // namespace rieles::content
