// Importing song folders: song.ini, skipping broken songs with one log line, the cache, and (when the Debian
// song packs are installed) the real packs.
#include "content/SongImporter.h"
#include "content/SongIni.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "level/LevelData.h"

#include "content/MidiBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace rieles::content {
namespace {

using test::MidiFileBytes;
using test::MidiTrackBuilder;

// A data folder that can't take the import (here: "imported" is a file) still gives the installed songs, from a
// private folder of this run, with one warning.
TEST(Importer, UnwritableCacheImportsForThisRunWithOneWarning) {
    test::TempDir packs;
    const fs::path song = packs.path() / "pack" / "tren";
    fs::create_directories(song);
    // The fixture song supplies a valid ini and chart, so the blocked folder is the only obstacle
    // to the import.
    for (const char* name : {"song.ini", "notes.mid"})
        ASSERT_TRUE(Files::WriteFileAtomic(song / name, test::ReadFixture(fs::path("song") / name), nullptr));
    // Placeholder text is enough: the song is still expected to import, so the import must not
    // depend on decoding the audio.
    ASSERT_TRUE(Files::WriteFileAtomic(song / "song.ogg", "not really audio", nullptr));
    ::setenv("RIELES_SONG_PACKS_DIR", packs.path().c_str(), 1);
    // The data folder has to exist before the blocking file can be written into it.
    Paths::EnsureDir(Paths::DataDir());
    ASSERT_TRUE(Files::WriteFileAtomic(Paths::DataDir() / "imported", "in the way", nullptr));
    int warnings = 0;
    // Every line that reaches the sink and isn't Debug is counted, so an extra message at another
    // level would also break the expected count of 1.
    auto previous = Log::SetSink([&](LogLevel level, std::string_view) { warnings += level != LogLevel::Debug; });
    const ImportReport report = ImportInstalledSongPacks();
    // The sink holds a reference to the local counter, so the old one goes back as soon as the
    // import is done.
    Log::SetSink(previous);
    EXPECT_EQ(report.songs.size(), 1u);
    EXPECT_EQ(warnings, 1);
    EXPECT_NE(ImportedSongsDir(), Paths::DataDir() / "imported");
    EXPECT_TRUE(LoadImportedSongs(report));
    // The clean-up waits until here because the two checks above still look at the fallback
    // folder. The environment variable belongs to the whole process and would otherwise reach
    // later tests.
    ResetImportFolder();
    ::unsetenv("RIELES_SONG_PACKS_DIR");
    fs::remove(Paths::DataDir() / "imported");
}

TEST(SongIni, ReadsTheSongSectionAndRejectsWhatIsNotAnIni) {
    // One text covers several tolerances: a byte order mark, CRLF line ends, a "name" in another
    // section that must be ignored, capitals in the section and key names, a comment line, and a
    // trailing space that is trimmed from "Tren ".
    auto ini = ParseSongIni("\xEF\xBB\xBF[other]\r\nname = Wrong\r\n[Song]\r\n; comment\r\nName = Tren \r\n"
                            "artist=Rieles\r\nfrets = Ana\r\ndelay = -250\r\n");
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->name, "Tren");
    EXPECT_EQ(ini->artist, "Rieles");
    EXPECT_EQ(ini->charter, "Ana");
    // The file gives the delay in milliseconds: -250 / 1000 = -0.25 seconds, with the sign kept.
    EXPECT_DOUBLE_EQ(ini->delaySeconds, -0.25);
    // In order: a key before any section, a line without "=", an unclosed section header, a delay
    // that isn't a number, a NUL inside a value, and a name one character over the limit. The NUL
    // case passes its length, 18, because a plain C string would end at the NUL.
    const std::string bad[] = {"name = x\n", "[song]\njust words\n", "[song\nname = x\n", "[song]\ndelay = soon\n",
                               std::string("[song]\nname = a\0b\n", 18),
                               "[song]\nname = " + std::string(kSongIniMaxValue + 1, 'x') + "\n"};
    // Long values of keys the game does not take stay allowed (real packs keep score lists there).
    EXPECT_TRUE(ParseSongIni("[song]\nscores = " + std::string(4000, 'x') + "\nname = a\n"));
    for (const auto& text : bad) {
        std::string why;
        EXPECT_FALSE(ParseSongIni(text, &why)) << text;
        // A refusal must come with a reason, whichever rule the text broke.
        EXPECT_FALSE(why.empty());
    }
}

TEST(CampaignLevels, ReferencesStayInsideTheirFolders) {
    // An empty want means the reference must be refused. Absolute paths need their own cases
    // because joining a folder with an absolute path drops the folder. In "fof-a/../../save.dat"
    // the first ".." only returns to the import folder, and the second one leaves it.
    struct Case {
        const char* ref;
        std::optional<fs::path> want;
    } cases[] = {
        {"songs/builtin/tren_de_medianoche.json", Paths::AssetsDir() / "songs/builtin/tren_de_medianoche.json"},
        {"imported:fof-a-b/easy.json", ImportedSongsDir() / "fof-a-b/easy.json"},
        {"", std::nullopt},
        {"imported:", std::nullopt},
        {"../save.dat", std::nullopt},
        {"imported:fof-a/../../save.dat", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"imported:/etc/passwd", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(RutaDeNivelDeCampania(c.ref), c.want) << c.ref;
}

// Gives each test its own empty pack folder and output folder, and collects the log lines of level
// Warning and above. gtest builds a new fixture for each test, so neither files nor lines carry
// over.
class ImporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetMinLevel(LogLevel::Warning);
        previous_ = Log::SetSink([this](LogLevel level, std::string_view line) {
            if (level >= LogLevel::Warning) lines_.emplace_back(line);
        });
    }
    // The sink captures this fixture, so it must be replaced before the fixture is destroyed.
    void TearDown() override { Log::SetSink(previous_); }

    // Writes a song folder at pack/folder and returns its path. A second call with the same names
    // overwrites the ini and the chart, which is how a test below changes a song that was already
    // imported.
    fs::path MakeSong(const std::string& pack, const std::string& folder, const std::string& ini,
                      const std::string& midi, bool withAudio = true) {
        fs::path dir = packs_.path() / pack / folder;
        fs::create_directories(dir);
        EXPECT_TRUE(Files::WriteFileAtomic(dir / "song.ini", ini, nullptr));
        EXPECT_TRUE(Files::WriteFileAtomic(dir / "notes.mid", midi, nullptr));
        if (withAudio) {
            EXPECT_TRUE(Files::WriteFileAtomic(dir / "song.ogg", "not really audio", nullptr));
        }
        return dir;
    }
    // The first track holds only the tempo. The second has a two-note chord at tick 960, which
    // becomes the Expert chart, and a single note at 1920, which becomes the Hard one. There is
    // nothing for the other difficulties.
    static std::string Chart() {
        return MidiFileBytes({MidiTrackBuilder().Tempo(0, 120).Chunk(),
                              MidiTrackBuilder().On(960, 96).On(960, 98).Off(1000, 96).Off(1000, 98)
                                  .On(1920, 84).Off(2400, 84).Chunk()});
    }

    test::TempDir packs_, out_;
    std::vector<std::string> lines_;
    Log::Sink previous_;
};

TEST_F(ImporterTest, ImportsGoodSongsSkipsBrokenOnesAndReusesTheCache) {
    fs::path good = MakeSong("My Pack", "First Song!", "[song]\nname = First\nartist = Us\n", Chart());
    MakeSong("My Pack", "bad ini", "no section here\n", Chart());
    std::string midi = Chart();
    // The cut removes the 4-byte end-of-track event and the last 3 bytes of the final Off event,
    // while the track header still states the full length.
    MakeSong("My Pack", "truncated", "[song]\nname = Cut\n", midi.substr(0, midi.size() - 7));
    MakeSong("My Pack", "silent", "[song]\nname = Silent\n", midi, false);

    ImportReport first = ImportSongs({packs_.path()}, out_.path());
    ASSERT_EQ(first.songs.size(), 1u);
    EXPECT_EQ(first.imported, 1);
    EXPECT_EQ(first.skipped.size(), 3u);
    EXPECT_EQ(lines_.size(), 3u) << "one log line per skipped song";
    for (const auto& l : lines_) EXPECT_NE(l.find("skipped"), std::string::npos) << l;

    const ImportedSong& s = first.songs[0];
    // The id comes from the pack and folder names, not from the ini: lower case, spaces turned
    // into dashes and the "!" dropped.
    EXPECT_EQ(s.id, "fof-my-pack-first-song");
    EXPECT_EQ(s.name, "First");
    EXPECT_EQ(s.difficulties, (std::vector<ChartDifficulty>{ChartDifficulty::Hard, ChartDifficulty::Expert}));
    EXPECT_EQ(s.builtIn, ChartDifficulty::Hard) << "no medium: the nearest chart present";
    EXPECT_FALSE(fs::exists(out_.path() / s.id / "medium.json")) << "a missing difficulty makes no level";

    auto level = nlohmann::json::parse(*Files::ReadFile(out_.path() / s.id / "expert.json"));
    EXPECT_EQ(level["songId"], s.id);
    EXPECT_EQ(level["cantRielesBase"], 5);
    ASSERT_EQ(level["notasLevel"].size(), 2u) << "a chord: two notes at one time";
    // With 480 ticks per beat, tick 960 is beat 2. At 120 beats per minute a beat lasts 0.5
    // seconds, so the chord falls at 1.0.
    EXPECT_EQ(level["notasLevel"][0]["segundo"], 1.0);
    EXPECT_EQ(level["notasLevel"][1]["segundo"], 1.0);
    auto songs = nlohmann::json::parse(*Files::ReadFile(first.songsFile));
    ASSERT_EQ(songs["canciones"].size(), 1u);
    // The song list points to the level of the built-in difficulty, here Hard, by a path relative
    // to the output folder.
    EXPECT_EQ(songs["canciones"][0]["originalLevelData"], s.id + "/hard.json");

    ImportReport again = ImportSongs({packs_.path()}, out_.path());
    EXPECT_EQ(again.imported, 0);
    // Only the good song is reused. The broken ones are reported as skipped again on every run.
    EXPECT_EQ(again.reused, 1);
    EXPECT_EQ(again.skipped.size(), 3u);

    // a changed chart is imported again
    MakeSong("My Pack", "First Song!", "[song]\nname = First\nartist = Us\n",
             MidiFileBytes({MidiTrackBuilder().Tempo(0, 120).On(0, 72).Off(10, 72).Chunk()}));
    // Here the song's own folder is the root, which leaves out the broken neighbours. It must
    // still get the same id, since the medium.json removed below is looked for under the first
    // report's id.
    ImportReport changed = ImportSongs({good}, out_.path());
    ASSERT_EQ(changed.songs.size(), 1u);
    EXPECT_EQ(changed.imported, 1);
    EXPECT_EQ(changed.songs[0].difficulties, (std::vector<ChartDifficulty>{ChartDifficulty::Medium}));

    // a lost level file is made again rather than trusted from the manifest
    fs::remove(out_.path() / s.id / "medium.json");
    EXPECT_EQ(ImportSongs({good}, out_.path()).imported, 1);
}

TEST_F(ImporterTest, ACorruptManifestMeansAFreshImport) {
    MakeSong("p", "s", "[song]\nname = S\n", Chart());
    ASSERT_EQ(ImportSongs({packs_.path()}, out_.path()).imported, 1);
    // The text stops in the middle of a literal, so it can't be parsed. The import above has
    // already filled the folder, and with a readable manifest the song would count as reused.
    ASSERT_TRUE(Files::WriteFileAtomic(out_.path() / "manifest.json", "{\"songs\": [tru", nullptr));
    ImportReport r = ImportSongs({packs_.path()}, out_.path());
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(r.songs.size(), 1u);
}

// The Debian song packs, when installed: every song imports with its charts on its beats.
TEST_F(ImporterTest, InstalledPacksImportWhole) {
    if (!fs::is_directory(InstalledSongPacksDir())) GTEST_SKIP() << "song packs not installed";
    ImportReport r = ImportSongs({InstalledSongPacksDir()}, out_.path());
    EXPECT_GE(r.songs.size(), 8u);
    EXPECT_TRUE(r.skipped.empty());
    for (const auto& s : r.songs) {
        SCOPED_TRACE(s.id);
        EXPECT_FALSE(s.stems.empty());
        EXPECT_GE(s.difficulties.size(), 2u);
        auto beats = Files::ReadFile(out_.path() / s.id / "beats.txt");
        ASSERT_TRUE(beats);
        // Each beat has to end with a newline, the last one included, or the count comes out one
        // short.
        EXPECT_EQ(static_cast<size_t>(std::count(beats->begin(), beats->end(), '\n')), s.beats);
        for (auto d : s.difficulties) {
            auto level = nlohmann::json::parse(*Files::ReadFile(out_.path() / s.id / (std::string(DifficultyKey(d)) + ".json")));
            const auto& notes = level["notasLevel"];
            ASSERT_GT(notes.size(), 100u);
            double prev = 0;
            for (const auto& n : notes) {
                double t = n["segundo"];
                // Equal times are allowed because the notes of a chord share one time.
                EXPECT_GE(t, prev);
                prev = t;
                float p = n["posicionNormalizada"];
                // Both ends are excluded: a note exactly at 0 or 1 fails.
                EXPECT_TRUE(p > 0 && p < 1);
            }
        }
    }
    // the game reads them through the song list: beats and built-in levels in its own readers
    auto list = LoadImportedSongs(r);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->Count(), static_cast<int>(r.songs.size()));
    for (const auto& song : list->canciones) {
        EXPECT_TRUE(song->PopulateSongBeats()) << song->name;
        auto text = song->OriginalLevelData();
        ASSERT_TRUE(text) << song->name;
        std::string err;
        auto level = LevelData::CrearFromJSON(*text, song, &err);
        ASSERT_TRUE(level) << err;
        // The id given at import becomes the song's name in the list, and the level has to carry
        // that same id.
        EXPECT_EQ(level->songId, song->name);
        EXPECT_FALSE(song->AudioPaths().empty()) << song->name;
        for (const auto& p : song->AudioPaths()) EXPECT_TRUE(fs::is_regular_file(p)) << p;
    }
    // at start the game adds them to its own songs, once
    auto shipped = SongList::CargarDeAssets();
    ASSERT_TRUE(shipped);
    // Taken before the calls below, because they add to this same list.
    int own = shipped->Count();
    EXPECT_EQ(AgregarCancionesInstaladas(*shipped), static_cast<int>(r.songs.size()));
    // The second call must recognise the songs already in the list and add none.
    EXPECT_EQ(AgregarCancionesInstaladas(*shipped), 0);
    EXPECT_EQ(shipped->Count(), own + static_cast<int>(r.songs.size()));
    // Playing every chart with the perfect bot belongs here once the gameplay's autoplay is available.
}

}  // namespace
}  // namespace rieles::content
