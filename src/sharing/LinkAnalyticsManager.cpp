/*
 * Sends named analytics events to one installed sink, remembers the last opened level link and
 * passes levels and files to the share sheet. All state is static and shared by the whole program.
 * StartManager or StartManagerAsync installs the sink and raises ready_, and
 * AddEventWithParameters, through which the level, screen and plain events pass, drops events
 * until then. Links and sharing do not consult ready_; sharing depends on the doors given to
 * InstalarPuertas.
 */
#include "sharing/LinkAnalyticsManager.h"

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "platform/analytics/EventLog.h"
#include "level/LevelData.h"
#include "platform/deeplink/ShortLinks.h"
#include "platform/share/ShareSheet.h"
#include "sharing/MngFormats.h"

namespace rieles {
namespace {

void LogSink(const EventoAnalitico& e) { Log::Debug("analytics: {}", e.ToText()); }

}  // namespace

std::string EventoAnalitico::ToText() const {
    std::string line = nombre;
    for (const auto& p : parametros) {
        line += " " + p.nombre + "=";
        // Text goes in as it is and numbers through std::to_string, so a double of 0.5 reads
        // "0.500000".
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

LinkAnalyticsManager::Sink LinkAnalyticsManager::RegistroDeEventos(const std::filesystem::path& file) {
    // A Sink is copyable, so the log and the warning flag sit behind shared pointers: copies of
    // the sink write to one log and warn once between them.
    auto log = std::make_shared<platform::EventLog>(file);
    auto warned = std::make_shared<bool>(false);
    return [log, warned](const EventoAnalitico& e) {
        // Read for each event, so changing the setting takes effect without reinstalling the sink.
        if (Settings::GetInt(kAnalyticsLogSetting, 1) == 0) return;
        nlohmann::json params = nlohmann::json::object();
        // The parameters become keys of one JSON object; if a name repeats, the last value wins.
        for (const auto& p : e.parametros) std::visit([&](const auto& v) { params[p.nombre] = v; }, p.valor);
        std::string why;
        if (!log->Write(e.nombre, params, &why) && !*warned) {
            *warned = true;  // once per run: the game goes on without its event log
            Log::Warning("analytics events are not kept: {}", why);
        }
    };
}

void LinkAnalyticsManager::StartManager(Sink sink) {
    sink_ = sink ? std::move(sink) : Sink(LogSink);
    ready_ = true;
}

void LinkAnalyticsManager::StartManagerAsync(std::function<bool(std::string*)> check, Sink sink) {
    // An earlier check must be joined first: assigning to a std::thread that is still joinable
    // ends the program.
    WaitUntilStarted();
    ready_ = false;
    // The sink is in place before the flag goes up, so the main thread never sees a ready service without it.
    sink_ = sink ? std::move(sink) : Sink(LogSink);
    check_.t = std::thread([check = std::move(check)] {
        std::string why;
        // An empty check counts as success.
        if (!check || check(&why))
            ready_ = true;
        else
            Log::Error("analytics and links are off for this run: {}", why);
    });
}

void LinkAnalyticsManager::WaitUntilStarted() {
    if (check_.t.joinable()) check_.t.join();
}

void LinkAnalyticsManager::Stop() {
    // Waiting comes first, otherwise a check that finishes late could raise ready_ again after it
    // is cleared here.
    WaitUntilStarted();
    ready_ = false;
    sink_ = nullptr;
}

std::string LinkAnalyticsManager::Trad(std::string_view key) {
    return puertas_.trad ? puertas_.trad(key) : std::string(key);
}

std::string LinkAnalyticsManager::prefijoDynamicLink() {
    return "https://" + (puertas_.dominio.empty() ? MngFormats::Dominio() : puertas_.dominio);
}

void LinkAnalyticsManager::AbrirUri(const std::string& uri) {
    // levelOpen_ survives MarcarNivelAbierto, so a link that has already been handled is still
    // ignored when it arrives again this way; AbrirUriPegada lets it through.
    if (uri.find('?') == std::string::npos || uri == levelOpen_) return;
    levelOpen_ = uri;
    openedNewLevel_ = true;
}

bool LinkAnalyticsManager::AbrirUriPegada(const std::string& uri) {
    if (uri.find('?') == std::string::npos) return false;
    levelOpen_ = uri;
    openedNewLevel_ = true;
    return true;
}

void LinkAnalyticsManager::CompartirDynamicLinkDeNivel(LevelData& nivel) {
    // Building the link can shorten the level itself: notes beyond MAX_NOTAS_CUSTOM are cut from
    // `nivel`.
    const std::string largo = MngFormats::LevelDataUri(nivel);
    if (largo.empty()) {
        Log::Error("the level has nothing to share");
        return;
    }
    // Captures nothing and reads the doors when it runs, so it does not depend on `nivel` or on
    // this call still being active when the short link arrives.
    auto compartir = [](platform::ShortLinkResult r) {
        using S = platform::ShortLinkResult::Status;
        if (r.status == S::Cancelled) {
            Log::Error("making the short link was cancelled");
            return;
        }
        if (r.status == S::Failed) {
            Log::Error("making the short link failed: {}", r.error);
            return;
        }
        for (const auto& w : r.warnings) Log::Warning("-warnin: {}", w);
        if (puertas_.compartir)
            puertas_.compartir->ShareText(Trad("dynamic_link_level_title"), Trad("dynamic_link_level_body") + "\n" + r.link);
        else
            Log::Warning("no share sheet: {}", r.link);
    };
    if (puertas_.enlacesCortos)
        puertas_.enlacesCortos->Make(largo, compartir);
    else
        compartir({platform::ShortLinkResult::Status::Ok, largo, {}, {}});
}

void LinkAnalyticsManager::CompartirArchivo(const std::filesystem::path& ruta) {
    if (puertas_.compartir)
        puertas_.compartir->ShareFile("Archivo de Nivel Vosk Tarvo", Trad("dynamic_link_level_body"), ruta, "text/plain");
    else
        Log::Warning("no share sheet for {}", ruta.string());
}

void LinkAnalyticsManager::TestShare() {
    if (puertas_.compartir) puertas_.compartir->ShareText("Test De Share", "Esto es una prueba del share sheet.");
}

void LinkAnalyticsManager::AddEventWithParameters(const std::string& evento, std::vector<ParametroAnalitico> params) {
    // Events are dropped here, not queued, so whatever is sent before the service is ready is
    // lost.
    if (!ready_ || !sink_) return;
    sink_(EventoAnalitico{evento, std::move(params)});
}

namespace {

// Level and difficulty travel as text: level 7 at difficulty 2 gives NivelNum "Level_7" and DifNum
// "Dif_2".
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
    // Stars and accuracy are converted to int64_t and double, the number types that
    // ParametroAnalitico holds.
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
    // Stored before sending, so currentScreen() is right even when the event is dropped.
    currentScreen_ = screen;
    AddEventWithParameters("screen_view", {{"screen_name", screen}});
}

}  // namespace rieles
