// Every chart we ship or import is won by the perfect bot with five stars, through the game's own autoplay
// (the `rieles` program; the test is skipped when it has not been built).
#include "content/SongImporter.h"
#include "engine/core/Files.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace rieles::content {
namespace {

struct Played {
    bool ran = false;
    nlohmann::json result;
};

Played Autoplay(const fs::path& rieles, const fs::path& data, const fs::path& level, int rails) {
    // every path here is one we made (a temporary folder, song ids of a-z, 0-9 and '-')
    std::string cmd = "RIELES_DATA_DIR='" + data.string() + "' RIELES_CONFIG_DIR='" + data.string() + "' '" +
                      rieles.string() + "' autoplay '" + level.string() + "' --rails " + std::to_string(rails) +
                      " --json 2>/dev/null";
    Played p;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return p;
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    pclose(f);
    p.result = nlohmann::json::parse(out, nullptr, false);
    p.ran = p.result.is_object();
    return p;
}

TEST(Charts, PerfectBotWinsEveryChartWithFiveStars) {
    fs::path rieles = fs::path(RIELES_BUILD_DIR) / "src/app/rieles";
    if (!fs::is_regular_file(rieles)) GTEST_SKIP() << "the rieles program is not built";
    test::TempDir data;
    std::vector<std::pair<fs::path, int>> levels = {
        {test::SourceDir() / "assets/songs/builtin/tren_de_medianoche.json", 4},
        {test::SourceDir() / "assets/songs/builtin/tren_de_medianoche.json", 6},
        {test::SourceDir() / "assets/songs/builtin/tren_de_medianoche_facil.json", 3},
    };
    if (fs::is_directory(InstalledSongPacksDir())) {
        ImportReport r = ImportSongs({InstalledSongPacksDir()}, data.path() / "imported");
        for (const auto& s : r.songs)
            for (auto d : s.difficulties)
                for (int rails : {3, 6})
                    levels.emplace_back(data.path() / "imported" / s.id / (std::string(DifficultyKey(d)) + ".json"), rails);
    }
    for (const auto& [level, rails] : levels) {
        SCOPED_TRACE(level.string() + " on " + std::to_string(rails) + " rails");
        Played p = Autoplay(rieles, data.path(), level, rails);
        ASSERT_TRUE(p.ran) << "autoplay gave no result";
        EXPECT_TRUE(p.result.value("won", false));
        EXPECT_DOUBLE_EQ(p.result.value("stars", 0.0), 5.0);
        // Every note is caught, including one due at the very start of the clock (some imported charts have one).
        EXPECT_EQ(p.result["notesPerPrecision"].value("precision_miss", -1), 0) << "no note lost";
    }
}

}  // namespace
}  // namespace rieles::content
