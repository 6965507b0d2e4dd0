#include "app/GameServices.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "engine/core/Settings.h"
#include "progress/SaveManager.h"
#include "services/LanguageManager.h"
#include "services/NotificationManager.h"
#include "services/QualityManager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace rieles {
namespace {

// A first start of the game on a new machine, then a second start.
TEST(GameServices, FirstStartLeavesARecordSettingsAndTheReminderSchedule) {
    SaveManager::ResetState();
    Settings::DeleteAll();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Engine engine;
        HeadlessBackend headless(engine);
        {
            app::GameServices services;
            // The first start asks the (empty) cloud account for a copy before it settles on a fresh record.
            EXPECT_TRUE(headless.RunUntil([] { return SaveManager::initialized; }, 400));
            headless.RunFrames(2);
            ASSERT_TRUE(SaveManager::save);
            EXPECT_TRUE(std::filesystem::exists(Paths::DataDir() / "save.dat"));
            EXPECT_TRUE(Settings::HasKey("languageModify"));
            EXPECT_TRUE(Settings::HasKey("GraphicsQuality"));
            EXPECT_NE(QualityManager::Instance(), nullptr);
            auto schedule = Files::ReadFile(Paths::DataDir() / "notifications.json");
            ASSERT_TRUE(schedule);
            EXPECT_EQ(nlohmann::json::parse(*schedule).size(), 19u);  // replaced, not added to, on every start
        }
        SaveManager::ResetState();
    }
}

}  // namespace
}  // namespace rieles
