// Reading MIDI charts: the bounds-checked reader, the tempo map and beat text, and the guitar part turned into
// our notes (sustain threshold, chords, difficulties).
#include "content/Chart.h"
#include "content/LevelJson.h"
#include "content/Midi.h"
#include "content/TempoMap.h"

#include "content/MidiBuilder.h"

#include <gtest/gtest.h>

namespace rieles::content {
namespace {

using test::MidiFileBytes;
using test::MidiTrackBuilder;

std::string TempoTrack() { return MidiTrackBuilder().Tempo(0, 120).Tempo(960, 60).Chunk(); }

TEST(MidiReader, RejectsMalformedFilesWithAReason) {
    std::string good = MidiFileBytes({TempoTrack(), MidiTrackBuilder().On(0, 96).Off(240, 96).Chunk()});
    ASSERT_TRUE(ParseMidi(good));
    std::string header = good.substr(0, 14);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not midi", "RIFF....WAVEfmt "},
        {"header cut short", good.substr(0, 10)},
        {"truncated in a track", good.substr(0, good.size() - 5)},
        {"missing track", good.substr(0, 14 + TempoTrack().size())},
        {"format 2", [&] { auto b = good; b[9] = 2; return b; }()},
        {"zero division", [&] { auto b = good; b[12] = 0; b[13] = 0; return b; }()},
        {"delta of five bytes", MidiFileBytes({MidiTrackBuilder().Raw("\x81\x81\x81\x81\x01\x90\x60\x40").Chunk()})},
        {"data byte without status", MidiFileBytes({MidiTrackBuilder().Raw(std::string("\x00\x60\x40", 3)).Chunk()})},
        {"meta longer than its track", MidiFileBytes({MidiTrackBuilder().Raw(std::string("\x00\xFF\x03\x7F" "ab", 6)).Chunk(false)})},
        {"tempo of zero", MidiFileBytes({MidiTrackBuilder().Raw(std::string("\x00\xFF\x51\x03\x00\x00\x00", 7)).Chunk()})},
        {"note cut short", MidiFileBytes({MidiTrackBuilder().Raw(std::string("\x00\x90\x60", 3)).Chunk(false)})},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(ParseMidi(c.bytes, &why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
}

TEST(MidiReader, ReadsRunningStatusZeroVelocityOffsAndTrackNames) {
    // note on 96, then (running status) note 96 with velocity 0 = off, then note 97 on and off
    std::string body = std::string("\x00\xFF\x03\x0BPART GUITAR", 15) + std::string("\x00\x90\x60\x64", 4) +
                       std::string("\x83\x60\x60\x00", 4) + std::string("\x00\x61\x64", 3) +
                       std::string("\x10\x61\x00", 3) + std::string("\x00\xFF\x2F\x00", 4);
    auto file = ParseMidi(MidiFileBytes({"MTrk" + MidiTrackBuilder::Be32(static_cast<uint32_t>(body.size())) + body}));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->tracks.size(), 1u);
    EXPECT_EQ(file->tracks[0].name, "PART GUITAR");
    const auto& ev = file->tracks[0].events;
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[1].kind, MidiEvent::Kind::NoteOff);
    EXPECT_EQ(ev[1].tick, 480u);
    EXPECT_EQ(ev[2].note, 0x61);
    EXPECT_EQ(ev[3].tick, 496u);
}

TEST(TempoMap, FollowsTempoChangesAndGivesTheBeatText) {
    auto file = ParseMidi(MidiFileBytes({TempoTrack()}));
    ASSERT_TRUE(file);
    TempoMap tempo(*file);
    EXPECT_DOUBLE_EQ(tempo.Seconds(480), 0.5);
    EXPECT_DOUBLE_EQ(tempo.Seconds(960), 1.0);
    EXPECT_DOUBLE_EQ(tempo.Seconds(1200), 1.5);  // half a beat at 60 per minute
    EXPECT_EQ(BeatTextFromTimes(tempo.BeatTimes(3.2)), "0.000000\n0.500000\n1.000000\n2.000000\n3.000000\n");
}

TEST(GuitarChart, ConvertsSustainsChordsAndDifficulties) {
    // 480 ticks per beat: the threshold is 0.35 beat = 168 ticks
    MidiTrackBuilder guitar;
    guitar.Name("PART GUITAR")
        .On(0, 96).Off(160, 96)                     // expert fret 0, held just under the threshold: a tap
        .On(480, 97).Off(656, 97)                   // expert fret 1, just over: a long note
        .On(960, 96).On(960, 100).Off(1000, 96).Off(1000, 100)  // expert chord, frets 0 and 4
        .On(1440, 98)                               // expert fret 2 held into the next note: cut short
        .On(1920, 62).On(1920, 99).Off(1920, 98).Off(1930, 99)  // easy fret 2; expert fret 3
        .Off(2400, 62)                              // the easy note: a beat long, after the tempo change
        .On(2400, 100).On(2400, 101).Off(2410, 101)  // note 101 is not a fret: ignored
        .On(2500, 96).Off(2510, 96).Off(2880, 100);  // fret 4's hold: the next note comes at once, so a tap
    MidiTrackBuilder drums;
    drums.Name("PART DRUMS").On(0, 84).Off(100, 84);  // another instrument's notes are not the guitar's
    auto file = ParseMidi(MidiFileBytes({TempoTrack(), drums.Chunk(), guitar.Chunk()}));
    ASSERT_TRUE(file);
    GuitarPart part = ExtractGuitarPart(*file);
    EXPECT_TRUE(part.Has(ChartDifficulty::Expert));
    EXPECT_TRUE(part.Has(ChartDifficulty::Easy));
    EXPECT_FALSE(part.Has(ChartDifficulty::Hard)) << "the drums' note 84 must not make a hard chart";
    EXPECT_FALSE(part.Has(ChartDifficulty::Medium));

    TempoMap tempo(*file);
    auto expert = ToLevelNotes(part.notes[3], tempo, 0.0);
    struct Want { float pos; double segundo, duracion; } want[] = {
        {0.1f, 0.0, 0.0}, {0.3f, 0.5, 176.0 / 960.0}, {0.1f, 1.0, 0.0}, {0.9f, 1.0, 0.0},
        {0.5f, 2.0, 0.75},  // ends a quarter beat before the next note (60 per minute from 1 s)
        {0.7f, 3.0, 0.0}, {0.9f, 4.0, 0.0}, {0.1f, 4.0 + 100.0 / 480.0, 0.0}};
    ASSERT_EQ(expert.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_FLOAT_EQ(expert[i].posicionNormalizada, want[i].pos) << i;
        EXPECT_DOUBLE_EQ(expert[i].segundo, want[i].segundo) << i;
        EXPECT_DOUBLE_EQ(expert[i].duracion, want[i].duracion) << i;
    }
    auto easy = ToLevelNotes(part.notes[0], tempo, 0.25);  // a song.ini delay moves the chart later
    ASSERT_EQ(easy.size(), 1u);
    EXPECT_FLOAT_EQ(easy[0].posicionNormalizada, 0.5f);
    EXPECT_DOUBLE_EQ(easy[0].segundo, 3.25);
    EXPECT_DOUBLE_EQ(easy[0].duracion, 1.0);
}

TEST(GuitarChart, TheGuitarTrackIsFoundByNameOrElseAmongUnnamedTracks) {
    struct Case {
        const char* name;
        std::vector<std::string> tracks;
        ChartDifficulty want;
    } cases[] = {
        {"unnamed", {MidiTrackBuilder().Name("notes").On(0, 72).Off(10, 72).Chunk()}, ChartDifficulty::Medium},
        {"old name wins over an unnamed track",
         {MidiTrackBuilder().On(0, 72).Off(10, 72).Chunk(), MidiTrackBuilder().Name("T1 GEMS").On(0, 60).Off(10, 60).Chunk()},
         ChartDifficulty::Easy},
        {"other parts are not the guitar",
         {MidiTrackBuilder().Name("PART BASS").On(0, 72).Off(10, 72).Chunk(), MidiTrackBuilder().On(0, 84).Off(10, 84).Chunk()},
         ChartDifficulty::Hard},
    };
    for (const auto& c : cases) {
        std::vector<std::string> chunks = {TempoTrack()};
        chunks.insert(chunks.end(), c.tracks.begin(), c.tracks.end());
        auto file = ParseMidi(MidiFileBytes(chunks));
        ASSERT_TRUE(file) << c.name;
        GuitarPart part = ExtractGuitarPart(*file);
        for (int d = 0; d < kChartDifficulties; ++d)
            EXPECT_EQ(part.Has(static_cast<ChartDifficulty>(d)), static_cast<ChartDifficulty>(d) == c.want) << c.name << " " << d;
    }
}

}  // namespace
}  // namespace rieles::content
