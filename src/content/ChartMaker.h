#pragma once
// Levels made from a song's analysis: notes on the beat grid's subdivisions nearest to strong onsets, on the
// lane of the band the onset is heard in (low sounds left, high sounds right), long notes where a sound is
// held, chords only at strong accents on the higher difficulties, and more notes where the song is loud.
//
// Every level keeps these rules, whatever the audio: each note starts on a time of the song's internal beat
// grid with the difficulty's subdivisions, notes are at least the
// difficulty's gap apart (chord notes share one time), a long note ends before the next note begins, on
// any lane, and every note lies within the song.

#include "content/AudioAnalysis.h"
#include "content/Chart.h"
#include "content/LevelJson.h"

#include <array>
#include <vector>

namespace rieles::content {

inline constexpr int kChartLanes = 4;

struct ChartRules {
    int subdivisions;          // grid times per beat notes may start on
    double minGapSeconds;      // between notes that do not start together
    double notesPerSecond;     // wanted density in a section of normal loudness
    double minHoldBeats;       // a held sound shorter than this is a tap
    double maxHoldShare;       // at most this share of the notes are long notes
    float chordStrength;       // accents at least this strong get a second note (0: no chords)
};

const ChartRules& RulesFor(ChartDifficulty d);

// Seconds a long note ends before the next note starts, and the least time after the song's start (and
// before its end) a note is placed at.
inline constexpr double kHoldReleaseSeconds = 0.12;
inline constexpr double kSongMarginSeconds = 0.5;

std::vector<LevelNote> MakeChart(const AudioAnalysis& analysis, ChartDifficulty difficulty);
std::array<std::vector<LevelNote>, kChartDifficulties> MakeCharts(const AudioAnalysis& analysis);

}  // namespace rieles::content
