/*
 * Builds the table of ranges and fallbacks for the stored settings, and repairs the store against
 * such a table. The check takes its table as a parameter, so it knows nothing of the game's own
 * keys. Each entry is read by its declared kind with sentinel defaults, compared with its
 * inclusive range, and then left alone, overwritten or deleted directly in Settings.
 */
#include "app/AjustesGuardados.h"

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "presentation/hud/ComponentesHud.h"
#include "services/LanguageManager.h"
#include "services/QualityManager.h"
#include "services/audio/AudioManager.h"
#include "sharing/LinkAnalyticsManager.h"

#include <climits>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace rieles::app {

std::vector<AjusteGuardado> AjustesDelJuego() {
    using T = AjusteGuardado::Tipo;
    // The highest valid language index: 5 languages give 4. Converting before subtracting makes an
    // empty list give -1, not a wrapped unsigned value.
    const double idiomas = static_cast<double>(LanguageManager::languages.size()) - 1.0;
    return {
        // A bad level is the engine's own (High), not a new guess from the processor.
        {QualityManager::kSettingKey, T::Entero, 0, 3, static_cast<double>(GraphicsQuality::High)},
        {AudioManager::kSfxSetting, T::Entero, 0, 1, 1},
        {LanguageManager::KEY_LANGUAGE_MODIFY, T::Entero, 0, idiomas, std::nullopt},
        {LinkAnalyticsManager::kAnalyticsLogSetting, T::Entero, 0, 1, 1},
        {BarraErrorDeTiempo::kSettingKey, T::Entero, 0, 1, 1},
        {"NoAds", T::Entero, 0, 1, 0},
        {"AdsBreakSeconds", T::Decimal, 0, 30, 5},
    };
}

std::vector<std::string> ComprobarAjustesGuardados(std::span<const AjusteGuardado> ajustes) {
    std::vector<std::string> corregidos;
    for (const AjusteGuardado& a : ajustes) {
        // Without this skip an absent key would read as the sentinel, fail the range and be given
        // a value.
        if (!Settings::HasKey(a.clave)) continue;
        std::string tenia;
        bool bien = false;
        if (a.tipo == AjusteGuardado::Tipo::Entero) {
            // An integer reads the same with any default; another kind gives back the default asked for.
            const int v = Settings::GetInt(a.clave, INT_MIN);
            // A stored INT_MIN also reads as INT_MIN the second time, so it counts as an integer
            // and only the range rejects it.
            const bool entero = v != INT_MIN || Settings::GetInt(a.clave, INT_MAX) != INT_MAX;
            bien = entero && v >= a.minimo && v <= a.maximo;
            tenia = entero ? std::to_string(v) : "a value that is not an integer";
        } else {
            // NaN can never pass the check below, whereas a default such as 0 could look like a
            // valid stored value.
            const float v = Settings::GetFloat(a.clave, std::numeric_limits<float>::quiet_NaN());
            bien = std::isfinite(v) && v >= a.minimo && v <= a.maximo;
            tenia = std::isnan(v) ? "a value that is not a number" : fmt::format("{}", v);
        }
        if (bien) continue;
        std::string ahora;
        if (!a.porDefecto) {
            Settings::DeleteKey(a.clave);
            ahora = "its first-run default";
        } else if (a.tipo == AjusteGuardado::Tipo::Entero) {
            Settings::SetInt(a.clave, static_cast<int>(*a.porDefecto));
            ahora = fmt::format("{}", static_cast<int>(*a.porDefecto));
        } else {
            Settings::SetFloat(a.clave, static_cast<float>(*a.porDefecto));
            ahora = fmt::format("{}", *a.porDefecto);
        }
        Log::Warning("the setting \"{}\" held {} (expected {} to {}); it is back to {}", a.clave, tenia, a.minimo,
                     a.maximo, ahora);
        corregidos.push_back(a.clave);
    }
    return corregidos;
}

}  // namespace rieles::app
