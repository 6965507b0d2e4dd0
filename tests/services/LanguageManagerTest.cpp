/*
 * Checks how the game picks, saves and switches its language, and that the shipped JSON files
 * agree with the text table. The fixture hands LanguageManager a store of two callbacks over an
 * optional index, 0 for English and 1 for Spanish, plus a small inline table. The manager is
 * static, so its language, table and store carry over between tests, and each test that looks up a
 * text calls StartManager first. The later tests use the real assets and Settings instead.
 */
#include "services/LanguageManager.h"
#include "support/TestSupport.h"

#include "engine/core/Files.h"
#include "engine/core/Settings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <set>

namespace rieles {
namespace {

// The callbacks capture this fixture, so a test has to start the manager with its own store()
// before anything that saves a choice. An empty `stored` stands for a game that has not saved a
// language yet.
struct LanguageFixture : ::testing::Test {
    std::optional<int> stored;
    LanguageManager::Store store() {
        return {[this] { return stored; }, [this](int v) { stored = v; }};
    }
    const char* table = R"({"pause": {"en": "Pause", "es": "Pausa"}, "only_en": {"en": "Only"}})";
};

// The language part of the locale has to match as a whole: es_AR.UTF-8 and es give Spanish, while
// est_EE shares the first two letters and still falls to English. The result is written back, so
// the next start finds a choice.
TEST_F(LanguageFixture, FirstStartTakesTheDeviceLanguage) {
    struct Case {
        const char* device;
        const char* lang;
        int storedIndex;
    } cases[] = {{"es_AR.UTF-8", "es", 1}, {"es", "es", 1}, {"fr_FR.UTF-8", "en", 0},
                 {"", "en", 0},           {"C", "en", 0},  {"est_EE", "en", 0}};
    for (auto c : cases) {
        stored.reset();
        ASSERT_TRUE(LanguageManager::StartManager(store(), c.device, table));
        EXPECT_EQ(LanguageManager::GetCurrentLanguage(), c.lang) << c.device;
        EXPECT_EQ(stored, c.storedIndex) << c.device;
        EXPECT_TRUE(LanguageManager::languageAssigned);
    }
}

TEST_F(LanguageFixture, StoredChoiceWinsOverTheDevice) {
    stored = 0;
    LanguageManager::StartManager(store(), "es_ES.UTF-8", table);
    EXPECT_TRUE(LanguageManager::IsCurrentLanguageEnglish());
    stored = 9;  // not a language: recover with the device language
    LanguageManager::StartManager(store(), "es_ES.UTF-8", table);
    EXPECT_EQ(LanguageManager::GetCurrentLanguage(), "es");
    EXPECT_EQ(stored, 1);
}

TEST_F(LanguageFixture, ToggleStoresAndRefreshesEveryHolder) {
    stored = 0;
    LanguageManager::StartManager(store(), "", table);
    int refreshes = 0;
    auto h = LanguageManager::onChangeLanguage.AddListener([&] { ++refreshes; });
    LanguageManager::ChangeLanguage();
    EXPECT_EQ(LanguageManager::Trad("pause"), "Pausa");
    EXPECT_EQ(stored, 1);
    LanguageManager::ChangeLanguage();
    EXPECT_EQ(LanguageManager::Trad("pause"), "Pause");
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(refreshes, 2);
    // The event is static and the listener refers to a local counter, so it has to go before the
    // test returns.
    LanguageManager::onChangeLanguage.RemoveListener(h);
}

// With Spanish active, a key without Spanish text falls back to English, and an unknown key gives
// "No Word". A table that fails to parse also drops the one loaded before, so "pause" stops
// resolving.
TEST_F(LanguageFixture, MissingKeysAndLanguages) {
    stored = 1;
    LanguageManager::StartManager(store(), "", table);
    EXPECT_EQ(LanguageManager::Trad("absent_key"), "No Word");
    EXPECT_EQ(LanguageManager::Trad("only_en"), "Only");
    EXPECT_FALSE(LanguageManager::StartManager(store(), "", "{broken"));
    EXPECT_EQ(LanguageManager::Trad("pause"), "No Word");
}

// The shipped table has both languages for every key, and every key the game's code looks up.
TEST(LanguagesTable, EveryEntryHasEnglishAndSpanish) {
    auto text = Files::ReadFile(test::SourceDir() / "assets" / "Languages.json");
    ASSERT_TRUE(text);
    auto table = nlohmann::json::parse(*text);
    std::set<std::string> keys;
    for (auto& [key, texts] : table.items()) {
        keys.insert(key);
        // The order of the checks matters: get<std::string>() throws on a value that is not a
        // string.
        EXPECT_TRUE(texts.contains("en") && texts["en"].is_string() && !texts["en"].get<std::string>().empty())
            << key;
        EXPECT_TRUE(texts.contains("es") && texts["es"].is_string() && !texts["es"].get<std::string>().empty())
            << key;
    }
    for (const char* k : {"pause", "shop_got", "objective_combo", "ui_lost_notas_perdidas", "settings_ultra", "and"})
        EXPECT_TRUE(keys.count(k)) << k;
}

}  // namespace
}  // namespace rieles

namespace rieles {
namespace {

// The game's own start: the choice is the stored setting, kept across a restart.
TEST(LanguageManagerGame, ChoiceIsStoredInTheSettingsAndSurvivesARestart) {
    Settings::DeleteAll();
    ::setenv("LC_ALL", "es_MX.UTF-8", 1);
    ASSERT_TRUE(LanguageManager::StartManager());
    EXPECT_EQ(LanguageManager::GetCurrentLanguage(), "es");
    EXPECT_EQ(Settings::GetInt("languageModify", -1), 1);
    EXPECT_EQ(LanguageManager::Trad("pause"), "Pausa");
    LanguageManager::ChangeLanguage();
    Settings::Reload();
    ::setenv("LC_ALL", "es_MX.UTF-8", 1);
    // The device still says Spanish, so English can come from nothing but the choice
    // ChangeLanguage saved.
    ASSERT_TRUE(LanguageManager::StartManager());
    EXPECT_EQ(LanguageManager::GetCurrentLanguage(), "en");
    ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace rieles

namespace rieles {
namespace {

// Every name the shipped data shows the player is a key of the table: garments and precision levels.
TEST(LanguagesTable, CoversTheGarmentsAndPrecisionLevelsWeShip) {
    auto read = [](const char* file) {
        auto text = Files::ReadFile(test::SourceDir() / "assets" / file);
        // ASSERT_TRUE can't be used in a lambda that returns a value. The check records the
        // failure and the "{}" below lets the test go on with an empty document.
        EXPECT_TRUE(text) << file;
        return nlohmann::json::parse(text.value_or("{}"));
    };
    const auto table = read("Languages.json");
    std::vector<std::string> keys;
    const auto clothes = read("clothes.json");
    for (const char* cat : {"ropaTop", "ropaBot", "ropaFeet", "ropaFace"})
        for (const auto& g : clothes.value(cat, nlohmann::json::array())) keys.push_back(g.value("identificadorUnico", ""));
    for (const auto& p : read("scoring.json").value("valorDePrecisions", nlohmann::json::array()))
        keys.push_back(p.value("nombreDePrecision", ""));
    // Missing files or categories add no keys, and the loop below would then pass without checking
    // anything.
    EXPECT_GE(keys.size(), 25u);
    for (const auto& k : keys) EXPECT_TRUE(table.contains(k)) << k;
}

}  // namespace
}  // namespace rieles
