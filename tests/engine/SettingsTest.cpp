/*
 * Checks that settings written through the static Settings calls come back after a reload, that a
 * damaged file is set aside, and that entries of odd kinds or sizes fall back to the caller's
 * default. The fixture points Paths at a directory inside its own TempDir and collects warnings
 * through a log sink. Settings::Reload stands in for a restart: it drops what is in memory, so the
 * following reads must come from the file. The config path, the loaded settings and the sink are
 * shared by the whole process, so TearDown puts them back.
 */
#include "engine/core/Settings.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "support/TestSupport.h"

namespace rieles {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = Paths::ConfigDir();
        Paths::SetConfigDir(dir_.path() / "config");  // not there yet: made on the first write
        // Must follow SetConfigDir: values loaded from the earlier directory would otherwise still
        // answer the reads of this test.
        Settings::Reload();
        oldSink_ = Log::SetSink([this](LogLevel level, std::string_view line) {
            if (level == LogLevel::Warning) warnings_.emplace_back(line);
        });
    }
    void TearDown() override {
        // The sink lambda captures this, so it has to go before the fixture does.
        Log::SetSink(oldSink_);
        Paths::SetConfigDir(previous_);
        Settings::Reload();
    }
    std::vector<std::filesystem::path> FilesInConfig() const {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path() / "config")) out.push_back(e.path());
        return out;
    }

    test::TempDir dir_;
    std::filesystem::path previous_;
    Log::Sink oldSink_;
    std::vector<std::string> warnings_;
};

TEST_F(SettingsTest, ValuesSurviveARestartWithTheirKinds) {
    Settings::SetInt("GraphicsQuality", 2);
    Settings::SetFloat("sfxVolume", 0.7f);
    // A whole number could easily be stored as the integer 1; the read below uses the default 5.0
    // to show that it still counts as a float.
    Settings::SetFloat("whole", 1.0f);
    Settings::SetString("languageModify", "es \"ñ\"");
    Settings::SetInt("gone", 9);
    Settings::DeleteKey("gone");
    // Written at once, before any Save: a crash now loses nothing.
    Settings::Reload();
    EXPECT_EQ(Settings::GetInt("GraphicsQuality"), 2);
    EXPECT_EQ(Settings::GetFloat("sfxVolume"), 0.7f);
    EXPECT_EQ(Settings::GetFloat("whole", 5.0f), 1.0f);
    EXPECT_EQ(Settings::GetString("languageModify"), "es \"ñ\"");
    EXPECT_FALSE(Settings::HasKey("gone"));
    EXPECT_TRUE(Settings::HasKey("sfxVolume"));
    // Another kind than the stored one, or a missing key, gives the default.
    EXPECT_EQ(Settings::GetInt("sfxVolume", -1), -1);
    EXPECT_EQ(Settings::GetString("GraphicsQuality", "d"), "d");
    EXPECT_EQ(Settings::GetFloat("nothing", 0.5f), 0.5f);
    // A NaN write is refused and leaves the stored 0.7 in place.
    Settings::SetFloat("sfxVolume", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Settings::GetFloat("sfxVolume"), 0.7f);
    EXPECT_EQ(FilesInConfig().size(), 1u);  // no temporary files left behind
    EXPECT_TRUE(std::filesystem::exists(Settings::FilePath()));
    EXPECT_EQ(Settings::FilePath().filename(), "settings.json");
    Settings::DeleteAll();
    Settings::Reload();
    EXPECT_FALSE(Settings::HasKey("GraphicsQuality"));
}

TEST_F(SettingsTest, UnreadableFileIsSetAsideAndDefaultsUsed) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The binary case passes its length of 3 because it begins with a zero byte, at which a plain
    // C string would end.
    const Case cases[] = {
        {"truncated", "{\"sfxVolume\": 0."},
        {"not an object", "[1, 2]"},
        {"binary", std::string("\0\xff\x01", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, its set-aside file included, or the count of one file
        // below would fail.
        std::filesystem::remove_all(dir_.path() / "config");
        std::filesystem::create_directories(dir_.path() / "config");
        ASSERT_TRUE(Files::WriteFileAtomic(Settings::FilePath(), c.bytes, nullptr));
        Settings::Reload();
        // Cleared after Reload, so the single warning expected next has to come from the GetFloat:
        // the file is loaded on first read, not by Reload itself.
        warnings_.clear();
        EXPECT_EQ(Settings::GetFloat("sfxVolume", 1.0f), 1.0f);
        ASSERT_EQ(warnings_.size(), 1u);
        EXPECT_NE(warnings_[0].find("settings"), std::string::npos);
        // The bad file is kept, whole, under another name.
        auto files = FilesInConfig();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_NE(files[0].filename().string().find("settings.json.corrupt"), std::string::npos);
        EXPECT_EQ(Files::ReadFile(files[0]).value_or(""), c.bytes);
        Settings::SetFloat("sfxVolume", 0.25f);
        Settings::Reload();
        EXPECT_EQ(Settings::GetFloat("sfxVolume"), 0.25f);
        // Still one warning: the write replaced the bad file with a readable one, so the second
        // load has nothing to report.
        EXPECT_EQ(warnings_.size(), 1u);
    }
}

TEST_F(SettingsTest, EntriesOfUnknownKindsAreSkipped) {
    std::filesystem::create_directories(dir_.path() / "config");
    // "huge" is 2^64 - 1, "low" lies below the 32-bit minimum of -2147483648, and "far" exceeds
    // the largest float, about 3.4e38.
    ASSERT_TRUE(Files::WriteFileAtomic(Settings::FilePath(), R"({"a": [1], "b": true, "c": 3, "d": null, "huge": 18446744073709551615, "low": -3000000000, "far": 1e300})", nullptr));
    Settings::Reload();
    EXPECT_FALSE(Settings::HasKey("a"));
    EXPECT_FALSE(Settings::HasKey("b"));
    EXPECT_FALSE(Settings::HasKey("d"));
    EXPECT_EQ(Settings::GetInt("c"), 3);
    EXPECT_EQ(Settings::GetFloat("c"), 3.0f);
    // Numbers beyond what the kind can hold give the default, never a wrapped value.
    EXPECT_EQ(Settings::GetInt("huge", 7), 7);
    EXPECT_EQ(Settings::GetInt("low", 7), 7);
    EXPECT_EQ(Settings::GetFloat("far", 0.5f), 0.5f);
    EXPECT_TRUE(warnings_.empty());
}

}  // namespace
}  // namespace rieles
