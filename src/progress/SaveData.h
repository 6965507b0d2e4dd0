#pragma once
// The save record: every part of the player's progress. Stored as "save.dat" (MS-NRBF, SaveFile.h) and as the
// cloud copy "SaveCloud.dat" (compact JSON, SaveJson.h).

#include <array>
#include <string>
#include <vector>

namespace rieles {

struct GlobalDataSave {
    int currentLevelIndex = 0;
    std::string authorName;
    bool rewardChainActivated = false;
    int currentRewardIndex = 0;
    std::string InitialRewardTime;  // date-and-time text; empty when never set
    bool operator==(const GlobalDataSave&) const = default;
};

struct CurrencyDataSave {
    int monedas = 0;
    int gemas = 0;
    bool operator==(const CurrencyDataSave&) const = default;
};

struct RopaDataSave {
    static constexpr int kCategorias = 4;  // Top, Bot, Feet, Face
    std::vector<std::string> ropasID;      // owned garments
    // Worn garment per category, indexed Top 0, Bot 1, Feet 2, Face 3.
    std::array<std::string, kCategorias> ropaEquipadaPorCategoria = {"top_basic", "bot_basic", "feet_basic",
                                                                     "face_empty"};
    bool operator==(const RopaDataSave&) const = default;
};

struct LevelDataSave {
    std::vector<std::string> levelsResults;  // entry i: result JSON of campaign level i
    bool operator==(const LevelDataSave&) const = default;
};

struct SaveData {
    GlobalDataSave globalData;
    CurrencyDataSave currencyData;
    RopaDataSave ropaData;
    LevelDataSave levelData;
    bool operator==(const SaveData&) const = default;
};

}  // namespace rieles
