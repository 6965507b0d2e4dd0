#pragma once
// The guitar part of a chart made for five-fret games: its difficulties, held notes and chords, and its
// conversion into our levels.

#include "content/LevelJson.h"
#include "content/Midi.h"
#include "content/TempoMap.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace rieles::content {

enum class ChartDifficulty { Easy = 0, Medium = 1, Hard = 2, Expert = 3 };
inline constexpr int kChartDifficulties = 4;
inline constexpr int kFrets = 5;

// "easy", "medium", "hard", "expert" (file names) and "Easy" … "Expert" (level names).
std::string_view DifficultyKey(ChartDifficulty d);
std::string_view DifficultyName(ChartDifficulty d);

// The lowest MIDI note of each difficulty's five frets: easy 60, medium 72, hard 84, expert 96.
int DifficultyBaseNote(ChartDifficulty d);

struct ChartNote {
    uint64_t startTick = 0;
    uint64_t endTick = 0;  // equal to startTick for a note that was never released
    int fret = 0;          // 0 .. 4
};

struct GuitarPart {
    std::array<std::vector<ChartNote>, kChartDifficulties> notes;  // by difficulty, in time order
    bool Has(ChartDifficulty d) const { return !notes[static_cast<int>(d)].empty(); }
};

// The guitar part: the track named "PART GUITAR" (or "T1 GEMS") when there is one; otherwise (charts from
// before parts were named) every track that is not another instrument's "PART ..." track.
GuitarPart ExtractGuitarPart(const MidiFile& file);

// A note held for no more than this many beats is a tap (the chart format's own rule: sustains shorter than
// 1.4 sixteenth notes are not drawn as held notes).
inline constexpr double kSustainThresholdBeats = 0.35;

// A held note ends at least this many beats before the next note of the chart begins, on any fret: a player
// taps the next note with a finger that must have let go first, and with fewer rails than frets the next note
// may fall on the same rail. A hold cut below the threshold becomes a tap.
inline constexpr double kReleaseGapBeats = 0.25;

// Our notes for one difficulty: fret f becomes the normalised position (f + 0.5) / 5, a note held longer than
// the threshold a long note (cut to end the release gap before the next note), notes at one tick a chord; times
// are shifted by `offsetSeconds`, and notes that would fall before the song starts are dropped.
std::vector<LevelNote> ToLevelNotes(const std::vector<ChartNote>& notes, const TempoMap& tempo,
                                    double offsetSeconds);

}  // namespace rieles::content
