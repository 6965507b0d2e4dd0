// The synthesiser and the built-in song's data: the committed beat text and levels are what the song's
// description gives, the chart sits on the song's beat grid, and every sound id has an effect.
#include "synth/Effects.h"
#include "synth/Song.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace rieles::synth {
namespace {

// Binary mode keeps line endings as stored, which the exact comparisons below depend on. A file
// that cannot be opened gives an empty string, so the failure appears in the caller's check.
std::string ReadText(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::filesystem::path Builtin(const std::string& name) { return test::SourceDir() / "assets/songs/builtin" / name; }

// The comparison is on the full text, so a change to the song description, the chart rules or the
// JSON layout also requires the committed files to be written again.
TEST(BuiltinSong, CommittedDataMatchesTheSongDescription) {
    auto plan = BuiltinSong();
    EXPECT_EQ(ReadText(Builtin(plan.id + ".beats.txt")), BeatText(plan));
    struct Case { const char* file; bool easy; const char* name; };
    for (const Case& c : {Case{"tren_de_medianoche.json", false, "Tren de Medianoche"},
                          Case{"tren_de_medianoche_facil.json", true, "Tren de Medianoche (easy)"}}) {
        SCOPED_TRACE(c.file);
        content::LevelHeader h{plan.id, "Rieles", c.name, 4};
        EXPECT_EQ(ReadText(Builtin(c.file)), content::WriteLevelJson(h, Chart(plan, c.easy)));
    }
}

TEST(BuiltinSong, IsLongWithTempoChangesInItsBeats) {
    auto beats = BeatTimes(BuiltinSong());
    ASSERT_GT(beats.size(), 200u);
    EXPECT_GE(beats.back(), 90.0);
    std::set<long> tempos;
    for (size_t i = 1; i < beats.size(); ++i) {
        double gap = beats[i] - beats[i - 1];
        ASSERT_GT(gap, 0.0);
        // Turns each gap into whole beats per minute: 0.625 s gives 96 and 0.46875 s gives 128. A
        // single uneven gap would add another value to the set and fail the test. The assertion
        // above also keeps the division away from zero.
        tempos.insert(std::lround(60.0 / gap));
    }
    EXPECT_EQ(tempos, (std::set<long>{96, 112, 128}));
}

TEST(BuiltinSong, ChartSitsOnTheBeatGridInOrder) {
    auto plan = BuiltinSong();
    auto beats = BeatTimes(plan);
    // the editor's grid: 16 parts per beat
    auto onGrid = [&](double t) {
        // Finds the pair of beats around t and measures t in sixteenths of that gap, so the grid
        // follows tempo changes. With beats at 10.0 and 10.5, 10.125 is part 4 and passes, while
        // 10.14 is part 4.48 and fails. Times before the first beat or after the last are off the
        // grid.
        for (size_t i = 0; i + 1 < beats.size(); ++i) {
            if (t < beats[i] - 1e-9 || t > beats[i + 1] + 1e-9) continue;
            double parts = (t - beats[i]) / (beats[i + 1] - beats[i]) * 16.0;
            return std::fabs(parts - std::round(parts)) < 1e-6;
        }
        return false;
    };
    for (bool easy : {false, true}) {
        auto notes = Chart(plan, easy);
        ASSERT_GT(notes.size(), 150u);
        int longs = 0, chords = 0;
        for (size_t i = 0; i < notes.size(); ++i) {
            const auto& n = notes[i];
            EXPECT_TRUE(onGrid(n.segundo)) << n.segundo;
            // The end of a long note must be on the grid too; with no duration this repeats the
            // check of the start.
            EXPECT_TRUE(onGrid(n.segundo + n.duracion)) << n.segundo << "+" << n.duracion;
            EXPECT_GT(n.posicionNormalizada, 0.0f);
            EXPECT_LT(n.posicionNormalizada, 1.0f);
            EXPECT_GE(n.segundo, 4.0) << "the first note comes after the look-ahead";
            if (i > 0) {
                EXPECT_LE(notes[i - 1].segundo, n.segundo);
                // Counts neighbouring pairs with exactly equal times, so three notes at once add
                // 2.
                if (notes[i - 1].segundo == n.segundo) ++chords;
            }
            if (n.duracion > 0) ++longs;
        }
        EXPECT_GT(longs, 10);
        if (easy) EXPECT_EQ(chords, 0);
        else EXPECT_GT(chords, 10);
    }
}

TEST(Effects, EverySoundIdOfTheAudioTableHasAnAudibleEffect) {
    auto table = nlohmann::json::parse(ReadText(test::SourceDir() / "assets/audio.json"));
    // Comparing the two sets at the end catches both an Sfx id without an effect and an effect
    // whose name is not in the table. Other audio types are left out.
    std::set<std::string> sfx, made;
    for (const auto& a : table["_audioLibrary"])
        if (a["_audioType"] == "Sfx") sfx.insert(a["_audioId"].get<std::string>());
    for (const auto& e : Effects()) {
        SCOPED_TRACE(e.name);
        made.insert(e.name);
        StereoBuffer b(e.seconds);
        e.render(b);
        float peak = 0;
        // Only the left channel is measured, so an effect that sounds on the right alone would
        // fail here.
        for (size_t i = 0; i < b.Frames(); ++i) peak = std::max(peak, std::fabs(b.L(i)));
        EXPECT_GT(peak, 0.01f);
    }
    EXPECT_EQ(made, sfx);
}

}  // namespace
}  // namespace rieles::synth
