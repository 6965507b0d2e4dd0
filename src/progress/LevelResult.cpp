#include "progress/LevelResult.h"

#include "engine/core/Log.h"
#include "progress/SaveManager.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace rieles {

int LevelResult::CantEstrellas() const { return static_cast<int>(std::floor(cantEstrellasFloat)); }

void LevelResult::NotasPorPrecision(int nivelPrecision, int cantNotas) {
    cantidadNotasPorPrecision[nivelPrecision] = cantNotas;
}

std::string FormatJsonNumber(double value) {
    if (!std::isfinite(value)) return "0.0";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, end);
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

std::optional<LevelResult> LevelResult::FromJson(std::string_view json) {
    auto j = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return {};
    LevelResult r;
    auto number = [&](const char* key, auto& out) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        if (!it->is_number()) return false;
        double v = it->template get<double>();
        using T = std::decay_t<decltype(out)>;
        if constexpr (std::is_same_v<T, int>) {
            if (!(v >= -2147483648.0 && v <= 2147483647.0)) return false;
        }
        out = static_cast<T>(v);
        return true;
    };
    if (auto it = j.find("completado"); it != j.end()) {
        if (!it->is_boolean()) return {};
        r.completado = it->get<bool>();
    }
    if (!number("puntajeFinal", r.puntajeFinal) || !number("cantEstrellasFloat", r.cantEstrellasFloat) ||
        !number("precision", r.precision) || !number("maxCombo", r.maxCombo))
        return {};
    return r;
}

LevelResult LevelResult::CargarData(int indice) {
    if (!SaveManager::initialized || !SaveManager::save || indice < 0) return {};
    const auto& list = SaveManager::save->levelData.levelsResults;
    if (static_cast<size_t>(indice) >= list.size()) return {};
    auto r = FromJson(list[indice]);
    if (!r) {
        Log::Warning("Stored result {} is not a result; the level starts without one", indice);
        return {};
    }
    return *r;
}

void LevelResult::GuardarData(const LevelResult& resultado, int indice, bool cloudSave) {
    if (!SaveManager::save || indice < 0) {
        Log::Warning("Result of level {} not stored: no save record", indice);
        return;
    }
    auto& list = SaveManager::save->levelData.levelsResults;
    if (static_cast<size_t>(indice) >= list.size()) list.resize(indice + 1, LevelResult{}.ToJson());
    list[indice] = resultado.ToJson();
    SaveManager::SaveGameData(cloudSave);
}

}  // namespace rieles
