/*
 * Turns the guitar track of a MIDI file into level notes in two steps. ExtractGuitarPart picks the
 * tracks and has ReadTrackNotes pair note-ons with their ends into per-difficulty lists, which it
 * then sorts and rids of duplicates. ToLevelNotes takes one such list, trims each hold to leave
 * room before the next start and converts ticks to seconds through the tempo map. It relies on the
 * order the first step sets up.
 */
#include "content/Chart.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace rieles::content {
namespace {

std::string Upper(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    std::string out(s.substr(b, e - b));
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

void ReadTrackNotes(const MidiTrack& track, GuitarPart& part) {
    // A note-on of a note already held ends the held one first.
    std::map<std::pair<int, int>, uint64_t> held;  // (channel, note) -> start tick
    // Does nothing when the note isn't held, so a stray note-off is harmless. Callers must have
    // range-checked the note, as it picks the array index: 87 gives (87 - 60) / 12 = 2, hard, and
    // 27 % 12 = 3, fret 3.
    auto close = [&](int channel, int note, uint64_t endTick) {
        auto it = held.find({channel, note});
        if (it == held.end()) return;
        int d = (note - 60) / 12;
        part.notes[static_cast<size_t>(d)].push_back({it->second, endTick, (note - 60) % 12});
        held.erase(it);
    };
    for (const auto& e : track.events) {
        if (e.kind == MidiEvent::Kind::Tempo) continue;
        int note = e.note;
        if (note < 60 || note >= 60 + 12 * kChartDifficulties || (note - 60) % 12 >= kFrets) continue;
        // Runs for note-on and note-off alike; a note-on then opens a new hold at the same tick.
        close(e.channel, note, e.tick);
        if (e.kind == MidiEvent::Kind::NoteOn) held[{e.channel, note}] = e.tick;
    }
    for (const auto& [key, start] : held) close(key.first, key.second, start);
}

}  // namespace

std::string_view DifficultyKey(ChartDifficulty d) {
    static constexpr std::string_view keys[] = {"easy", "medium", "hard", "expert"};
    return keys[static_cast<int>(d)];
}

std::string_view DifficultyName(ChartDifficulty d) {
    static constexpr std::string_view names[] = {"Easy", "Medium", "Hard", "Expert"};
    return names[static_cast<int>(d)];
}

// ReadTrackNotes undoes this formula with its own 60 and 12, so the two must change together.
int DifficultyBaseNote(ChartDifficulty d) { return 60 + 12 * static_cast<int>(d); }

GuitarPart ExtractGuitarPart(const MidiFile& file) {
    GuitarPart part;
    // "T1 GEMS" is the guitar track's name in charts of the first games of the kind.
    auto isGuitar = [](const MidiTrack& t) {
        std::string name = Upper(t.name);
        return name == "PART GUITAR" || name == "T1 GEMS";
    };
    bool named = std::any_of(file.tracks.begin(), file.tracks.end(), isGuitar);
    for (const auto& t : file.tracks) {
        // Without a guitar name, unnamed tracks count too; only the "PART " prefix excludes one.
        if (named ? !isGuitar(t) : Upper(t.name).rfind("PART ", 0) == 0) continue;
        ReadTrackNotes(t, part);
    }
    for (auto& notes : part.notes) {
        // Ordering by fret within a tick puts duplicates side by side, so the loop below need only
        // check the last note kept.
        std::sort(notes.begin(), notes.end(), [](const ChartNote& a, const ChartNote& b) {
            return a.startTick != b.startTick ? a.startTick < b.startTick : a.fret < b.fret;
        });
        // the same fret twice at one tick is one note (the longer hold wins)
        std::vector<ChartNote> unique;
        for (const auto& n : notes) {
            if (!unique.empty() && unique.back().startTick == n.startTick && unique.back().fret == n.fret)
                unique.back().endTick = std::max(unique.back().endTick, n.endTick);
            else
                unique.push_back(n);
        }
        notes = std::move(unique);
    }
    return part;
}

std::vector<LevelNote> ToLevelNotes(const std::vector<ChartNote>& notes, const TempoMap& tempo,
                                    double offsetSeconds) {
    std::vector<LevelNote> out;
    out.reserve(notes.size());
    const double threshold = kSustainThresholdBeats * tempo.TicksPerBeat();
    const auto gap = static_cast<uint64_t>(kReleaseGapBeats * tempo.TicksPerBeat());
    // notes are in time order: the next chord starts at the first later tick
    size_t next = 0;
    for (const auto& n : notes) {
        while (next < notes.size() && notes[next].startTick <= n.startTick) ++next;
        uint64_t end = n.endTick;
        if (next < notes.size()) {
            // Ticks are unsigned, so a plain subtraction would wrap around for a next note within
            // the gap of tick 0.
            uint64_t latest = notes[next].startTick > gap ? notes[next].startTick - gap : 0;
            // Never before the start, or the unsigned length below would wrap.
            end = std::max(n.startTick, std::min(end, latest));
        }
        double start = tempo.Seconds(n.startTick) + offsetSeconds;
        // A hold that starts too early is dropped whole, even if it would last past zero.
        if (start < 0) continue;
        LevelNote ln;
        ln.posicionNormalizada = (static_cast<float>(n.fret) + 0.5f) / static_cast<float>(kFrets);
        ln.segundo = start;
        // The cut length decides: at 480 ticks per beat the threshold is 168 and the gap 120, so a
        // hold from 480 with the next note at 720 ends at 600 and, being 120 long, becomes a tap.
        ln.duracion = static_cast<double>(end - n.startTick) > threshold ? tempo.Seconds(end) + offsetSeconds - start : 0.0;
        out.push_back(ln);
    }
    return out;
}

}  // namespace rieles::content
