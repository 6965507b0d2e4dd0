/*
 * Decodes a MIDI file held in memory into tracks of timed events, giving up with a reason at the
 * first malformed piece. ParseMidi checks the header, then walks the chunks and hands each MTrk
 * body to ReadTrack through a second Reader limited to that chunk. Both readers count positions
 * from the start of the file, so the byte numbers in messages do too. One event count runs through
 * all tracks, which makes kMaxMidiEvents a limit for the whole file.
 */
#include "content/Midi.h"

#include <fmt/format.h>

namespace rieles::content {
namespace {

// Reads big-endian numbers and variable-length quantities from a byte range, failing instead of overrunning.
class Reader {
public:
    // Needs pos <= end <= bytes.size(): the reads compare with end alone, and Take subtracts pos
    // from end without a sign. The bytes are not copied, so they must outlive the reader and the
    // views Take gives out.
    Reader(std::string_view bytes, size_t pos, size_t end) : b_(bytes), pos_(pos), end_(end) {}
    size_t Pos() const { return pos_; }
    bool AtEnd() const { return pos_ >= end_; }
    bool Byte(uint8_t& out) {
        if (pos_ >= end_) return false;
        out = static_cast<uint8_t>(b_[pos_++]);
        return true;
    }
    bool Peek(uint8_t& out) const {
        if (pos_ >= end_) return false;
        out = static_cast<uint8_t>(b_[pos_]);
        return true;
    }
    bool BigEndian(int bytes, uint32_t& out) {
        out = 0;
        for (int i = 0; i < bytes; ++i) {
            uint8_t c;
            if (!Byte(c)) return false;
            out = (out << 8) | c;
        }
        return true;
    }
    // At most four bytes (28 bits), as the format allows.
    bool Vlq(uint32_t& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t c;
            if (!Byte(c)) return false;
            // Seven bits per byte, highest first, and a clear top bit ends the number: 0x81 0x48
            // gives (1 << 7) | 0x48 = 200.
            out = (out << 7) | (c & 0x7Fu);
            if (!(c & 0x80u)) return true;
        }
        return false;
    }
    // The next n bytes, or false when fewer are left.
    bool Take(uint32_t n, std::string_view& out) {
        // Compared with what is left, since pos_ + n could wrap where size_t has 32 bits.
        if (n > end_ - pos_) return false;
        out = b_.substr(pos_, n);
        pos_ += n;
        return true;
    }

private:
    std::string_view b_;
    size_t pos_, end_;
};

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// Sums the delta times into absolute ticks and appends the kept events to track. On failure the
// track stays half filled, and ParseMidi drops it with the whole file.
bool ReadTrack(Reader& r, MidiTrack& track, size_t& eventCount, std::string* error) {
    uint64_t tick = 0;
    uint8_t running = 0;
    bool named = false;
    while (!r.AtEnd()) {
        uint32_t delta;
        if (!r.Vlq(delta)) return Fail(error, fmt::format("bad delta time at byte {}", r.Pos()));
        tick += delta;  // at most 2^28 per event and 2^24 events: no overflow
        uint8_t status;
        // Peek leaves the byte in place, so under running status it is read again below as d1:
        // after 90 3C 64, the bytes 00 40 64 are delta 0 and another note-on, for note 0x40.
        if (!r.Peek(status)) return Fail(error, "event cut short");
        if (status & 0x80u) {
            r.Byte(status);
        } else if (running) {
            status = running;  // running status: the byte is the first data byte of another such event
        } else {
            return Fail(error, fmt::format("data byte without a status at byte {}", r.Pos()));
        }
        if (status == 0xFF) {
            uint8_t type;
            uint32_t len;
            std::string_view data;
            if (!r.Byte(type) || !r.Vlq(len) || !r.Take(len, data))
                return Fail(error, fmt::format("meta event runs past the end of its track at byte {}", r.Pos()));
            // Whatever follows in the chunk is ignored; the next chunk is found from the chunk
            // length, not from this event.
            if (type == 0x2F) return true;  // end of track
            if (type == 0x51) {
                if (len != 3) return Fail(error, "tempo event of the wrong size");
                // Each char goes through uint8_t first, as a signed char from 0x80 up would spread
                // its sign over the higher bits. 07 A1 20 gives 500000, which is 120 beats per
                // minute.
                uint32_t us = (static_cast<uint32_t>(static_cast<uint8_t>(data[0])) << 16) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(data[1])) << 8) |
                              static_cast<uint8_t>(data[2]);
                if (us == 0) return Fail(error, "tempo of zero microseconds per beat");
                if (++eventCount > kMaxMidiEvents) return Fail(error, "too many events");
                MidiEvent e;
                e.tick = tick;
                e.kind = MidiEvent::Kind::Tempo;
                e.microsPerQuarter = us;
                track.events.push_back(e);
            } else if (type == 0x03 && !named) {
                track.name.assign(data);
                named = true;
            }
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            uint32_t len;
            std::string_view data;
            if (!r.Vlq(len) || !r.Take(len, data)) return Fail(error, "system exclusive event cut short");
            // A data byte right after a system exclusive event is therefore rejected, while a meta
            // event leaves the running status as it was.
            running = 0;
            continue;
        }
        // Only 0xF1 to 0xFE can get here, as 0xF0, 0xF7 and 0xFF were handled above.
        if (status >= 0xF0) return Fail(error, fmt::format("unexpected status 0x{:02X} at byte {}", status, r.Pos()));
        running = status;
        uint8_t hi = status & 0xF0u, d1 = 0, d2 = 0;
        if (!r.Byte(d1)) return Fail(error, "channel event cut short");
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte, so d2 stays 0 for
        // them. Reading a second one would swallow the next delta time.
        if (hi != 0xC0 && hi != 0xD0 && !r.Byte(d2)) return Fail(error, "channel event cut short");
        if ((d1 | d2) & 0x80u) return Fail(error, fmt::format("data byte above 127 at byte {}", r.Pos()));
        // Other channel events are read only to get past their bytes, and they don't count towards
        // the limit.
        if (hi == 0x90 || hi == 0x80) {
            if (++eventCount > kMaxMidiEvents) return Fail(error, "too many events");
            MidiEvent e;
            e.tick = tick;
            e.kind = (hi == 0x90 && d2 > 0) ? MidiEvent::Kind::NoteOn : MidiEvent::Kind::NoteOff;
            e.channel = status & 0x0Fu;
            e.note = d1;
            e.velocity = d2;
            track.events.push_back(e);
        }
    }
    return true;  // a track without an end-of-track event ends with its chunk
}

}  // namespace

std::optional<MidiFile> ParseMidi(std::string_view bytes, std::string* error) {
    if (bytes.size() > kMaxMidiBytes) {
        Fail(error, fmt::format("file of {} bytes is larger than a chart can be", bytes.size()));
        return std::nullopt;
    }
    Reader r(bytes, 0, bytes.size());
    std::string_view tag;
    uint32_t headerLen = 0, format = 0, ntracks = 0, division = 0;
    // A header length of at least 6 keeps headerLen - 6 below from wrapping; the extra bytes of a
    // longer header are skipped there.
    if (!r.Take(4, tag) || tag != "MThd" || !r.BigEndian(4, headerLen) || headerLen < 6 ||
        !r.BigEndian(2, format) || !r.BigEndian(2, ntracks) || !r.BigEndian(2, division)) {
        Fail(error, "not a MIDI file (no MThd header)");
        return std::nullopt;
    }
    std::string_view rest;
    if (!r.Take(headerLen - 6, rest)) {
        Fail(error, "header cut short");
        return std::nullopt;
    }
    if (format > 1) {
        Fail(error, fmt::format("MIDI format {} is not supported (only 0 and 1)", format));
        return std::nullopt;
    }
    MidiFile file;
    file.format = static_cast<int>(format);
    if (division & 0x8000u) {
        // The high byte is the frame rate as a negative two's complement number, the low byte the
        // ticks per frame: 0xE728 gives 25 frames per second and 40 ticks.
        int fps = -static_cast<int>(static_cast<int8_t>(division >> 8));
        file.smpteFramesPerSecond = fps;
        file.division = static_cast<int>(division & 0xFFu);
        if (fps <= 0 || file.division == 0) {
            Fail(error, "bad SMPTE time division");
            return std::nullopt;
        }
    } else {
        file.division = static_cast<int>(division);
        if (file.division == 0) {
            Fail(error, "time division of zero ticks per beat");
            return std::nullopt;
        }
    }
    size_t eventCount = 0;
    // Chunks of other kinds are skipped; each iteration consumes at least the 8 bytes of a chunk header.
    for (uint32_t t = 0; t < ntracks;) {
        uint32_t len;
        if (!r.Take(4, tag) || !r.BigEndian(4, len)) {
            Fail(error, fmt::format("file cut short: {} of {} tracks present", t, ntracks));
            return std::nullopt;
        }
        size_t start = r.Pos();
        std::string_view body;
        if (!r.Take(len, body)) {
            Fail(error, fmt::format("track {} claims {} bytes but the file ends before", t, len));
            return std::nullopt;
        }
        // t is not advanced here, so a chunk of another kind doesn't count as one of the ntracks
        // tracks. The reader has already moved past its body.
        if (tag != "MTrk") continue;
        // Take has succeeded for len bytes, so start + len lies within the file.
        Reader tr(bytes, start, start + len);
        MidiTrack track;
        std::string why;
        if (!ReadTrack(tr, track, eventCount, &why)) {
            Fail(error, fmt::format("track {}: {}", t, why));
            return std::nullopt;
        }
        file.tracks.push_back(std::move(track));
        ++t;
    }
    // Bytes after the last announced track are not looked at.
    return file;
}

}  // namespace rieles::content
