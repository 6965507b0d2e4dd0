#include "sharing/LinkAnalyticsManager.h"

#include "engine/core/Log.h"

namespace rieles {
namespace {

void LogSink(const EventoAnalitico& e) {
    std::string line = "analytics: " + e.nombre;
    for (const auto& p : e.parametros) {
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
    Log::Debug("{}", line);
}

}  // namespace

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

void LinkAnalyticsManager::AddLevelBegin(const std::string& nombreNivel) {
    AddEventWithParameters("level_start", {{"level_name", nombreNivel}});
}

void LinkAnalyticsManager::AddLevelEnd(const std::string& nombreNivel, int64_t score) {
    AddEventWithParameters("level_end", {{"level_name", nombreNivel}, {"score", score}, {"success", int64_t{1}}});
}

void LinkAnalyticsManager::AddLevelLose(const std::string& nombreNivel) {
    AddEventWithParameters("level_end", {{"level_name", nombreNivel}, {"success", int64_t{0}}});
}

void LinkAnalyticsManager::SetCurrentScreen(const std::string& screen) {
    currentScreen_ = screen;
    AddEventWithParameters("screen_view", {{"screen_name", screen}});
}

}  // namespace rieles
