/*
 * Covers the song side of levels: parsing beat text, cutting beats into a finer grid, finding the
 * nearest grid line, and looking up and loading songs. Beat times go from text to a list of
 * seconds, and the grid is built from neighbouring pairs of that list. Songs are found by wrapped
 * position or by text, and their beats are read from disk when first asked for. The last test runs
 * the songs file in the assets through the same loading and level parsing.
 */
#include "level/BeatGrid.h"
#include "level/LevelData.h"
#include "level/SongData.h"

#include "engine/core/Log.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

#include <string>
#include <vector>

namespace rieles {
namespace {

TEST(BeatText, ParsesFirstFieldOfEachLine) {
    // Just the text before the first tab is read, and all of it must be a number: "1,5" and "1.5s"
    // fail even though they begin with one. An empty line is skipped, but a line holding only a
    // carriage return is an error.
    const struct {
        const char* name;
        std::string texto;
        bool ok;
        std::vector<double> beats;
    } cases[] = {
        {"CR LF lines", "1.5\r\n2.5\r\n", true, {1.5, 2.5}},
        {"labels after tabs", "0.25\t0.25\tintro\n1\t2\n", true, {0.25, 1.0}},
        {"empty lines skipped", "\n\n3\n\n4", true, {3.0, 4.0}},
        {"spaces, sign and exponent", "  +1.0  \n-2e-1\n.5\n", true, {1.0, -0.2, 0.5}},
        {"empty text", "", true, {}},
        {"a line with only a carriage return stops the parse", "1\n\r\n2\n", false, {1.0}},
        {"comma decimal separator", "1\n1,5\n", false, {1.0}},
        {"a word", "abc\n", false, {}},
        {"infinity", "1\ninf\n", false, {1.0}},
        {"trailing junk", "1.5s\n", false, {}},
        {"leading tab: empty first field", "\t1.5\n", false, {}},
    };
    for (const auto& c : cases) {
        // The list starts with a leftover value, so each case also shows that it is cleared, even
        // when the text is empty or the parse fails.
        std::vector<double> lista{99.0};
        std::string error;
        EXPECT_EQ(ConvertStringBeatTimesToList(c.texto, lista, &error), c.ok) << c.name;
        // On failure the beats before the bad line remain, as in {1.0} for "1\n1,5\n".
        EXPECT_EQ(lista, c.beats) << c.name;
        EXPECT_EQ(error.empty(), c.ok) << c.name;
    }
}

TEST(BeatGrid, CutsEachIntervalIntoEqualParts) {
    // The step follows each interval: 1.0–2.0 in four parts steps by 0.25 and 2.0–4.0 by 0.5. The
    // closing time, 4.0, is not added.
    EXPECT_EQ(ConvertTimeListToInternalBeatMode({1.0, 2.0, 4.0}, 4),
              (std::vector<double>{1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 3.5}));
    // A division of 0 behaves as 16, so two intervals give 32 lines.
    const auto g = ConvertTimeListToInternalBeatMode({1.0, 2.0, 4.0}, 0);
    ASSERT_EQ(g.size(), 32u);
    // The first 16 values belong to the interval of length 1, the next 16 to the one of length 2.
    // All of them are exact in binary, so equality is a sound comparison.
    for (int j = 0; j < 16; ++j) {
        EXPECT_EQ(g[j], (1.0 / 16) * 1.0 * j + 1.0);
        EXPECT_EQ(g[16 + j], (1.0 / 16) * 2.0 * j + 2.0);
    }
    // A grid needs two times to form an interval; with fewer the result is empty whatever the
    // division.
    EXPECT_TRUE(ConvertTimeListToInternalBeatMode({3.0}, 4).empty());
    EXPECT_TRUE(ConvertTimeListToInternalBeatMode({}, -1).empty());
}

TEST(BeatGrid, NearestBeatWalksFromThePreviousIndex) {
    const std::vector<double> g{0.0, 0.5, 1.0};
    // The walk goes on while the next beat is strictly nearer. From 0 towards 0.8 the distances
    // are 0.8, 0.3 and 0.2, so it ends at 2. On a tie it stays: 0.75 coming up and 0.25 coming
    // down both stop at 1. A start outside the grid, such as 9 or −4, is brought to the nearest
    // end first.
    const struct {
        int desde;
        double t;
        int dir, esperado;
    } cases[] = {
        {0, 0.8, +1, 2}, {0, 0.75, +1, 1}, {0, 0.2, +1, 0}, {0, 5.0, +1, 2}, {2, 0.2, -1, 0},
        {2, 0.25, -1, 1}, {2, -3.0, -1, 0}, {1, 0.5, +1, 1}, {9, 0.1, -1, 0}, {-4, 0.9, +1, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuscarIndiceBeatActualRecursivo(g, c.desde, c.t, c.dir), c.esperado) << c.desde << " " << c.t;
    // An empty grid returns 0, which is not a valid index into it, so a caller has to check for
    // emptiness.
    EXPECT_EQ(BuscarIndiceBeatActualRecursivo({}, 3, 1.0, 1), 0);
}

// The names overlap on purpose for the lookup test: "A" is an asset name and another song's
// display name, and "B" is an asset name and another song's id.
SongList Lista() {
    SongList lista;
    const char* datos[][3] = {{"A", "Nombre A", "id-a"}, {"B", "A", "id-b"}, {"C", "Nombre C", "B"}};
    for (auto& d : datos) {
        auto s = std::make_shared<SongData>();
        s->name = d[0];
        s->strSongName = d[1];
        s->strSongId = d[2];
        lista.canciones.push_back(s);
    }
    return lista;
}

TEST(SongList, PositionWrapsBothWays) {
    const SongList lista = Lista();
    // The index is taken modulo 3 and made non-negative: 7 gives 1, and −4 gives −1, then 2. Both
    // int limits come out as 1, so wrapping must not overflow. The lowest int is written as a
    // subtraction because 2147483648 does not fit an int.
    const struct {
        int indice;
        const char* name;
    } cases[] = {{0, "A"}, {2, "C"}, {-1, "C"}, {7, "B"}, {-3, "A"}, {-4, "C"}, {2147483647, "B"}, {-2147483647 - 1, "B"}};
    for (const auto& c : cases) EXPECT_EQ(lista[c.indice]->name, c.name) << c.indice;
    EXPECT_EQ(SongList{}[0], nullptr);
}

TEST(SongList, TextLookupPrefersAssetNameThenDisplayNameThenId) {
    const SongList lista = Lista();
    std::vector<std::string> lineas;
    // The lowest level lets the fallback message reach the sink, and also makes the check for no
    // lines after successful lookups meaningful.
    Log::SetMinLevel(LogLevel::Debug);
    auto previo = Log::SetSink([&](LogLevel, std::string_view l) { lineas.emplace_back(l); });
    EXPECT_EQ(lista["A"]->name, "A");  // asset name of A, display name of B
    EXPECT_EQ(lista["B"]->name, "B");  // asset name of B, id of C
    EXPECT_EQ(lista["Nombre C"]->name, "C");
    EXPECT_EQ(lista["id-b"]->name, "B");
    EXPECT_TRUE(lineas.empty());
    EXPECT_EQ(lista["a"]->name, "A");  // case-sensitive: falls back to the first song
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_EQ(lineas[0], "SongId : a no hallada. se usara Song[0]");
    Log::SetSink(previo);
    Log::SetMinLevel(LogLevel::Warning);
    // With no songs there is no first one to fall back on, so the result is null.
    EXPECT_EQ(SongList{}["A"], nullptr);
}

TEST(SongList, LoadsTheSongsFile) {
    test::TempDir dir;
    // The first song carries an unknown key, which is ignored, and the second has only a name, so
    // its other fields show the defaults.
    const char* texto = R"({"canciones": [
        {"name": "Uno", "strSongName": "Song One", "songBeatsSource": "b.txt", "audioFiles": ["x.wav", "y.wav"], "otro": 1},
        {"name": "Dos"}]})";
    std::string error;
    auto lista = SongList::CargarDeTexto(texto, dir.path(), &error);
    ASSERT_TRUE(lista) << error;
    ASSERT_EQ(lista->Count(), 2);
    const SongData& dos = *(*lista)[1];
    EXPECT_EQ(dos.strSongId, "untitled");
    EXPECT_EQ(dos.strSongName, "Untitled");
    EXPECT_EQ(dos.versformat, 2);
    EXPECT_TRUE(dos.SongBeats().empty());
    EXPECT_FALSE(dos.OriginalLevelData());
    const SongData& uno = *(*lista)[0];
    ASSERT_EQ(uno.AudioPaths().size(), 2u);
    EXPECT_EQ(uno.AudioPaths()[1].filename(), "y.wav");
    {
        // The beat file is created only after the list was loaded, so the beats must be read on
        // first use. The unnamed stream is destroyed at the end of the statement, which flushes
        // the text before it is read.
        std::ofstream(dir.path() / "b.txt") << "0.5\t0.5\tbeat\n1.0\n1.5\n";
    }
    EXPECT_EQ(uno.SongBeats(), (std::vector<double>{0.5, 1.0, 1.5}));
    // A missing beat file is tried once: one error line, then an empty list without more lines.
    auto sinArchivo = std::make_shared<SongData>();
    sinArchivo->songBeatsSource = "no-existe.txt";
    int errores = 0;
    // The comparison adds 1 for an error line and 0 for others, so messages of other levels do not
    // disturb the count.
    auto previo = Log::SetSink([&](LogLevel nivel, std::string_view) { errores += nivel == LogLevel::Error; });
    EXPECT_TRUE(sinArchivo->SongBeats().empty());
    EXPECT_TRUE(sinArchivo->SongBeats().empty());
    Log::SetSink(previo);
    EXPECT_EQ(errores, 1);
    EXPECT_EQ(uno.SongBeatsFloat(), (std::vector<float>{0.5f, 1.0f, 1.5f}));

    // One bad song refuses the whole list: a missing name, a text where the audio list belongs, or
    // a number as the display name.
    for (const char* malo : {"[]", R"({"canciones": [{}]})", R"({"canciones": [{"name": "x", "audioFiles": "a"}]})",
                             R"({"canciones": [{"name": "x", "strSongName": 3}]})"})
        EXPECT_FALSE(SongList::CargarDeTexto(malo, dir.path())) << malo;
}

// The shipped songs file loads, and every song's beats and built-in level parse.
TEST(SongList, ShippedSongsAreValid) {
    std::string error;
    auto lista = SongList::CargarDeArchivo(test::SourceDir() / "assets" / "songs.json", &error);
    ASSERT_TRUE(lista) << error;
    // Without this the loop could pass by checking nothing.
    ASSERT_GT(lista->Count(), 0);
    for (const auto& song : lista->canciones) {
        EXPECT_TRUE(song->PopulateSongBeats()) << song->name;
        // Two beats are the least that form an interval; with one the grid would be empty.
        EXPECT_GE(song->SongBeats().size(), 2u) << song->name;
        // A built-in level is optional, so songs without one are skipped here.
        if (auto texto = song->OriginalLevelData()) {
            std::string err;
            EXPECT_TRUE(LevelData::CrearFromJSON(*texto, song, &err)) << song->name << ": " << err;
        }
    }
}

}  // namespace
}  // namespace rieles
