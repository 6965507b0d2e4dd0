/*
 * Turns the level files of the level folder into records and holds the rules that names pass.
 * Listar sorts the file names and passes each to Leer, which gives one Entrada per file, with
 * either a level or an error text. That list then feeds ListadoComoJson and the duplicate check in
 * ProblemaConNombre. The functions keep no state between calls, so a list shows the folder as it
 * was when read.
 */
#include "sharing/NivelesDelJugador.h"

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "sharing/MngFiles.h"
#include "sharing/Validators.h"

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>

namespace rieles::NivelesDelJugador {
namespace {

// N of "nivelcustom_N.json"; nothing for any other name.
std::optional<long long> NumeroDeArchivo(std::string_view archivo) {
    // The prefix ends in "_" and the suffix starts with ".", so the two cannot overlap in a name
    // that has both, and the length subtraction below cannot wrap around.
    constexpr std::string_view kPrefijo = "nivelcustom_", kSufijo = ".json";
    if (!archivo.starts_with(kPrefijo) || !archivo.ends_with(kSufijo)) return std::nullopt;
    const std::string_view cifras = archivo.substr(kPrefijo.size(), archivo.size() - kPrefijo.size() - kSufijo.size());
    long long n = 0;
    const auto [fin, ec] = std::from_chars(cifras.data(), cifras.data() + cifras.size(), n);
    // The whole middle part must be one number that fits: "nivelcustom_12.json" gives 12, while
    // "nivelcustom_12b.json", "nivelcustom_.json" and a number too large for long long give
    // nothing.
    if (ec != std::errc() || fin != cifras.data() + cifras.size() || cifras.empty()) return std::nullopt;
    return n;
}

// Numbers compare by value, so 2 comes before 10, and numbered files come before the others. Equal
// numbers, as in "07" and "7", fall back to the text, which keeps the order strict, as std::sort
// requires.
bool AntesEnLaLista(const std::string& a, const std::string& b) {
    const auto na = NumeroDeArchivo(a), nb = NumeroDeArchivo(b);
    if (na && nb) return *na != *nb ? *na < *nb : a < b;
    if (na || nb) return na.has_value();
    return a < b;
}

// Folds one code point to one code point, so "Ñ" matches "ñ" but "ß" does not match "ss".
std::u32string Plegado(std::string_view s) {
    std::u32string out = Utf8ToU32(s);
    for (char32_t& c : out) c = static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
    return out;
}

}  // namespace

Entrada Leer(std::string_view archivo) {
    Entrada e;
    e.archivo = std::string(archivo);
    std::string error;
    const auto texto = MngFiles::CargarNivelDeDisco(archivo, &error);
    if (!texto) {
        // A damaged entry keeps a readable reason even when the loader gave none.
        e.error = error.empty() ? "cannot be read" : error;
    } else if (auto nivel = LevelData::CrearFromJSON(*texto, nullptr, &error)) {
        nivel->strFileName = e.archivo;  // the listed name, not the one stored inside
        e.nivel = std::move(nivel);
    } else {
        e.error = "not a level: " + error;
    }
    if (e.Danado()) Log::Warning("level file {} is damaged: {}", Log::Escaped(e.archivo), Log::Escaped(e.error));
    return e;
}

std::vector<Entrada> Listar() {
    std::vector<std::string> archivos = MngFiles::ListaDeNivelesEnDisco();
    std::sort(archivos.begin(), archivos.end(), AntesEnLaLista);
    std::vector<Entrada> out;
    out.reserve(archivos.size());
    for (const std::string& a : archivos) out.push_back(Leer(a));
    return out;
}

// Only U+0020 is dropped; tabs stay. Searching bytes works because UTF-8 never uses 0x20 inside a
// longer character. For " Mi nivel " the ends are 1 and 8, which gives 8 bytes.
std::string NombreLimpio(std::string_view nombre) {
    const auto inicio = nombre.find_first_not_of(' ');
    if (inicio == std::string_view::npos) return {};
    const auto fin = nombre.find_last_not_of(' ');
    return std::string(nombre.substr(inicio, fin - inicio + 1));
}

// Returns the first problem found, in the order empty, characters, length, duplicate; nothing
// means the name can be used. The checks run on the trimmed name, so a caller should store
// NombreLimpio's result.
std::optional<ProblemaDeNombre> ProblemaConNombre(std::string_view nombre, const std::vector<Entrada>& niveles,
                                                  std::string_view propio) {
    const std::string limpio = NombreLimpio(nombre);
    if (limpio.empty()) return ProblemaDeNombre{"editor_level_name", "the name is empty"};
    // Bytes that are not UTF-8 decode to U+FFFD, which the character check refuses.
    const std::u32string caracteres = Utf8ToU32(limpio);
    // Combining marks are neither letters nor digits, so an accent typed as a separate code point
    // is refused, while a precomposed "é" passes.
    for (char32_t c : caracteres)
        if (LevelNameValidator::ValidateInput(limpio, 0, c) == U'\0')
            return ProblemaDeNombre{"mylevels_name_invalid", "a name holds only letters, digits and spaces"};
    // Counts code points, not bytes: 24 times "ñ" is 48 bytes and still fits.
    if (caracteres.size() > kLargoMaximoDeNombre)
        return ProblemaDeNombre{"mylevels_name_long",
                                "a name has at most " + std::to_string(kLargoMaximoDeNombre) + " characters"};
    const std::u32string plegado = Plegado(limpio);
    // Damaged entries have no level to read a name from and are skipped, so they block no name.
    // Stored names are trimmed and folded too, because a file may hold outer spaces.
    for (const Entrada& e : niveles)
        if (e.nivel && e.archivo != propio && Plegado(NombreLimpio(e.nivel->strName)) == plegado)
            return ProblemaDeNombre{"mylevels_name_taken", "the level " + e.archivo + " has that name"};
    return std::nullopt;
}

// Looser than the level name check: punctuation passes, and two levels may share an author.
std::optional<ProblemaDeNombre> ProblemaConAutor(std::string_view autor) {
    const std::string limpio = NombreLimpio(autor);
    if (limpio.empty()) return ProblemaDeNombre{"editor_create_author", "the author name is empty"};
    const std::u32string caracteres = Utf8ToU32(limpio);
    // Invalid UTF-8 arrives here as the replacement character, so it is refused along with the
    // control characters.
    for (char32_t c : caracteres)
        if (c == kReplacementChar || u_iscntrl(static_cast<UChar32>(c)))
            return ProblemaDeNombre{"mylevels_name_invalid", "the author name holds a control character"};
    if (caracteres.size() > kLargoMaximoDeNombre)
        return ProblemaDeNombre{"mylevels_name_long",
                                "a name has at most " + std::to_string(kLargoMaximoDeNombre) + " characters"};
    return std::nullopt;
}

// Author and rail count are stored as given, without the checks of ProblemaConAutor and
// RielesValidos. The cleared name is one that ProblemaConNombre refuses until the player types
// another.
std::shared_ptr<LevelData> NuevoNivel(std::shared_ptr<const SongData> cancion, std::string_view autor, int rieles) {
    auto nivel = LevelData::CrearVacio(std::move(cancion));
    nivel->strAuthor = std::string(autor);
    nivel->strFileName = MngFiles::GenerarNombreDeArchivo();
    nivel->strName.clear();
    nivel->cantRielesBase = rieles;
    return nivel;
}

std::string ListadoComoJson(const std::vector<Entrada>& niveles) {
    // The ordered variant writes keys in the order they are assigned; the plain json type would
    // sort them.
    nlohmann::ordered_json lista = nlohmann::ordered_json::array();
    for (const Entrada& e : niveles) {
        nlohmann::ordered_json j;
        if (e.nivel) {
            const LevelData& n = *e.nivel;
            j["name"] = n.strName;
            j["author"] = n.strAuthor;
            j["song"] = n.songId;
            // A level with no positive rail count of its own is listed with the default count.
            j["rails"] = n.cantRielesBase > 0 ? n.cantRielesBase : LevelData::CantidadDeRielesPorDefecto();
            j["notes"] = n.notasLevel.size();
            j["file"] = e.archivo;
        } else {
            j["file"] = e.archivo;
            j["damaged"] = true;
            j["error"] = e.error;
        }
        lista.push_back(std::move(j));
    }
    // Texts from files may hold any bytes: invalid UTF-8 is replaced rather than failing the listing.
    return lista.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace rieles::NivelesDelJugador
