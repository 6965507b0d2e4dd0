// Stored settings that hold values out of their range (or of another kind) go back to their defaults at
// start-up, with one warning each; good ones and absent ones are left as they are.

#include "app/AjustesGuardados.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"

#include <gtest/gtest.h>

#include <variant>

namespace rieles {
namespace {

using Valor = std::variant<std::monostate, int, float, std::string>;  // monostate: absent

void Guardar(const std::string& clave, const Valor& v) {
    Settings::DeleteKey(clave);
    if (auto* i = std::get_if<int>(&v)) Settings::SetInt(clave, *i);
    if (auto* f = std::get_if<float>(&v)) Settings::SetFloat(clave, *f);
    if (auto* s = std::get_if<std::string>(&v)) Settings::SetString(clave, *s);
}

Valor Leer(const std::string& clave, bool decimal) {
    if (!Settings::HasKey(clave)) return std::monostate{};
    if (decimal) return Settings::GetFloat(clave, -1.0f);
    return Settings::GetInt(clave, -1000);
}

TEST(AjustesGuardados, BadValuesFallBackToTheDefaultsWithOneWarningEach) {
    struct Caso {
        const char* clave;
        Valor guardado, despues;
        bool aviso;
    } casos[] = {
        {"GraphicsQuality", 7, 2, true},                      // not a level: the engine's own (High)
        {"GraphicsQuality", -1, 2, true},
        {"GraphicsQuality", 0, 0, false},                     // Low is a level
        {"GraphicsQuality", 1.5f, 2, true},                   // not an integer
        {"GraphicsQuality", std::string("high"), 2, true},
        {"GraphicsQuality", std::monostate{}, std::monostate{}, false},  // absent: the first run's default
        {"sfxVolume", 5, 1, true},
        {"sfxVolume", 0, 0, false},
        {"languageModify", 9, std::monostate{}, true},         // removed: the device's language is taken
        {"languageModify", 1, 1, false},
        {"AnalyticsLog", 2, 1, true},
        {"AnalyticsLog", 0, 0, false},
        {"HudBarraErrorDeTiempo", -3, 1, true},
        {"NoAds", 4, 0, true},
        {"AdsBreakSeconds", 1000.0f, 5.0f, true},
        {"AdsBreakSeconds", -1.0f, 5.0f, true},
        {"AdsBreakSeconds", 12, 12.0f, false},               // an integer reads as a decimal
        {"AdsBreakSeconds", std::string("soon"), 5.0f, true},
    };
    const auto ajustes = app::AjustesDelJuego();
    for (const Caso& c : casos) {
        Settings::DeleteAll();
        Guardar(c.clave, c.guardado);
        std::vector<std::string> avisos;
        auto previo = Log::SetSink([&](LogLevel l, std::string_view line) {
            if (l == LogLevel::Warning) avisos.emplace_back(line);
        });
        const auto corregidos = app::ComprobarAjustesGuardados(ajustes);
        // A second start finds nothing more to mend.
        const auto otraVez = app::ComprobarAjustesGuardados(ajustes);
        Log::SetSink(previo);
        const bool decimal = std::string(c.clave) == "AdsBreakSeconds";
        EXPECT_EQ(Leer(c.clave, decimal), c.despues) << c.clave;
        ASSERT_EQ(avisos.size(), c.aviso ? 1u : 0u) << c.clave;
        EXPECT_EQ(corregidos.size(), c.aviso ? 1u : 0u) << c.clave;
        EXPECT_TRUE(otraVez.empty()) << c.clave;
        if (c.aviso) {
            EXPECT_NE(avisos[0].find(c.clave), std::string::npos) << avisos[0];
        }
    }
    // Settings the table does not know are left alone.
    Settings::DeleteAll();
    Settings::SetInt("storePageUrl", 99);
    EXPECT_TRUE(app::ComprobarAjustesGuardados(ajustes).empty());
    Settings::DeleteAll();
}

}  // namespace
}  // namespace rieles
