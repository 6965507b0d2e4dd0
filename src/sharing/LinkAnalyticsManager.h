#pragma once
// The game's door to analytics: named events with named text, integer and floating-point parameters, and the
// standard level-start and level-end events. Events go to the installed sink (the desktop build keeps them in
// the debug log; tests install a recording sink). Calls do nothing while the service is not ready.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace rieles {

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

    using Sink = std::function<void(const EventoAnalitico&)>;
    // Makes the service ready with this sink (null: the debug log).
    static void StartManager(Sink sink = {});
    static void Stop();
    static bool isReady() { return ready_; }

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
    static inline bool ready_ = false;
    static inline Sink sink_;
    static inline std::string currentScreen_ = "MenuScene";
};

}  // namespace rieles
