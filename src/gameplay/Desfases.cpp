/*
 * Loads and saves two millisecond settings through one shared range check, and hands them to the
 * gameplay manager in seconds.
 */
#include "gameplay/Desfases.h"

#include "engine/core/Settings.h"
#include "gameplay/MngGameplay.h"
#include "services/LanguageManager.h"

#include <cmath>
#include <fmt/format.h>

namespace rieles {

namespace {

double Leer(const char* clave) {
    const double v = static_cast<double>(Settings::GetFloat(clave, 0.0f));
    // The null skips building a message; a stored 750 reads as 0 but stays in the settings.
    return Desfases::Validar(v, nullptr) ? v : 0.0;
}

bool Guardar(const char* clave, double ms, std::string* why) {
    // A refused value leaves the stored one as it was.
    if (!Desfases::Validar(ms, why)) return false;
    Settings::SetFloat(clave, static_cast<float>(ms));
    return true;
}

}  // namespace

Desfases Desfases::Guardados() { return {Leer(kClaveAudio), Leer(kClaveVisual)}; }

bool Desfases::Validar(double ms, std::string* why) {
    // The limits themselves pass: -500 and 500 are accepted, 500.1, NaN and infinity are not.
    if (std::isfinite(ms) && std::abs(ms) <= kLimiteMs) return true;
    if (why) {
        const std::string limite = fmt::format("{:.0f}", kLimiteMs);
        *why = LanguageManager::TradCon("offset_err_range", "an offset must lie between -{} and +{} ms", {limite, limite});
    }
    return false;
}

bool Desfases::GuardarAudio(double ms, std::string* why) { return Guardar(kClaveAudio, ms, why); }
bool Desfases::GuardarVisual(double ms, std::string* why) { return Guardar(kClaveVisual, ms, why); }

void Desfases::Aplicar(MngGameplay& g) const {
    // 120 ms becomes 0.12 s; a later save reaches the manager only through another call.
    g.desfaseAudio = audioMs / 1000.0;
    g.desfaseVisual = visualMs / 1000.0;
}

}  // namespace rieles
