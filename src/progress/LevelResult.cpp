/*
 * Converts level results to compact JSON text and back, and keeps them as texts in the save
 * record's list, where the position is the level index. GuardarData stores what ToJson writes, and
 * CargarData passes an entry through FromJson. An entry that can't be read costs only that level
 * its result, since the failure ends in a warning and an empty result.
 */
#include "progress/LevelResult.h"

#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "progress/SaveManager.h"

#include <charconv>
#include <cmath>

namespace rieles {

int LevelResult::CantEstrellas() const { return static_cast<int>(std::floor(cantEstrellasFloat)); }

void LevelResult::NotasPorPrecision(int nivelPrecision, int cantNotas) {
    cantidadNotasPorPrecision[nivelPrecision] = cantNotas;
}

std::string FormatJsonNumber(double value) {
    // JSON has no form for infinity or NaN.
    if (!std::isfinite(value)) return "0.0";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, end);
    // Whole numbers come out of to_chars bare: 500 gives "500" and becomes "500.0", while "3.4"
    // and "1e+30" already show they are not integers and stay.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

std::string LevelResult::ToJson() const {
    std::string s;
    s.reserve(128);
    s += "{\"completado\":";
    s += completado ? "true" : "false";
    s += ",\"puntajeFinal\":" + FormatJsonNumber(puntajeFinal);
    s += ",\"cantEstrellasFloat\":" + FormatJsonNumber(cantEstrellasFloat);
    s += ",\"precision\":" + FormatJsonNumber(precision);
    s += ",\"maxCombo\":" + std::to_string(maxCombo);
    s += '}';
    return s;
}

std::optional<LevelResult> LevelResult::FromJson(std::string_view json, std::string* why) {
    try {
        const Json j = ParseJson(json);
        const JsonField r(j);
        r.Object();
        LevelResult out;
        r.Read("completado", out.completado);
        r.Read("puntajeFinal", out.puntajeFinal);
        r.Read("cantEstrellasFloat", out.cantEstrellasFloat);
        r.Read("precision", out.precision);
        // Whole or not, as other writers may have stored it; the fraction is dropped.
        if (auto combo = r.Find("maxCombo")) {
            const double v = combo->As<double>();
            // The range test comes before the cast, which is undefined for values outside int. Its
            // negated form also refuses NaN. 57.9 passes and becomes 57.
            if (!(v >= -2147483648.0 && v <= 2147483647.0)) combo->Fail("expected a number within 32 bits");
            out.maxCombo = static_cast<int>(v);
        }
        return out;
    } catch (const JsonError& e) {
        if (why) *why = e.what();
        return std::nullopt;
    }
}

LevelResult LevelResult::CargarData(int indice) {
    if (!SaveManager::initialized || !SaveManager::save || indice < 0) return {};
    const auto& list = SaveManager::save->levelData.levelsResults;
    if (static_cast<size_t>(indice) >= list.size()) return {};
    std::string why;
    auto r = FromJson(list[indice], &why);
    if (!r) {
        Log::Warning("Stored result {} is not a result ({}); the level starts without one", indice, why);
        return {};
    }
    return *r;
}

// The new result replaces the stored one whether or not it is better; a caller that wants to keep
// the best must compare first.
void LevelResult::GuardarData(const LevelResult& resultado, int indice, bool cloudSave) {
    if (!SaveManager::save || indice < 0) {
        Log::Warning("Result of level {} not stored: no save record", indice);
        return;
    }
    auto& list = SaveManager::save->levelData.levelsResults;
    // With 2 entries and index 5 the list grows to 6: entries 2 to 4 stay empty results and entry
    // 5 is overwritten below.
    if (static_cast<size_t>(indice) >= list.size()) list.resize(indice + 1, LevelResult{}.ToJson());
    list[indice] = resultado.ToJson();
    SaveManager::SaveGameData(cloudSave);
}

}  // namespace rieles
