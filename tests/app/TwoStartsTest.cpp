// Starting the game twice from a save with progress keeps every stored field: the state held in memory beside
// the record is loaded before the first save of a start (choosing the campaign level saves at once).
#include "app/GameServices.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "engine/scene/GameObject.h"
#include "app/PreparacionDeNivel.h"
#include "progress/GlobalData.h"
#include "progress/FechaLocal.h"
#include "progress/SaveFile.h"
#include "progress/SaveJson.h"
#include "progress/SaveManager.h"
#include "support/TestSupport.h"
#include "wardrobe/MngCurrency.h"

#include <gtest/gtest.h>

namespace rieles {
namespace {

SaveData ReadOnDisk(const std::filesystem::path& file) {
    std::string why;
    auto bytes = Files::ReadFile(file, &why);
    EXPECT_TRUE(bytes) << why;
    auto s = ReadSaveFile(bytes.value_or(""), &why);
    EXPECT_TRUE(s) << file << ": " << why;
    return s.value_or(SaveData{});
}

TEST(GameServices, TwoStartsFromAStoredRecordKeepEveryField) {
    const std::string fixture = test::ReadFixture("save/progress.dat");
    std::string why;
    const auto stored = ReadSaveFile(fixture, &why);
    ASSERT_TRUE(stored) << why;
    const auto data = Paths::DataDir();
    Paths::EnsureDir(data);
    ASSERT_TRUE(Files::WriteFileAtomic(data / "save.dat", fixture, &why)) << why;

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        SaveManager::ResetState();
        GlobalData::ResetState();
        MngCurrency::monedas = MngCurrency::gemas = 0;
        {
            Engine engine;
            HeadlessBackend headless(engine);
            app::GameServices services;
            ASSERT_TRUE(PrepararJuegoYNivel({"", 1, "", 0}, &why)) << why;
            headless.RunFrames(3);
            EXPECT_EQ(GlobalData::AuthorName(), stored->globalData.authorName);
            EXPECT_EQ(MngCurrency::Monedas(), stored->currencyData.monedas);
        }
        SaveData expected = *stored;
        expected.globalData.currentLevelIndex = 1;  // the chosen level is stored
        // The free-gift time is written in this device's form of the same time.
        expected.globalData.InitialRewardTime = FormatFechaLocal(*ParseFechaLocal(stored->globalData.InitialRewardTime));
        EXPECT_EQ(SaveToJson(ReadOnDisk(data / "save.dat")), SaveToJson(expected));
    }
    // A prize paid after the start adds to the stored gold.
    SaveManager::ResetState();
    {
        Engine engine;
        HeadlessBackend headless(engine);
        app::GameServices services;
        MngCurrency::AddMonedas(5);
    }
    EXPECT_EQ(ReadOnDisk(data / "save.dat").currencyData.monedas, stored->currencyData.monedas + 5);
    SaveManager::ResetState();
    GlobalData::ResetState();
}

}  // namespace
}  // namespace rieles
