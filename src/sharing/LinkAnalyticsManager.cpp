#include "sharing/LinkAnalyticsManager.h"

#include "engine/core/Log.h"

namespace rieles {
namespace {

void LogSink(const EventoAnalitico& e) { Log::Debug("analytics: {}", e.ToText()); }

}  // namespace

std::string EventoAnalitico::ToText() const {
    std::string line = nombre;
    for (const auto& p : parametros) {
        line += " " + p.nombre + "=";
        std::visit(
            [&](const auto& v) {
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
                    line += v;
                else
                    line += std::to_string(v);
            },
            p.valor);
    }
    return line;
}

void LinkAnalyticsManager::StartManager(Sink sink) {
    sink_ = sink ? std::move(sink) : Sink(LogSink);
    ready_ = true;
}

void LinkAnalyticsManager::Stop() {
    ready_ = false;
    sink_ = nullptr;
}

void LinkAnalyticsManager::AddEventWithParameters(const std::string& evento, std::vector<ParametroAnalitico> params) {
    if (!ready_ || !sink_) return;
    sink_(EventoAnalitico{evento, std::move(params)});
}

namespace {

std::vector<ParametroAnalitico> LevelParameters(const std::string& song, int campaignLevel, int difficulty) {
    return {{"level_name", song},
            {"NivelNum", "Level_" + std::to_string(campaignLevel)},
            {"DifNum", "Dif_" + std::to_string(difficulty)}};
}

}  // namespace

void LinkAnalyticsManager::AddLevelBegin(const std::string& song, int campaignLevel, int difficulty) {
    AddEventWithParameters("level_start", LevelParameters(song, campaignLevel, difficulty));
    AddEvent("z_level_start_" + std::to_string(campaignLevel));
}

void LinkAnalyticsManager::AddLevelEnd(const std::string& song, int campaignLevel, int difficulty, int stars,
                                       float accuracy, double score) {
    auto params = LevelParameters(song, campaignLevel, difficulty);
    params.push_back({"Stars", int64_t{stars}});
    params.push_back({"Accuracy", static_cast<double>(accuracy)});
    params.push_back({"Score", score});
    AddEventWithParameters("level_end", std::move(params));
    AddEvent("z_level_win_" + std::to_string(campaignLevel));
}

void LinkAnalyticsManager::AddLevelLose(const std::string& song, int campaignLevel, int difficulty) {
    AddEventWithParameters("LevelLost", LevelParameters(song, campaignLevel, difficulty));
    AddEvent("z_level_lost_" + std::to_string(campaignLevel));
}

void LinkAnalyticsManager::SetCurrentScreen(const std::string& screen) {
    currentScreen_ = screen;
    AddEventWithParameters("screen_view", {{"screen_name", screen}});
}

}  // namespace rieles
