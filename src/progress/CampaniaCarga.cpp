// Reading the campaign file.
#include "engine/core/Log.h"
#include "level/DefinicionDificultad.h"
#include "level/SongData.h"
#include "progress/CampaniaData.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace rieles {
namespace {

using Json = nlohmann::json;

// Thrown by the helpers below and caught in CargarDeTexto, where the message becomes *error. One
// bad field therefore rejects the whole campaign, not just its level.
struct Bad {
    std::string message;
};

// Accepts a value as its number or its name: with kObjetivos, both 3 and "Estrellas" give
// TypeOfObjective::Estrellas. The number is read as 64 bits so that a huge one fails the range
// check instead of being cut down to a valid one.
template <typename E, size_t N>
E Enum(const Json& v, const std::array<const char*, N>& names, const char* what) {
    if (v.is_number_integer()) {
        auto i = v.get<int64_t>();
        if (i >= 0 && i < static_cast<int64_t>(N)) return static_cast<E>(i);
    } else if (v.is_string()) {
        for (size_t i = 0; i < N; ++i)
            if (v.get<std::string>() == names[i]) return static_cast<E>(i);
    }
    // Reached by a number out of range (5 with five names), an unknown name or any other JSON
    // type. That includes null, which Get treats as absent.
    throw Bad{fmt::format("\"{}\" is not a known {}", v.dump(), what)};
}

// An absent key or a null gives the default, while a value of the wrong type throws. Any T other
// than bool and int is checked as text.
template <typename T>
T Get(const Json& o, const char* key, T def) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return def;
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) throw Bad{fmt::format("\"{}\" is not a boolean", key)};
    } else if constexpr (std::is_same_v<T, int>) {
        // 2.0 is refused too, since the parser keeps it as a floating-point number.
        if (!it->is_number_integer()) throw Bad{fmt::format("\"{}\" is not a whole number", key)};
    } else {
        if (!it->is_string()) throw Bad{fmt::format("\"{}\" is not a text", key)};
    }
    return it->get<T>();
}

// The position in each list is the enum's value, so the order here must match TypeOfObjective and
// TypeOfPremio.
constexpr std::array<const char*, 5> kObjetivos = {"None", "ComboMayor", "ComboMenor", "Estrellas", "NotasPerdidas"};
constexpr std::array<const char*, 3> kPremios = {"Oro", "Gema", "Ropa"};

}  // namespace

std::optional<CampaniaData> CampaniaData::CargarDeTexto(
    std::string_view json, const SongList& canciones,
    const std::vector<std::shared_ptr<const DefinicionDificultad>>& todasLasDificultades,
    const std::filesystem::path& carpetaAssets, const std::filesystem::path& carpetaImportados, std::string* error) {
    // The final false turns parse exceptions off: broken text gives a discarded value, which the
    // first check below turns into a Bad.
    Json j = Json::parse(json.begin(), json.end(), nullptr, false);
    try {
        if (j.is_discarded() || !j.is_object()) throw Bad{"the text is not a JSON object"};
        CampaniaData c;
        if (auto it = j.find("dificultades"); it != j.end()) {
            if (!it->is_array()) throw Bad{"\"dificultades\" is not a list"};
            for (const Json& id : *it) {
                if (!id.is_string()) throw Bad{"a difficulty id is not a text"};
                std::shared_ptr<const DefinicionDificultad> found;
                // There is no early exit, so the last definition wins if two share an id.
                for (const auto& d : todasLasDificultades)
                    if (d && d->id == id.get<std::string>()) found = d;
                if (!found) {
                    Log::Warning("Campaign difficulty \"{}\" is not defined; its levels use the defaults",
                                 id.get<std::string>());
                    // The placeholder keeps the later positions right, because levels name their
                    // difficulty by index. With ["a", "x", "b"] and "x" undefined, "b" must still
                    // be entry 2.
                    found = DefinicionDificultad::DificultadVacia();
                }
                c.dificultades.push_back(found);
            }
        }
        auto it = j.find("nivelesDeCampania");
        if (it == j.end() || !it->is_array()) throw Bad{"\"nivelesDeCampania\" is not a list"};
        for (const Json& n : *it) {
            if (!n.is_object()) throw Bad{"a campaign level is not an object"};
            NivelDeCampania nivel;
            const std::string song = Get<std::string>(n, "cancion", "");
            for (const auto& s : canciones.canciones)
                if (s && s->name == song) nivel.cancion = s;
            nivel.nombreAsset = song;
            // The level is not in the list yet, so the current size is its index, counted from 0.
            if (!song.empty() && !nivel.cancion)
                Log::Warning("Campaign level {}: song \"{}\" is not installed", c.nivelesDeCampania.size(), song);
            const std::string archivo = Get<std::string>(n, "jsonNivel", "");
            constexpr std::string_view kImported = "imported:";
            // rfind from position 0 tests only the start of the text. "imported:a/b.json" becomes
            // a/b.json under carpetaImportados.
            if (archivo.rfind(kImported, 0) == 0) {
                nivel.jsonNivelArchivo = carpetaImportados / archivo.substr(kImported.size());
            } else if (!archivo.empty()) {
                nivel.jsonNivelArchivo = carpetaAssets / archivo;
            }
            if (auto o = n.find("objetivo"); o != n.end())
                nivel.objetivo = Enum<TypeOfObjective>(*o, kObjetivos, "objective");
            nivel.objetivoCantidad = Get<int>(n, "objetivoCantidad", 0);
            // A level without a difficulty gets -1, which GetDificultad clamps to the first entry.
            nivel.dificultad = Get<int>(n, "dificultad", -1);
            nivel.hasPremio = Get<bool>(n, "hasPremio", false);
            // A "premio" that is not an object is passed over without an error, leaving the
            // default prize of 0 Oro; hasPremio is read separately and does not change with it.
            if (auto p = n.find("premio"); p != n.end() && p->is_object()) {
                if (auto t = p->find("premioType"); t != p->end())
                    nivel.premio.premioType = Enum<TypeOfPremio>(*t, kPremios, "prize kind");
                nivel.premio.cantidad = Get<int>(*p, "cantidad", 0);
                nivel.premio.ropa = Get<std::string>(*p, "ropa", "");
            }
            c.nivelesDeCampania.push_back(std::move(nivel));
        }
        return c;
    } catch (const Bad& b) {
        if (error) *error = b.message;
        return std::nullopt;
    }
}

}  // namespace rieles
