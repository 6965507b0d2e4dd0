/*
 * Builds a Standard MIDI File in memory as a string of bytes. Callers give absolute ticks, and the
 * builder stores each event with the time since the previous one. Chunk() wraps the collected
 * events as a track with its length, and MidiFileBytes() puts the file header in front of the
 * tracks.
 */
#pragma once
// Builds small Standard MIDI Files byte by byte for the tests.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace rieles::test {

class MidiTrackBuilder {
public:
    MidiTrackBuilder& Name(const std::string& name) {
        // Tick 0 means a name can't follow an event at a later tick: Delta would throw.
        Delta(0);
        bytes_ += "\xFF\x03";
        bytes_ += static_cast<char>(name.size());
        bytes_ += name;
        return *this;
    }
    // Tempo in beats per minute at `tick` (absolute).
    MidiTrackBuilder& Tempo(uint64_t tick, double bpm) {
        Delta(tick);
        // 120 beats per minute gives 500000 microseconds per beat, written as the three bytes 07
        // A1 20.
        auto us = static_cast<uint32_t>(60e6 / bpm + 0.5);
        bytes_ += "\xFF\x51\x03";
        bytes_ += static_cast<char>(us >> 16);
        bytes_ += static_cast<char>(us >> 8);
        bytes_ += static_cast<char>(us);
        return *this;
    }
    MidiTrackBuilder& On(uint64_t tick, int note, int vel = 100) { return Channel(tick, 0x90, note, vel); }
    MidiTrackBuilder& Off(uint64_t tick, int note) { return Channel(tick, 0x80, note, 0); }
    // Bytes as they are, without a delta time. Events must be added in time order.
    MidiTrackBuilder& Raw(const std::string& b) { bytes_ += b; return *this; }
    std::string Chunk(bool endOfTrack = true) const {
        std::string body = bytes_;
        // The length is explicit because the text starts with a NUL.
        if (endOfTrack) body += std::string("\x00\xFF\x2F\x00", 4);
        return "MTrk" + Be32(static_cast<uint32_t>(body.size())) + body;
    }
    static std::string Be32(uint32_t v) {
        return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
    }

private:
    MidiTrackBuilder& Channel(uint64_t tick, int status, int note, int vel) {
        Delta(tick);
        bytes_ += static_cast<char>(status);
        bytes_ += static_cast<char>(note);
        bytes_ += static_cast<char>(vel);
        return *this;
    }
    void Delta(uint64_t tick) {
        if (tick < last_) throw std::logic_error("MIDI test events must be added in time order");
        uint64_t d = tick - last_;
        last_ = tick;
        // Seven bits go in each byte, low group last, and all but the last byte have the top bit
        // set: 480 becomes 83 60.
        std::string v(1, static_cast<char>(d & 0x7F));
        while (d >>= 7) v.insert(v.begin(), static_cast<char>(0x80 | (d & 0x7F)));
        bytes_ += v;
    }
    std::string bytes_;
    uint64_t last_ = 0;
};

inline std::string MidiFileBytes(const std::vector<std::string>& trackChunks, int division = 480, int format = 1) {
    std::string h = "MThd" + MidiTrackBuilder::Be32(6);
    // The division takes two bytes, high one first: 480 is 01 E0.
    h += {0, static_cast<char>(format), 0, static_cast<char>(trackChunks.size()),
          static_cast<char>(division >> 8), static_cast<char>(division & 0xFF)};
    for (const auto& c : trackChunks) h += c;
    return h;
}

}  // namespace rieles::test
