#pragma once
// The tempo map of a MIDI file: ticks to seconds across tempo changes, and the times of its beats.

#include "content/Midi.h"

#include <cstdint>
#include <vector>

namespace rieles::content {

class TempoMap {
public:
    // Tempo changes from every track (format 1 keeps them in the first, but some files don't); 120 beats per
    // minute until the first one. At one tick the last change wins.
    explicit TempoMap(const MidiFile& file);

    double Seconds(uint64_t tick) const;
    int TicksPerBeat() const { return division_; }
    // Every beat from tick 0 whose time is at most `endSeconds` (at most kMaxBeats of them).
    std::vector<double> BeatTimes(double endSeconds) const;

    static constexpr size_t kMaxBeats = 100000;

private:
    struct Segment {
        uint64_t tick;
        double seconds;        // time at `tick`
        double secondsPerTick;
    };
    int division_;
    std::vector<Segment> segments_;
};

}  // namespace rieles::content
