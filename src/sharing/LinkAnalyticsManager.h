#pragma once
// The game's door to analytics, links and sharing.
//
// Analytics: named events with named text, integer and floating-point parameters, and the standard level-start
// and level-end events. Events go to the installed sink (the desktop keeps them in its event log; tests install
// a recording sink). Calls do nothing while the service is not ready: events sent before are dropped.
//
// Links: `AbrirUri` accepts a received level link (one without a query, or equal to the last one, is ignored);
// the global state turns a new one into a level to play. Sharing: a level as a short link through the share
// sheet, or a level file. The doors (share sheet, short links, the translator of the player's texts) are
// installed by the start-up code; without them sharing only logs.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace rieles::platform {
class IShareSheet;
class IShortLinks;
}  // namespace rieles::platform

namespace rieles {

class LevelData;

struct ParametroAnalitico {
    std::string nombre;
    std::variant<std::string, int64_t, double> valor;
};

struct EventoAnalitico {
    std::string nombre;
    std::vector<ParametroAnalitico> parametros;
    // "name param=value ..." (for the log and for tests).
    std::string ToText() const;
};

// What sharing goes through; installed by the start-up code.
struct PuertasDeCompartir {
    platform::IShareSheet* compartir = nullptr;
    platform::IShortLinks* enlacesCortos = nullptr;
    std::function<std::string(std::string_view)> trad;  // the player's language; none: the key itself
    std::string dominio;  // the link domain; empty: the level link's default
};

class LinkAnalyticsManager {
public:
    static constexpr const char* ROPA_COMPRADA = "RopaComprada";
    static constexpr const char* ROPA_EQUIPADA = "RopaEquipada";
    static constexpr const char* MONEDAS_COMPRADAS = "MonedasCompradas";
    static constexpr const char* COSAS_GRATIS = "CosasGratis";
    static constexpr const char* TOUCHED_DUPLICAR = "Duplicar_BtnTouched";
    static constexpr const char* DUPLICAR_MONEDAS = "Duplicar_Obtained";
    static constexpr const char* NO_DUPLICAR = "Duplicar_Declined";
    static constexpr const char* TOUCHED_REVIVIR = "Revivir_BtnTouched";
    static constexpr const char* REVIVIR = "Revivir_Obtained";
    static constexpr const char* NO_REVIVIR = "Revivir_Declined";
    static constexpr const char* CREAR_NIVELCUSTOM = "NivelCustomCreado";
    static constexpr const char* COMPARTIR_NIVELCUSTOM = "NivelCustomCompartido";
    static constexpr const char* JUGAR_NIVELCUSTOM = "NivelCustomJugado";

    // The stored setting that switches the event log on (1, the default) and off (0).
    static constexpr const char* kAnalyticsLogSetting = "AnalyticsLog";
    using Sink = std::function<void(const EventoAnalitico&)>;
    // The desktop's sink: each event as a JSON line of the event log `file` (rotated at 1 MiB, three files
    // kept), while the setting "AnalyticsLog" is on (the default).
    static Sink RegistroDeEventos(const std::filesystem::path& file);
    // Makes the service ready at once with this sink (null: the debug log).
    static void StartManager(Sink sink = {});
    // Starts the service: `check` runs on a worker thread (it may take its time); when it succeeds the service
    // becomes ready with `sink`, otherwise one error line is logged and it stays off for the run.
    static void StartManagerAsync(std::function<bool(std::string* why)> check, Sink sink = {});
    // Waits for a started check to finish (start-up of tests, and the end of the run).
    static void WaitUntilStarted();
    static void Stop();
    static bool isReady() { return ready_; }

    using Puertas = PuertasDeCompartir;
    static void InstalarPuertas(Puertas p) { puertas_ = std::move(p); }
    static const Puertas& puertas() { return puertas_; }
    // "https://" + the link domain.
    static std::string prefijoDynamicLink();

    // A level link was opened: kept as the new link unless it has no query or equals the last one.
    static void AbrirUri(const std::string& uri);
    // A link the player pasted: taken as new even when it equals the last one (the player asked for it again).
    // False, and nothing changes, when it has no query.
    static bool AbrirUriPegada(const std::string& uri);
    static const std::string& levelOpen() { return levelOpen_; }
    static bool openedNewLevel() { return openedNewLevel_; }
    static void MarcarNivelAbierto() { openedNewLevel_ = false; }
    // Shares the level as a short link (its notes must already be on their rails).
    static void CompartirDynamicLinkDeNivel(LevelData& nivel);
    static void CompartirArchivo(const std::filesystem::path& ruta);
    static void TestShare();

    static void AddEventWithParameters(const std::string& evento, std::vector<ParametroAnalitico> parametros);
    static void AddEvent(const std::string& evento) { AddEventWithParameters(evento, {}); }
    // The standard level events (level name = the song) with "NivelNum" = "Level_" + campaignLevel and
    // "DifNum" = "Dif_" + difficulty, each followed by a parameterless "z_level_start_/win_/lost_" + level.
    static void AddLevelBegin(const std::string& song, int campaignLevel, int difficulty);
    static void AddLevelEnd(const std::string& song, int campaignLevel, int difficulty, int stars, float accuracy,
                            double score);
    static void AddLevelLose(const std::string& song, int campaignLevel, int difficulty);
    static void SetCurrentScreen(const std::string& screen);
    static const std::string& currentScreen() { return currentScreen_; }

private:
    static std::string Trad(std::string_view key);
    static inline std::atomic<bool> ready_ = false;
    // The readiness check's thread, joined at the latest when the program ends.
    struct Hilo {
        std::thread t;
        ~Hilo() {
            if (t.joinable()) t.join();
        }
    };
    static inline Hilo check_;
    static inline Puertas puertas_;
    static inline std::string levelOpen_;
    static inline bool openedNewLevel_ = false;
    static inline Sink sink_;
    static inline Sink pendingSink_;
    static inline std::string currentScreen_ = "MenuScene";
};

}  // namespace rieles
