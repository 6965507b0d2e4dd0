#pragma once
// A small, bounds-checked reader of Standard MIDI Files (format 0 and 1). It keeps what charts need: note
// on/off events, tempo changes and track names. Every length and offset is checked against the bytes
// actually there; a file that lies about its sizes is rejected with a reason, never read past its end.

#include "engine/core/Files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rieles::content {

struct MidiEvent {
    enum class Kind : uint8_t { NoteOn, NoteOff, Tempo };
    uint64_t tick = 0;     // absolute, from the start of the track
    Kind kind = Kind::NoteOn;
    uint8_t channel = 0;
    uint8_t note = 0;
    uint8_t velocity = 0;
    uint32_t microsPerQuarter = 0;  // Tempo only
};

struct MidiTrack {
    std::string name;  // the first track-name meta event, or empty
    std::vector<MidiEvent> events;  // in file order (ticks never decrease)
};

struct MidiFile {
    int format = 0;
    // Ticks per quarter note; or, when `smpteFramesPerSecond` > 0, ticks per frame.
    int division = 480;
    int smpteFramesPerSecond = 0;
    std::vector<MidiTrack> tracks;
};

inline constexpr size_t kMaxMidiBytes = 16u << 20;
// The most a song folder's notes.mid may hold (charts are tens of kilobytes).
inline constexpr Files::SizeCap kMidiFileCap{kMaxMidiBytes, "a MIDI file"};
inline constexpr size_t kMaxMidiEvents = 4u << 20;

// Parses the bytes of a MIDI file; nothing (with the reason in *error) when they are not a valid one.
// A note-on with velocity 0 is read as a note-off.
std::optional<MidiFile> ParseMidi(std::string_view bytes, std::string* error = nullptr);

}  // namespace rieles::content
