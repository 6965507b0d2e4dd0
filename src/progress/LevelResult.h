#pragma once
// The player's result for one campaign level, and its stored JSON text.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace rieles {

struct LevelResult {
    bool completado = false;
    // Notes per precision level of the run that produced the result, keyed by the precision level's position
    // in the scoring definition's list. Memory only: never stored.
    std::map<int, int> cantidadNotasPorPrecision;
    double puntajeFinal = 0.0;
    float cantEstrellasFloat = 0.0f;
    float precision = 0.0f;
    int maxCombo = 0;

    // Whole stars: the largest whole number not above cantEstrellasFloat.
    int CantEstrellas() const;
    // Sets the count for that precision level (adding the entry when missing).
    void NotasPorPrecision(int nivelPrecision, int cantNotas);

    // Stored form: {"completado":..,"puntajeFinal":..,"cantEstrellasFloat":..,"precision":..,"maxCombo":..}
    // in that key order, compact; the per-precision map is not written.
    std::string ToJson() const;
    // Reads the stored form; nothing when the text is not a result object. Missing keys keep their defaults.
    // None, with the field and what it should be in `why`, when the text is not such a record.
    static std::optional<LevelResult> FromJson(std::string_view json, std::string* why = nullptr);

    // The stored result of campaign level `indice`, or a new empty result when the save system is not
    // initialised or has no (readable) entry there.
    static LevelResult CargarData(int indice);
    // Writes the result as entry `indice` of the stored list and saves the record (with a cloud upload when
    // cloudSave). An index past the end pads the list with empty results so entry i stays level i.
    static void GuardarData(const LevelResult& resultado, int indice, bool cloudSave);

    bool operator==(const LevelResult& o) const {
        return completado == o.completado && puntajeFinal == o.puntajeFinal &&
               cantEstrellasFloat == o.cantEstrellasFloat && precision == o.precision && maxCombo == o.maxCombo;
    }
};

// Numbers as the engine's JSON writer prints them: the shortest text that reads back to the same double, with
// ".0" on whole numbers ("500.0"). Floats are widened to double first ("3.4000000953674316").
std::string FormatJsonNumber(double value);

}  // namespace rieles
