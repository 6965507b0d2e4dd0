/*
 * Builds levels from JSON text or from ready values, writes them back as JSON and spreads their
 * notes over rails. Reading goes through a streaming parser whose events fill a LevelData
 * directly; writing appends to one string in a fixed key order. Two process-wide hooks, the song
 * lookup and the default rail count, are consulted at the moment of use, so they have to be
 * installed before a level that needs them is created or laid out. Laying out first gives the
 * notes their rails and then merges overlaps within each rail.
 */
#include "level/LevelData.h"

#include "engine/core/JsonError.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

namespace rieles {
namespace {

using nlohmann::json;

// The hook lives in a function-local static, so it is constructed on first use and can be
// installed during another file's static initialisation, whatever the order.
LevelData::BuscadorDeCancion& Buscador() {
    static LevelData::BuscadorDeCancion buscador;
    return buscador;
}

std::function<int()>& FuenteDeRieles() {
    static std::function<int()> fuente;
    return fuente;
}

// --- Writing.

void AgregarTexto(std::string& out, const std::string& s) {
    // The replace handler turns invalid UTF-8 into the replacement character; the library's
    // default handler would throw out of ToJSON instead.
    out += json(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Integral values keep a ".0" so every reader sees a number with a fraction.
void AgregarCorto(std::string& out, std::string_view s) {
    out += s;
    // "3" becomes "3.0", while "0.25" and "1e+20" already show that they are not integers and stay
    // as they are.
    if (s.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// Shortest text that reads back to the same double.
void AgregarDouble(std::string& out, double v) {
    // JSON has no form for NaN or infinity, so null is written. LectorDeNivel does not accept null
    // under a note's own keys.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[64];
    // The shortest form of a double needs at most 24 characters, so the buffer cannot run out and
    // the result's error code is not consulted.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    AgregarCorto(out, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// Shortest text that reads back to the same float, also when the reader goes through double first.
void AgregarFloat(std::string& out, float f) {
    if (!std::isfinite(f)) {
        out += "null";
        return;
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    double comoDouble = 0.0;
    std::from_chars(buf, r.ptr, comoDouble);
    // A reader that parses to double and then narrows rounds twice, which can land on a
    // neighbouring float. Where that happens, the longer text of the exact double is written
    // instead.
    if (static_cast<float>(comoDouble) != f) {
        AgregarDouble(out, static_cast<double>(f));
        return;
    }
    AgregarCorto(out, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// Handles the punctuation and layout around values: commas between members, line breaks and four
// spaces per level. ToJSON raises and lowers `nivel` itself and appends the values to the same
// string between calls, so the order of the calls is the order of the text.
struct Escritor {
    std::string& out;
    bool indentado;
    int nivel = 0;

    void Salto() {
        if (!indentado) return;
        out += '\n';
        out.append(static_cast<std::size_t>(nivel) * 4, ' ');
    }
    void Clave(const char* clave, bool primera) {
        if (!primera) out += ',';
        Salto();
        out += '"';
        // The key is copied without escaping, so it has to be a plain literal free of quotes and
        // backslashes.
        out += clave;
        out += indentado ? "\": " : "\":";
    }
};

// --- Reading.

// Reads the JSON form in one pass, without building a document: only the level's own keys are looked at,
// and any other key is skipped with whatever value it holds.
class LectorDeNivel final : public nlohmann::json_sax<json> {
public:
    // The level is filled in place while the text is parsed. After a failure it holds whatever was
    // read up to that point, so the caller has to discard it.
    explicit LectorDeNivel(LevelData& nivel) : nivel_(nivel) {}
    bool ConNotas() const { return conNotas_; }
    const std::string& Error() const { return error_; }

    bool null() override { return Valor("null"); }
    bool boolean(bool v) override {
        if (Saltando()) return true;
        if (lugar_ == Lugar::Raiz && clave_ == Clave::NivelCreado) {
            nivel_.nivelCreado = v;
            return true;
        }
        return Valor("true or false");
    }
    bool number_integer(number_integer_t v) override { return Entero(static_cast<long double>(v), static_cast<double>(v)); }
    bool number_unsigned(number_unsigned_t v) override { return Entero(static_cast<long double>(v), static_cast<double>(v)); }
    bool number_float(number_float_t v, const string_t&) override {
        if (Saltando()) return true;
        if (lugar_ == Lugar::Nota && clave_ != Clave::Otra) return Numero(v);
        // The integer keys of the root do not take a fraction, even a zero one: "idnum": 1.0 is an
        // error. Under an unknown key Valor lets the number pass.
        return Valor("a number with a fraction");
    }
    bool string(string_t& v) override {
        if (Saltando()) return true;
        if (lugar_ == Lugar::Raiz) {
            std::string* destino = clave_ == Clave::SongId      ? &nivel_.songId
                                   : clave_ == Clave::Author    ? &nivel_.strAuthor
                                   : clave_ == Clave::Name      ? &nivel_.strName
                                   : clave_ == Clave::FileName  ? &nivel_.strFileName
                                                                : nullptr;
            // The parser hands over its string as a mutable reference and does not need it
            // afterwards, so the text can be moved out.
            if (destino) {
                *destino = std::move(v);
                return true;
            }
        }
        return Valor("a text");
    }
    bool binary(binary_t&) override { return Valor("binary data"); }
    bool start_object(std::size_t) override {
        if (Saltando()) return ++salto_, true;
        switch (lugar_) {
            case Lugar::Inicio:
                lugar_ = Lugar::Raiz;
                return true;
            case Lugar::Notas:
                nivel_.notasLevel.push_back(std::make_shared<Nota>());
                lugar_ = Lugar::Nota;
                clave_ = Clave::Otra;
                return true;
            default:
                if (clave_ == Clave::Otra) return ++salto_, true;
                return Valor("an object");
        }
    }
    bool end_object() override {
        if (Saltando()) return --salto_, true;
        if (lugar_ == Lugar::Nota) {
            Nota& nota = *nivel_.notasLevel.back();
            // A negative length would put the end before the head, and HayColision would then
            // compare a span that runs backwards.
            if (nota.duracion < 0.0) nota.duracion = 0.0;
            lugar_ = Lugar::Notas;
        } else {
            lugar_ = Lugar::Fin;
        }
        return true;
    }
    bool start_array(std::size_t) override {
        if (Saltando()) return ++salto_, true;
        if (lugar_ == Lugar::Raiz && clave_ == Clave::NotasLevel) {
            conNotas_ = true;
            // When "notasLevel" occurs twice, the later list replaces the earlier one.
            nivel_.notasLevel.clear();
            lugar_ = Lugar::Notas;
            return true;
        }
        // At the start and directly inside the note list, clave_ does not belong to this value, so
        // an unknown key there must not excuse the array; Valor reports it.
        if (lugar_ != Lugar::Inicio && lugar_ != Lugar::Notas && clave_ == Clave::Otra) return ++salto_, true;
        return Valor("an array");
    }
    bool end_array() override {
        if (Saltando()) return --salto_, true;
        // An array that is not being skipped can only be the note list, so its end leads back to
        // the root object.
        lugar_ = Lugar::Raiz;
        return true;
    }
    bool key(string_t& k) override {
        if (Saltando()) return true;
        clave_ = lugar_ == Lugar::Raiz ? ClaveDeRaiz(k) : ClaveDeNota(k);
        // Kept for the error messages, which quote the key as it was written.
        nombre_ = k;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        error_ = JsonErrorText(e.what());
        return false;
    }

private:
    // The parser's position: before the root object, inside it, inside the note array, inside one
    // note, or after the root has closed. Values being skipped leave it unchanged.
    enum class Lugar { Inicio, Raiz, Notas, Nota, Fin };
    // Otra stands for a key the level does not know; its value is passed over whatever the type.
    enum class Clave { Otra, Versformat, Idnum, SongId, Author, Name, FileName, CantRieles, NivelCreado, NotasLevel,
                       Posicion, Segundo, Duracion };

    static Clave ClaveDeRaiz(std::string_view k) {
        static const std::pair<std::string_view, Clave> tabla[] = {
            {"versformat", Clave::Versformat}, {"idnum", Clave::Idnum},           {"songId", Clave::SongId},
            {"strAuthor", Clave::Author},      {"strName", Clave::Name},          {"strFileName", Clave::FileName},
            {"cantRielesBase", Clave::CantRieles}, {"nivelCreado", Clave::NivelCreado}, {"notasLevel", Clave::NotasLevel}};
        for (const auto& [nombre, clave] : tabla)
            if (k == nombre) return clave;
        return Clave::Otra;
    }
    static Clave ClaveDeNota(std::string_view k) {
        if (k == "posicionNormalizada") return Clave::Posicion;
        if (k == "segundo") return Clave::Segundo;
        if (k == "duracion") return Clave::Duracion;
        return Clave::Otra;
    }

    // salto_ counts the open containers of a value being skipped. For an unknown key holding
    // [{"a": 1}] it goes 1, 2, 1, 0, and while it is above zero the other events are ignored. Each
    // handler has to test this first, or the contents of a skipped value would be taken for the
    // level's own.
    bool Saltando() const { return salto_ > 0; }

    // A value in a place the level does not take it: fine under an unknown key, an error anywhere else.
    bool Valor(const char* que) {
        if (Saltando()) return true;
        // These two places have no key of their own and must be tested before clave_. After a note
        // that ends with an unknown key, clave_ is still Otra and would let a bare number in the
        // note list pass.
        if (lugar_ == Lugar::Inicio) return Falla("a level is a JSON object");
        if (lugar_ == Lugar::Notas) return Falla("every note is an object");
        if (clave_ == Clave::Otra) return true;
        return Falla(fmt::format("\"{}\" cannot be {}", nombre_, que));
    }
    bool Falla(std::string mensaje) {
        error_ = std::move(mensaje);
        return false;
    }

    // Signed and unsigned integers both arrive here: `exacto` serves the range test for the int
    // fields, `comoDouble` the note fields. For "idnum", 2147483647 is stored and 2147483648 is
    // refused instead of wrapping.
    bool Entero(long double exacto, double comoDouble) {
        if (Saltando()) return true;
        if (lugar_ == Lugar::Nota && clave_ != Clave::Otra) return Numero(comoDouble);
        if (lugar_ == Lugar::Raiz) {
            int* destino = clave_ == Clave::Versformat   ? &nivel_.versformat
                           : clave_ == Clave::Idnum      ? &nivel_.idnum
                           : clave_ == Clave::CantRieles ? &nivel_.cantRielesBase
                                                         : nullptr;
            if (destino) {
                if (exacto < std::numeric_limits<int>::min() || exacto > std::numeric_limits<int>::max())
                    return Falla(fmt::format("\"{}\" is out of range", nombre_));
                *destino = static_cast<int>(exacto);
                return true;
            }
        }
        return Valor("a number");
    }

    // Both callers have checked that a note is open and that its key is known, so back() exists
    // and the default case can only be the duration.
    bool Numero(double v) {
        if (!std::isfinite(v)) return Falla(fmt::format("note \"{}\" is not a finite number", nombre_));
        Nota& nota = *nivel_.notasLevel.back();
        switch (clave_) {
            case Clave::Posicion:
                // Tested before the cast, because converting a double beyond the float range is
                // undefined: 1e39 is a finite double, but FLT_MAX is about 3.4e38.
                if (!(std::fabs(v) <= static_cast<double>(FLT_MAX)))
                    return Falla(fmt::format("note \"{}\" is out of range", nombre_));
                nota.posicionNormalizada = static_cast<float>(v);
                break;
            case Clave::Segundo: nota.segundo = v; break;
            default: nota.duracion = v; break;
        }
        return true;
    }

    LevelData& nivel_;
    Lugar lugar_ = Lugar::Inicio;
    Clave clave_ = Clave::Otra;
    std::string nombre_;
    int salto_ = 0;
    std::string error_;
    bool conNotas_ = false;  // the note list was there (an object without one is not a level)
};

}  // namespace

// --- Hooks.

void LevelData::SetBuscadorDeCancion(BuscadorDeCancion buscador) { Buscador() = std::move(buscador); }

std::shared_ptr<const SongData> LevelData::BuscarCancion(std::string_view id) {
    const auto& buscador = Buscador();
    // Without an installed lookup the answer is null, the same as for a song that was not found.
    return buscador ? buscador(id) : nullptr;
}

void LevelData::SetCantidadDeRielesPorDefecto(std::function<int()> fuente) { FuenteDeRieles() = std::move(fuente); }

int LevelData::CantidadDeRielesPorDefecto() {
    const auto& fuente = FuenteDeRieles();
    const int n = fuente ? fuente() : 4;
    // A source that answers zero or less counts as absent, so callers get at least one rail and
    // can use the result as a rail count directly.
    return n > 0 ? n : 4;
}

// --- Record.

void LevelData::Song(std::shared_ptr<const SongData> song) {
    song_ = std::move(song);
    // Reads song_ and not the parameter, which the move above has emptied.
    songId = song_ ? song_->name : std::string();
}

std::shared_ptr<LevelData> LevelData::CrearVacio(std::shared_ptr<const SongData> song) {
    auto nivel = std::make_shared<LevelData>();
    // The title has to be copied first, since the next line moves the song away.
    if (song) nivel->strName = song->strSongName;
    nivel->Song(std::move(song));
    return nivel;
}

std::shared_ptr<LevelData> LevelData::CrearFromJSON(std::string_view texto, std::shared_ptr<const SongData> song,
                                                    std::string* error) {
    auto nivel = std::make_shared<LevelData>();
    LectorDeNivel lector(*nivel);
    // A handler that returns false stops the parse, so a wrong type ends here just as broken
    // syntax does.
    if (!json::sax_parse(texto, &lector)) {
        if (error) *error = lector.Error().empty() ? std::string("not a level") : lector.Error();
        return nullptr;
    }
    if (!lector.ConNotas()) {
        if (error) *error = "it has no note list (\"notasLevel\")";
        return nullptr;
    }
    if (!song) song = BuscarCancion(nivel->songId);
    if (song) nivel->Song(std::move(song));
    return nivel;
}

std::shared_ptr<LevelData> LevelData::CrearOriginal(std::string_view texto, std::string* error) {
    return CrearFromJSON(texto, nullptr, error);
}

std::shared_ptr<LevelData> LevelData::CrearConData(int version, std::string id, std::string author, std::string name,
                                                   int cantRieles, bool creado, std::vector<NotaPtr> notas) {
    Log::Debug("CrearConData {}", Log::Escaped(id));
    auto nivel = std::make_shared<LevelData>();
    nivel->versformat = version;
    nivel->songId = std::move(id);
    nivel->strAuthor = std::move(author);
    nivel->strName = std::move(name);
    nivel->cantRielesBase = cantRieles;
    nivel->nivelCreado = creado;
    nivel->notasLevel = std::move(notas);
    // Assigned directly because Song() would replace songId with the asset name, or clear it when
    // no song is found.
    nivel->song_ = BuscarCancion(nivel->songId);
    return nivel;
}

std::string LevelData::ToJSON(bool indentado) const {
    std::string out;
    // A rough size per note saves repeated regrowth; it is no limit, and longer texts still grow
    // the string.
    out.reserve(256 + notasLevel.size() * (indentado ? 120 : 70));
    Escritor w{out, indentado};
    out += '{';
    ++w.nivel;
    w.Clave("versformat", true);
    out += std::to_string(versformat);
    w.Clave("idnum", false);
    out += std::to_string(idnum);
    w.Clave("songId", false);
    AgregarTexto(out, songId);
    w.Clave("strAuthor", false);
    AgregarTexto(out, strAuthor);
    w.Clave("strName", false);
    AgregarTexto(out, strName);
    w.Clave("strFileName", false);
    AgregarTexto(out, strFileName);
    w.Clave("cantRielesBase", false);
    out += std::to_string(cantRielesBase);
    w.Clave("nivelCreado", false);
    out += nivelCreado ? "true" : "false";
    w.Clave("notasLevel", false);
    out += '[';
    // An empty list is written as "[]", with no line break between the brackets.
    if (!notasLevel.empty()) {
        ++w.nivel;
        bool primera = true;
        for (const auto& nota : notasLevel) {
            if (!primera) out += ',';
            primera = false;
            w.Salto();
            out += '{';
            ++w.nivel;
            w.Clave("posicionNormalizada", true);
            AgregarFloat(out, nota->posicionNormalizada);
            w.Clave("segundo", false);
            AgregarDouble(out, nota->segundo);
            w.Clave("duracion", false);
            AgregarDouble(out, nota->duracion);
            --w.nivel;
            w.Salto();
            out += '}';
        }
        --w.nivel;
        w.Salto();
    }
    out += ']';
    --w.nivel;
    w.Salto();
    out += '}';
    return out;
}

void LevelData::Reset() {
    for (auto& nota : notasLevel) nota->Reset();
}

int LevelData::RielDePosicion(float p, int n) {
    // The nudge settles positions that lie on a border between rails. With n = 4, 0.25 becomes
    // 0.26 * 4 = 1.04, rail 1, and 0.75 becomes 0.74 * 4 = 2.96, rail 2. Exactly 0.5 is moved
    // down: 0.49 * 4 = 1.96, rail 1. Expects n to be at least 1.
    const float empujada = p < 0.5f ? p + 0.01f : p - 0.01f;
    const float v = empujada * static_cast<float>(n);
    // Comparisons are false for NaN, which lands on rail 0.
    if (v >= static_cast<float>(n)) return n - 1;
    if (!(v > 0.0f)) return 0;
    // NaN and values outside the fan have been dealt with above, because casting them to int could
    // be undefined.
    const int r = static_cast<int>(std::floor(v));
    return r < n ? r : n - 1;
}

void LevelData::RepartirNotasEnRielesYEliminarColisiones(int cantidadSeccionesRiel) {
    // The chosen count is stored in the level, so ToJSON writes it and a later call with 0 keeps
    // it.
    if (cantidadSeccionesRiel > 0)
        cantRielesBase = cantidadSeccionesRiel;
    else if (cantRielesBase <= 0)
        cantRielesBase = CantidadDeRielesPorDefecto();
    const int n = cantRielesBase;

    // Groups of note indices per rail, in the order their rails first occur.
    std::vector<std::vector<std::size_t>> grupos;
    std::unordered_map<int, std::size_t> grupoDeRiel;
    for (std::size_t i = 0; i < notasLevel.size(); ++i) {
        Nota& nota = *notasLevel[i];
        nota.posicion = RielDePosicion(nota.posicionNormalizada, n);
        // A new rail is entered with the current number of groups, which is the index emplace_back
        // then fills; a known rail keeps its entry.
        auto [it, nuevo] = grupoDeRiel.try_emplace(nota.posicion, grupos.size());
        if (nuevo) grupos.emplace_back();
        grupos[it->second].push_back(i);
    }

    // Merged notes are only marked for now: the groups hold indices into notasLevel, and erasing
    // at once would shift them.
    std::vector<char> eliminada(notasLevel.size(), 0);
    bool algunaEliminada = false;
    for (auto& grupo : grupos) {
        if (grupo.size() < 2) continue;
        // Orders the group's indices, not notasLevel itself. Notes with equal heads keep their
        // list order, so the first listed absorbs the others.
        const auto antes = [this](std::size_t a, std::size_t b) { return notasLevel[a]->segundo < notasLevel[b]->segundo; };
        // Levels keep their notes in time order, so the sort is usually already done.
        if (!std::is_sorted(grupo.begin(), grupo.end(), antes)) std::stable_sort(grupo.begin(), grupo.end(), antes);
        // Comparing with the last kept note is enough because heads ascend and that note grows as
        // it absorbs. Spans 0..2, 1..4 and 3.5..4.5 become 0..4 and then 0..4.5, although the
        // first and third did not touch at the start.
        Nota* actual = notasLevel[grupo.front()].get();
        for (std::size_t k = 1; k < grupo.size(); ++k) {
            Nota* otra = notasLevel[grupo[k]].get();
            // Two entries may share one note; the repeated entry is passed over and stays in the
            // list.
            if (otra == actual) continue;
            if (actual->FusionarCon(*otra, false)) {
                eliminada[grupo[k]] = 1;
                algunaEliminada = true;
            } else {
                actual = otra;
            }
        }
    }
    if (!algunaEliminada) return;
    // Closes the gaps in place and keeps the order. The write index does not pass the read index,
    // so no unread entry is overwritten; while both are equal, moving a shared_ptr onto itself
    // keeps its note.
    std::size_t escritura = 0;
    for (std::size_t i = 0; i < notasLevel.size(); ++i)
        if (!eliminada[i]) notasLevel[escritura++] = std::move(notasLevel[i]);
    notasLevel.resize(escritura);
}

}  // namespace rieles
