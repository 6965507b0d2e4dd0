#include "level/LevelData.h"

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
    out += json(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Integral values keep a ".0" so every reader sees a number with a fraction.
void AgregarCorto(std::string& out, std::string_view s) {
    out += s;
    if (s.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// Shortest text that reads back to the same double.
void AgregarDouble(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[64];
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
    if (static_cast<float>(comoDouble) != f) {
        AgregarDouble(out, static_cast<double>(f));
        return;
    }
    AgregarCorto(out, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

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
        out += clave;
        out += indentado ? "\": " : "\":";
    }
};

// --- Reading.

struct ErrorDeNivel {
    std::string mensaje;
};

const json* Buscar(const json& obj, const char* clave) {
    auto it = obj.find(clave);
    return it == obj.end() ? nullptr : &*it;
}

void LeerEntero(const json& obj, const char* clave, int& destino) {
    const json* v = Buscar(obj, clave);
    if (!v) return;
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            throw ErrorDeNivel{fmt::format("\"{}\" is out of range", clave)};
        destino = static_cast<int>(u);
    } else if (v->is_number_integer()) {
        const auto i = v->get<std::int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
            throw ErrorDeNivel{fmt::format("\"{}\" is out of range", clave)};
        destino = static_cast<int>(i);
    } else {
        throw ErrorDeNivel{fmt::format("\"{}\" must be an integer", clave)};
    }
}

void LeerTexto(const json& obj, const char* clave, std::string& destino) {
    const json* v = Buscar(obj, clave);
    if (!v) return;
    if (!v->is_string()) throw ErrorDeNivel{fmt::format("\"{}\" must be a text", clave)};
    destino = v->get<std::string>();
}

void LeerBool(const json& obj, const char* clave, bool& destino) {
    const json* v = Buscar(obj, clave);
    if (!v) return;
    if (!v->is_boolean()) throw ErrorDeNivel{fmt::format("\"{}\" must be true or false", clave)};
    destino = v->get<bool>();
}

void LeerDouble(const json& obj, const char* clave, double& destino) {
    const json* v = Buscar(obj, clave);
    if (!v) return;
    if (!v->is_number()) throw ErrorDeNivel{fmt::format("note \"{}\" must be a number", clave)};
    const double d = v->get<double>();
    if (!std::isfinite(d)) throw ErrorDeNivel{fmt::format("note \"{}\" is not a finite number", clave)};
    destino = d;
}

void LeerFloat(const json& obj, const char* clave, float& destino) {
    double d = destino;
    LeerDouble(obj, clave, d);
    if (!(std::fabs(d) <= static_cast<double>(FLT_MAX)))
        throw ErrorDeNivel{fmt::format("note \"{}\" is out of range", clave)};
    destino = static_cast<float>(d);
}

}  // namespace

// --- Hooks.

void LevelData::SetBuscadorDeCancion(BuscadorDeCancion buscador) { Buscador() = std::move(buscador); }

std::shared_ptr<const SongData> LevelData::BuscarCancion(std::string_view id) {
    const auto& buscador = Buscador();
    return buscador ? buscador(id) : nullptr;
}

void LevelData::SetCantidadDeRielesPorDefecto(std::function<int()> fuente) { FuenteDeRieles() = std::move(fuente); }

int LevelData::CantidadDeRielesPorDefecto() {
    const auto& fuente = FuenteDeRieles();
    const int n = fuente ? fuente() : 4;
    return n > 0 ? n : 4;
}

// --- Record.

void LevelData::Song(std::shared_ptr<const SongData> song) {
    song_ = std::move(song);
    songId = song_ ? song_->name : std::string();
}

std::shared_ptr<LevelData> LevelData::CrearVacio(std::shared_ptr<const SongData> song) {
    auto nivel = std::make_shared<LevelData>();
    if (song) nivel->strName = song->strSongName;
    nivel->Song(std::move(song));
    return nivel;
}

std::shared_ptr<LevelData> LevelData::CrearFromJSON(std::string_view texto, std::shared_ptr<const SongData> song,
                                                    std::string* error) {
    auto nivel = std::make_shared<LevelData>();
    try {
        const json raiz = json::parse(texto);
        if (!raiz.is_object()) throw ErrorDeNivel{"a level is a JSON object"};
        LeerEntero(raiz, "versformat", nivel->versformat);
        LeerEntero(raiz, "idnum", nivel->idnum);
        LeerTexto(raiz, "songId", nivel->songId);
        LeerTexto(raiz, "strAuthor", nivel->strAuthor);
        LeerTexto(raiz, "strName", nivel->strName);
        LeerTexto(raiz, "strFileName", nivel->strFileName);
        LeerEntero(raiz, "cantRielesBase", nivel->cantRielesBase);
        LeerBool(raiz, "nivelCreado", nivel->nivelCreado);
        if (const json* notas = Buscar(raiz, "notasLevel")) {
            if (!notas->is_array()) throw ErrorDeNivel{"\"notasLevel\" must be an array"};
            nivel->notasLevel.reserve(notas->size());
            for (const json& n : *notas) {
                if (!n.is_object()) throw ErrorDeNivel{"every note is an object"};
                auto nota = std::make_shared<Nota>();
                LeerFloat(n, "posicionNormalizada", nota->posicionNormalizada);
                LeerDouble(n, "segundo", nota->segundo);
                LeerDouble(n, "duracion", nota->duracion);
                if (nota->duracion < 0.0) nota->duracion = 0.0;
                nivel->notasLevel.push_back(std::move(nota));
            }
        }
    } catch (const json::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    } catch (const ErrorDeNivel& e) {
        if (error) *error = e.mensaje;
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
    Log::Debug("CrearConData {}", id);
    auto nivel = std::make_shared<LevelData>();
    nivel->versformat = version;
    nivel->songId = std::move(id);
    nivel->strAuthor = std::move(author);
    nivel->strName = std::move(name);
    nivel->cantRielesBase = cantRieles;
    nivel->nivelCreado = creado;
    nivel->notasLevel = std::move(notas);
    nivel->song_ = BuscarCancion(nivel->songId);
    return nivel;
}

std::string LevelData::ToJSON(bool indentado) const {
    std::string out;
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
    const float empujada = p < 0.5f ? p + 0.01f : p - 0.01f;
    const float v = empujada * static_cast<float>(n);
    // Comparisons are false for NaN, which lands on rail 0.
    if (v >= static_cast<float>(n)) return n - 1;
    if (!(v > 0.0f)) return 0;
    const int r = static_cast<int>(std::floor(v));
    return r < n ? r : n - 1;
}

void LevelData::RepartirNotasEnRielesYEliminarColisiones(int cantidadSeccionesRiel) {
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
        auto [it, nuevo] = grupoDeRiel.try_emplace(nota.posicion, grupos.size());
        if (nuevo) grupos.emplace_back();
        grupos[it->second].push_back(i);
    }

    std::vector<char> eliminada(notasLevel.size(), 0);
    bool algunaEliminada = false;
    for (auto& grupo : grupos) {
        if (grupo.size() < 2) continue;
        std::stable_sort(grupo.begin(), grupo.end(),
                         [this](std::size_t a, std::size_t b) { return notasLevel[a]->segundo < notasLevel[b]->segundo; });
        Nota* actual = notasLevel[grupo.front()].get();
        for (std::size_t k = 1; k < grupo.size(); ++k) {
            Nota* otra = notasLevel[grupo[k]].get();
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
    std::size_t escritura = 0;
    for (std::size_t i = 0; i < notasLevel.size(); ++i)
        if (!eliminada[i]) notasLevel[escritura++] = std::move(notasLevel[i]);
    notasLevel.resize(escritura);
}

}  // namespace rieles
