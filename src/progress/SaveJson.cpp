#include "progress/SaveJson.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace rieles {
namespace {

using Json = nlohmann::ordered_json;

Json Strings(const auto& list) {
    Json a = Json::array();
    for (const auto& s : list) a.push_back(s);
    return a;
}

struct Bad {
    std::string message;
};

const Json* Part(const Json& root, const char* key) {
    auto it = root.find(key);
    if (it == root.end()) return nullptr;
    if (!it->is_object()) throw Bad{fmt::format("\"{}\" is not an object", key)};
    return &*it;
}

template <typename T>
void Field(const Json* part, const char* key, T& out) {
    if (!part) return;
    auto it = part->find(key);
    if (it == part->end()) return;
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) throw Bad{fmt::format("\"{}\" is not a boolean", key)};
        out = it->template get<bool>();
    } else if constexpr (std::is_same_v<T, int>) {
        if (!it->is_number_integer() || it->template get<int64_t>() < INT32_MIN ||
            it->template get<int64_t>() > INT32_MAX)
            throw Bad{fmt::format("\"{}\" is not a 32-bit integer", key)};
        out = static_cast<int>(it->template get<int64_t>());
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (it->is_null()) return out.clear();
        if (!it->is_string()) throw Bad{fmt::format("\"{}\" is not a string", key)};
        out = it->template get<std::string>();
    } else {
        if (!it->is_array()) throw Bad{fmt::format("\"{}\" is not an array", key)};
        std::vector<std::string> v;
        for (const auto& e : *it) {
            if (!e.is_string()) throw Bad{fmt::format("an entry of \"{}\" is not a string", key)};
            v.push_back(e.template get<std::string>());
        }
        if constexpr (std::is_same_v<T, std::vector<std::string>>) {
            out = std::move(v);
        } else {
            for (size_t i = 0; i < v.size() && i < out.size(); ++i) out[i] = std::move(v[i]);
        }
    }
}

}  // namespace

std::string SaveToJson(const SaveData& s) {
    Json j;
    j["globalData"] = {{"currentLevelIndex", s.globalData.currentLevelIndex},
                       {"authorName", s.globalData.authorName},
                       {"rewardChainActivated", s.globalData.rewardChainActivated},
                       {"currentRewardIndex", s.globalData.currentRewardIndex},
                       {"InitialRewardTime", s.globalData.InitialRewardTime}};
    j["currencyData"] = {{"monedas", s.currencyData.monedas}, {"gemas", s.currencyData.gemas}};
    j["ropaData"] = {{"ropasID", Strings(s.ropaData.ropasID)},
                     {"ropaEquipadaPorCategoria", Strings(s.ropaData.ropaEquipadaPorCategoria)}};
    j["levelData"] = {{"levelsResults", Strings(s.levelData.levelsResults)}};
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<SaveData> SaveFromJson(std::string_view json, std::string* error) {
    Json j = Json::parse(json.begin(), json.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        if (error) *error = "the text is not a JSON object";
        return std::nullopt;
    }
    try {
        SaveData s;
        const Json* g = Part(j, "globalData");
        Field(g, "currentLevelIndex", s.globalData.currentLevelIndex);
        Field(g, "authorName", s.globalData.authorName);
        Field(g, "rewardChainActivated", s.globalData.rewardChainActivated);
        Field(g, "currentRewardIndex", s.globalData.currentRewardIndex);
        Field(g, "InitialRewardTime", s.globalData.InitialRewardTime);
        const Json* c = Part(j, "currencyData");
        Field(c, "monedas", s.currencyData.monedas);
        Field(c, "gemas", s.currencyData.gemas);
        const Json* r = Part(j, "ropaData");
        Field(r, "ropasID", s.ropaData.ropasID);
        Field(r, "ropaEquipadaPorCategoria", s.ropaData.ropaEquipadaPorCategoria);
        Field(Part(j, "levelData"), "levelsResults", s.levelData.levelsResults);
        return s;
    } catch (const Bad& b) {
        if (error) *error = b.message;
        return std::nullopt;
    }
}

}  // namespace rieles
