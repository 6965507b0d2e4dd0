/*
 * Converts MIDI ticks to seconds through a list of segments, each with its start tick, the time
 * there and the length of a tick from there on. The constructor builds the list once, in rising
 * tick order from tick 0. Both lookups rely on that order and reckon from the start of the segment
 * they find.
 */
#include "content/TempoMap.h"

#include <algorithm>

namespace rieles::content {

TempoMap::TempoMap(const MidiFile& file) : division_(file.division) {
    if (file.smpteFramesPerSecond > 0) {
        // Time-code files count real time: a "beat" is half a second, the default tempo's beat.
        division_ = std::max(1, file.smpteFramesPerSecond * file.division / 2);
        // One segment covers the whole file and tempo events are not read. With 25 frames of 40
        // ticks, a second is 1000 ticks and a beat 500.
        segments_.push_back({0, 0.0, 1.0 / (file.smpteFramesPerSecond * file.division)});
        return;
    }
    std::vector<std::pair<uint64_t, uint32_t>> changes;
    for (const auto& t : file.tracks)
        for (const auto& e : t.events)
            if (e.kind == MidiEvent::Kind::Tempo) changes.emplace_back(e.tick, e.microsPerQuarter);
    // Must be stable: changes at one tick keep the order they were gathered in, which lets the
    // last one win below.
    std::stable_sort(changes.begin(), changes.end(), [](auto& a, auto& b) { return a.first < b.first; });
    auto spt = [&](uint32_t us) { return us / 1e6 / division_; };
    segments_.push_back({0, 0.0, spt(500000)});
    for (const auto& [tick, us] : changes) {
        Segment& last = segments_.back();
        // Also how a change at tick 0 replaces the default tempo.
        if (tick == last.tick) {
            last.secondsPerTick = spt(us);
            continue;
        }
        // At 480 ticks per beat and the default tempo, a change at tick 960 starts at 1.0 s.
        double at = last.seconds + static_cast<double>(tick - last.tick) * last.secondsPerTick;
        segments_.push_back({tick, at, spt(us)});
    }
}

double TempoMap::Seconds(uint64_t tick) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                               [](uint64_t t, const Segment& s) { return t < s.tick; });
    const Segment& s = *(it - 1);  // the first segment starts at tick 0
    return s.seconds + static_cast<double>(tick - s.tick) * s.secondsPerTick;
}

std::vector<double> TempoMap::BeatTimes(double endSeconds) const {
    std::vector<double> beats;
    std::size_t seg = 0;  // beats only move forward: walk the segments along with them
    for (uint64_t k = 0; k < kMaxBeats; ++k) {
        const uint64_t tick = k * static_cast<uint64_t>(division_);
        while (seg + 1 < segments_.size() && segments_[seg + 1].tick <= tick) ++seg;
        const Segment& s = segments_[seg];
        const double t = s.seconds + static_cast<double>(tick - s.tick) * s.secondsPerTick;
        // The small slack keeps a beat that rounding puts just past the end.
        if (t > endSeconds + 1e-9) break;
        beats.push_back(t);
    }
    return beats;
}

}  // namespace rieles::content
