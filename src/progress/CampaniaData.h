#pragma once
// The campaign: its ordered levels with song, level JSON, objective, difficulty and prize, and the lookup that
// loads each level's stored result and derives whether it can be played.

#include "progress/LevelResult.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rieles {

class SongData;
class SongList;
class DefinicionDificultad;

enum class TypeOfObjective : int32_t { None = 0, ComboMayor = 1, ComboMenor = 2, Estrellas = 3, NotasPerdidas = 4 };
enum class TypeOfPremio : int32_t { Oro = 0, Gema = 1, Ropa = 2 };

struct Premiodata {
    TypeOfPremio premioType = TypeOfPremio::Oro;
    int cantidad = 0;   // gold or gems
    std::string ropa;   // the garment's ID for a clothing prize (resolved through the clothes list)
};

class CampaniaData;

class NivelDeCampania {
public:
    // Authored data.
    std::shared_ptr<const SongData> cancion;
    std::optional<std::string> jsonNivel;  // the level's JSON text asset, when it has one
    std::filesystem::path jsonNivelArchivo;  // or the file it is read from when asked for
    TypeOfObjective objetivo = TypeOfObjective::None;
    int objetivoCantidad = 0;
    int dificultad = -1;
    bool hasPremio = false;
    Premiodata premio;
    std::string nombreAsset;  // the song asset's name, for log lines

    const std::shared_ptr<const SongData>& Song() const { return cancion; }
    // The song's display name, or empty without a song.
    std::string NombreDeCancion() const;
    // The level's JSON text, or without one the song's built-in level; nothing when neither exists.
    std::optional<std::string> NivelJson() const;
    TypeOfObjective Objetivo() const { return objetivo; }
    int ObjetivoCantidad() const { return objetivoCantidad; }
    bool HasPremio() const { return hasPremio; }
    const Premiodata& Premio() const { return premio; }

    int Indice() const { return indice_; }
    // A changed index reloads the stored result for the new index.
    void Indice(int nuevo);
    bool Jugable() const { return jugable_; }
    const LevelResult& Resultados() const { return resultados_; }
    int Estrellas() const { return resultados_.CantEstrellas(); }
    bool Completado() const { return resultados_.completado; }

    // New empty result, not playable, index -1 (so the next lookup reloads it).
    void LimpiarResultados();
    // Takes the result and stores it at the level's index.
    void GuardarResultados(const LevelResult& resultado, bool cloudSave);
    // Keeps the better result: the new one replaces the stored one unless the stored score is above it
    // (equal scores replace), and is then stored with a cloud upload. Returns whether it replaced.
    bool GuardarMayorResultado(const LevelResult& resultado);
    // Takes the given result without storing it.
    void CargarData(const LevelResult& levelToLoad) { resultados_ = levelToLoad; }

private:
    friend class CampaniaData;
    int indice_ = -1;
    bool jugable_ = false;
    LevelResult resultados_;
};

class CampaniaData {
public:
    // Localisation key of each objective type's text (a format with {0} for the amount); "" means no text.
    static constexpr std::array<std::string_view, 5> descObjectivos = {
        "", "objective_combo", "objective_combo_less", "objective_stars", "objective_fail"};

    std::vector<std::shared_ptr<const DefinicionDificultad>> dificultades;
    std::vector<NivelDeCampania> nivelesDeCampania;

    int Count() const { return static_cast<int>(nivelesDeCampania.size()); }
    // Lookup with wrap-around (-1 is the last level, Count the first); loads the level's result when its index
    // changed and marks it playable when it is the first or the previous level is completed. Null when empty.
    NivelDeCampania* Item(int i);
    NivelDeCampania* operator[](int i) { return Item(i); }
    // The entry of `dificultades` clamped into the list, or the empty difficulty when the list is empty.
    std::shared_ptr<const DefinicionDificultad> GetDificultad(int indice) const;

    // After loading the save: with no stored results every level is cleared, otherwise every level is looked up
    // in order and its result reloaded.
    void CargarData();
    // Every level completed, keeping its score and stars; stored, then saved with a cloud upload; current index 0.
    void DesbloquearTodo();
    // Every level cleared (in memory and in the stored list); current index 0.
    void ResetearTodo();

    // Reads the campaign file (assets/campaign.json): {"dificultades": [difficulty ids], "nivelesDeCampania":
    // [{"cancion", "jsonNivel", "objetivo", "objetivoCantidad", "dificultad", "hasPremio", "premio":
    // {"premioType", "cantidad", "ropa"}}]}. A song is looked up by its asset name only (a missing song leaves
    // the level without one, logged); "jsonNivel" is a path relative to `carpetaAssets`, "imported:<path>"
    // relative to `carpetaImportados`, or "" for the song's built-in level. Nothing, with *error set, when the
    // text is not a campaign.
    static std::optional<CampaniaData> CargarDeTexto(
        std::string_view json, const SongList& canciones,
        const std::vector<std::shared_ptr<const DefinicionDificultad>>& todasLasDificultades,
        const std::filesystem::path& carpetaAssets, const std::filesystem::path& carpetaImportados,
        std::string* error = nullptr);
};

}  // namespace rieles
