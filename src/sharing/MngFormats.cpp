/*
 * Turns a level into a link and back. LevelDataUri packs the level into bytes, encodes them as
 * Base64 and puts the text in the "base64" query parameter; UriLevelData undoes these steps in
 * reverse, and each step can refuse the input with a reason in *error. The writer
 * LevelDataToByteArrayV5 and the reader ByteArrayToLevelDataV5 must agree byte for byte, so a
 * change of layout has to be made in both. Clonar stands apart and copies a level in memory.
 */
#include "sharing/MngFormats.h"

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace rieles::MngFormats {
namespace {

// A text's length is stored in a single byte, which limits it to 255 UTF-16 units.
constexpr std::size_t kMaxUnidades = 255;
// One byte for the rail, then four each for the start second and the duration.
constexpr std::size_t kBytesPorNota = 9;
// Passing this size only logs an error; the bytes are still returned in full.
constexpr std::size_t kAvisoDeLargo = 5323;

std::string& DominioActual() {
    // The environment is read once, on first use; an unset or empty variable gives the default
    // domain.
    static std::string dominio = [] {
        const char* env = std::getenv("RIELES_LINK_DOMAIN");
        return std::string(env && *env ? env : kDominioPorDefecto);
    }();
    return dominio;
}

// UTF-16LE code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16LEAUtf8(const std::uint8_t* p, std::size_t unidades) {
    std::u16string u(unidades, u'\0');
    // Low byte first: F1 00 becomes 0x00F1, the letter ñ.
    for (std::size_t k = 0; k < unidades; ++k) u[k] = static_cast<char16_t>(p[2 * k] | (p[2 * k + 1] << 8));
    return Utf16ToUtf8(u);
}

// --- Numbers.

void AgregarFloat(std::vector<std::uint8_t>& lista, double v) {
    // Narrowing keeps IEEE semantics: beyond the float range it gives an infinity rather than undefined behaviour.
    const bool cabe = std::isnan(v) || std::fabs(v) <= static_cast<double>(FLT_MAX);
    // A time of 1e39 becomes infinity here, and ByteArrayANota refuses it when the level is read
    // back.
    const float f = cabe ? static_cast<float>(v) : (v > 0 ? HUGE_VALF : -HUGE_VALF);
    const auto bits = std::bit_cast<std::uint32_t>(f);
    // Least significant byte first whatever the machine's own order: 1.0 is 0x3F800000 and is
    // written 00 00 80 3F.
    for (int k = 0; k < 4; ++k) lista.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
}

float LeerFloat(const std::uint8_t* p) {
    // Each byte is widened to unsigned before the shift, since p[3] << 24 on a plain int could
    // reach the sign bit.
    const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return std::bit_cast<float>(bits);
}

int ValorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes %XX escapes: "%41" gives 4 * 16 + 1 = 65, the letter A. A malformed or cut-off escape
// such as "%zz" or a final "%4" is kept as written. A plus sign is not turned into a space,
// because it is a Base64 digit.
std::string DecodificarPorciento(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = ValorHex(s[i + 1]), lo = ValorHex(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Lets callers report and leave in one statement, `return Fallo(...), nullptr`; a null `error`
// discards the message.
void Fallo(std::string* error, std::string mensaje) {
    if (error) *error = std::move(mensaje);
}

// A character's position is its 6-bit value. Both the encoder and the decoder's table come from
// this string.
constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

const std::string& Dominio() { return DominioActual(); }
void SetDominio(std::string dominio) { DominioActual() = std::move(dominio); }

// Writes the length in UTF-16 units, not bytes, then each unit low byte first: "ñ" becomes 01 F1
// 00. Longer texts are cut to 255 units, or to 254 if the cut would split a surrogate pair.
void AgregarStringAByteList(std::vector<std::uint8_t>& lista, std::string_view texto) {
    std::u16string unidades = Utf8ToUtf16(texto);
    if (unidades.size() > kMaxUnidades) {
        std::size_t largo = kMaxUnidades;
        // Never keep the first half of a surrogate pair without its second half.
        if (unidades[largo - 1] >= 0xD800 && unidades[largo - 1] <= 0xDBFF) --largo;
        unidades.resize(largo);
    }
    lista.push_back(static_cast<std::uint8_t>(unidades.size()));
    for (char16_t u : unidades) {
        lista.push_back(static_cast<std::uint8_t>(u & 0xFF));
        lista.push_back(static_cast<std::uint8_t>(u >> 8));
    }
}

std::vector<std::uint8_t> LevelDataToByteArrayV5(LevelData& nivel) {
    std::vector<std::uint8_t> lista;
    // Shortens the caller's own level, not a copy, so the extra notes are gone from it afterwards.
    if (nivel.notasLevel.size() > LevelData::MAX_NOTAS_CUSTOM) nivel.notasLevel.resize(LevelData::MAX_NOTAS_CUSTOM);
    // Only an estimate, with 32 bytes for each text; longer texts make the vector grow.
    lista.reserve(1 + 3 * 32 + 3 + nivel.notasLevel.size() * kBytesPorNota);
    lista.push_back(static_cast<std::uint8_t>(nivel.versformat & 0xFF));
    AgregarStringAByteList(lista, nivel.songId);
    AgregarStringAByteList(lista, nivel.strAuthor);
    AgregarStringAByteList(lista, nivel.strName);
    lista.push_back(static_cast<std::uint8_t>(nivel.cantRielesBase & 0xFF));
    const auto cuenta = static_cast<std::uint16_t>(nivel.notasLevel.size());
    // Two bytes, low one first: 300 notes are written 2C 01.
    lista.push_back(static_cast<std::uint8_t>(cuenta & 0xFF));
    lista.push_back(static_cast<std::uint8_t>(cuenta >> 8));
    for (const auto& nota : nivel.notasLevel) {
        lista.push_back(static_cast<std::uint8_t>(nota->posicion & 0xFF));
        AgregarFloat(lista, nota->segundo);
        AgregarFloat(lista, nota->duracion);
    }
    if (lista.size() > kAvisoDeLargo)
        Log::Error("Byte Array de level data version 5 esta generando mas de 5323, en este caso {}", lista.size());
    return lista;
}

std::optional<Nota> ByteArrayANota(const std::vector<std::uint8_t>& bytes, int cantRieles, std::size_t inicio) {
    // The start is compared with the size first, because the unsigned subtraction would wrap
    // around if it lay beyond the end.
    if (inicio > bytes.size() || bytes.size() - inicio < kBytesPorNota || cantRieles <= 0) return std::nullopt;
    const std::uint8_t* p = bytes.data() + inicio;
    const float segundo = LeerFloat(p + 1);
    const float duracion = LeerFloat(p + 5);
    if (!std::isfinite(segundo) || !std::isfinite(duracion)) return std::nullopt;
    Nota nota;
    nota.posicion = p[0];
    // Places the note at the centre of its rail: rail 1 of 4 gives 1.5 / 4 = 0.375. That the rail
    // is below cantRieles is for the caller to check.
    nota.posicionNormalizada = (static_cast<float>(p[0]) + 0.5f) / static_cast<float>(cantRieles);
    nota.segundo = segundo;
    // A negative duration is read as 0 rather than refused.
    nota.duracion = duracion < 0.0f ? 0.0 : static_cast<double>(duracion);
    return nota;
}

std::shared_ptr<LevelData> ByteArrayToLevelDataV5(const std::vector<std::uint8_t>& bytes, std::string* error) {
    std::size_t cabezal = 0;
    // cabezal moves only over bytes already checked, so it stays within the size and the
    // subtraction cannot wrap. Ask here before each read.
    auto quedan = [&](std::size_t n) { return bytes.size() - cabezal >= n; };
    if (!quedan(1)) return Fallo(error, "the level bytes are empty"), nullptr;
    const int version = bytes[cabezal++];
    std::string textos[3];
    static constexpr const char* kNombres[3] = {"song id", "author", "name"};
    for (int k = 0; k < 3; ++k) {
        if (!quedan(1)) return Fallo(error, fmt::format("the level bytes end before the {}", kNombres[k])), nullptr;
        const std::size_t n = bytes[cabezal++];
        if (!quedan(2 * n)) return Fallo(error, fmt::format("the level bytes end inside the {}", kNombres[k])), nullptr;
        textos[k] = Utf16LEAUtf8(bytes.data() + cabezal, n);
        cabezal += 2 * n;
    }
    if (!quedan(3)) return Fallo(error, "the level bytes end before the note count"), nullptr;
    const int cantRieles = bytes[cabezal++];
    cabezal += 2;  // the note count is not trusted: notes are read up to the end
    if (cantRieles == 0) return Fallo(error, "the level has 0 rails"), nullptr;
    // What follows the header must be whole 9-byte notes, so the loop below can step by 9 without
    // a partial read.
    if ((bytes.size() - cabezal) % kBytesPorNota != 0)
        return Fallo(error, "the level bytes end inside a note"), nullptr;
    std::vector<NotaPtr> notas;
    notas.reserve((bytes.size() - cabezal) / kBytesPorNota);
    for (; cabezal < bytes.size(); cabezal += kBytesPorNota) {
        if (bytes[cabezal] >= cantRieles)
            return Fallo(error, fmt::format("note {} lies on rail {} of {}", notas.size(), bytes[cabezal], cantRieles)), nullptr;
        auto nota = ByteArrayANota(bytes, cantRieles, cabezal);
        // Length and rail count have been checked by now, so an empty result can only mean a time
        // that is infinite or not a number.
        if (!nota) return Fallo(error, fmt::format("note {} has a time that is not a finite number", notas.size())), nullptr;
        notas.push_back(std::make_shared<Nota>(*nota));
    }
    return LevelData::CrearConData(version, std::move(textos[0]), std::move(textos[1]), std::move(textos[2]), cantRieles,
                                   false, std::move(notas));
}

// Each three bytes become four characters: 4D 61 6E gives "TWFu". One or two bytes left over are
// padded with "=" to a full group, so a lone 05 gives "BQ==".
std::string Base64Encode(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlfabeto[(v >> 18) & 63];
        out += kAlfabeto[(v >> 12) & 63];
        out += kAlfabeto[(v >> 6) & 63];
        out += kAlfabeto[v & 63];
    }
    const std::size_t resto = bytes.size() - i;
    if (resto == 1) {
        const std::uint32_t v = bytes[i] << 16;
        out += kAlfabeto[(v >> 18) & 63];
        out += kAlfabeto[(v >> 12) & 63];
        out += "==";
    } else if (resto == 2) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += kAlfabeto[(v >> 18) & 63];
        out += kAlfabeto[(v >> 12) & 63];
        out += kAlfabeto[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Accepts only padded text whose length is a multiple of 4, with no spaces or line breaks. Empty
// text decodes to no bytes, which ByteArrayToLevelDataV5 then refuses.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view s) {
    if (s.size() % 4 != 0) return std::nullopt;
    // The inverse of kAlfabeto, built once; -1 marks characters outside it, "=" included.
    static const auto tabla = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        for (int k = 0; k < 64; ++k) t[static_cast<unsigned char>(kAlfabeto[k])] = k;
        return t;
    }();
    std::size_t relleno = 0;
    if (!s.empty() && s.back() == '=') ++relleno;
    if (s.size() >= 2 && s[s.size() - 2] == '=') ++relleno;
    std::vector<std::uint8_t> out;
    out.reserve(s.size() / 4 * 3);
    for (std::size_t i = 0; i < s.size(); i += 4) {
        const bool ultimo = i + 4 == s.size();
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = s[i + k];
            int d = tabla[static_cast<unsigned char>(c)];
            if (d < 0) {
                // Padding is accepted only in the closing places of the last group. In "AB=A"
                // relleno is 1, so the "=" in third place is refused.
                if (!(c == '=' && ultimo && k >= 4 - relleno)) return std::nullopt;
                d = 0;
            }
            v = (v << 6) | static_cast<std::uint32_t>(d);
        }
        // Each padding character drops one output byte: "BQ==" gives v = 0x050000, and just the 05
        // is kept.
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (!(ultimo && relleno >= 2)) out.push_back(static_cast<std::uint8_t>(v >> 8));
        if (!(ultimo && relleno >= 1)) out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

std::string LevelDataUri(LevelData& nivel) {
    const auto bytes = LevelDataToByteArrayV5(nivel);
    if (bytes.empty()) return {};
    // The Base64 text goes in without percent-encoding; the query reader leaves "+", "/" and "="
    // in a value as they are.
    std::string uri = "https://" + Dominio() + "/level?base64=" + Base64Encode(bytes);
    Log::Debug("Longitud de URI generado = {} ({})", uri.size(), uri);
    return uri;
}

// Matches (\?|\&)([^=&]+)[\=]?([^&]*) left to right over the query, the way a backtracking regular-expression
// engine does (greedy groups, first alternative first), without its recursion on long texts.
std::optional<std::map<std::string, std::string>> ExtraerParametrosDeQuery(std::string_view uri, std::string* error) {
    std::map<std::string, std::string> parametros;
    const std::size_t pregunta = uri.find('?');
    if (pregunta == std::string_view::npos) return parametros;
    std::string_view query = uri.substr(pregunta);
    // Drops the fragment, so nothing after "#" ends up in the last value.
    query = query.substr(0, query.find('#'));
    std::size_t i = 0;
    while (i < query.size()) {
        const char c = query[i];
        // A separator starts a parameter only if a name follows it: in "?&a=1" the "?" is passed
        // over and the "&" begins "a".
        if ((c != '?' && c != '&') || i + 1 >= query.size() || query[i + 1] == '=' || query[i + 1] == '&') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < query.size() && query[j] != '=' && query[j] != '&') ++j;
        const std::string_view nombre = query.substr(i + 1, j - i - 1);
        // Only the first "=" separates name from value. "?base64=BQ==&x" gives base64 = "BQ==",
        // padding intact, and x with an empty value.
        if (j < query.size() && query[j] == '=') ++j;
        std::size_t k = j;
        while (k < query.size() && query[k] != '&') ++k;
        const std::string_view valor = query.substr(j, k - j);
        // Names are decoded before they are compared, so "a" and "%61" count as a repeat, and a
        // repeat refuses the whole link.
        auto [it, nuevo] = parametros.emplace(DecodificarPorciento(nombre), DecodificarPorciento(valor));
        if (!nuevo) {
            Fallo(error, fmt::format("the link repeats the parameter \"{}\"", it->first));
            return std::nullopt;
        }
        // k is on the next "&" or at the end, so the scan resumes exactly where the following
        // parameter would start.
        i = k;
    }
    return parametros;
}

std::shared_ptr<LevelData> UriLevelData(std::string_view uri, std::string* error) {
    // Checked before any parsing, which bounds the work and memory that an overlong link can cost.
    if (uri.size() > kLargoMaximoDeEnlace)
        return Fallo(error, fmt::format("the link is longer than {} characters", kLargoMaximoDeEnlace)), nullptr;
    const auto parametros = ExtraerParametrosDeQuery(uri, error);
    if (!parametros) return nullptr;
    const auto it = parametros->find("base64");
    if (it == parametros->end()) return Fallo(error, "the link has no \"base64\" parameter"), nullptr;
    Log::Debug("<color=blue>{}</color>", Log::Escaped(it->second));
    const auto bytes = Base64Decode(it->second);
    if (!bytes) return Fallo(error, "the link's \"base64\" parameter is not valid Base64"), nullptr;
    return ByteArrayToLevelDataV5(*bytes, error);
}

// Makes an independent copy with its own Nota objects, so editing its notes leaves the source
// untouched. A note is rebuilt from its normalised position, second and duration; its rail number
// posicion is not copied across. The source's note pointers must not be null.
std::shared_ptr<LevelData> Clonar(const LevelData& nivel) {
    auto copia = std::make_shared<LevelData>();
    copia->versformat = nivel.versformat;
    copia->idnum = nivel.idnum;
    copia->songId = nivel.songId;
    copia->strAuthor = nivel.strAuthor;
    copia->strName = nivel.strName;
    copia->strFileName = nivel.strFileName;
    copia->cantRielesBase = nivel.cantRielesBase;
    copia->nivelCreado = nivel.nivelCreado;
    copia->datetime = nivel.datetime;
    copia->notasLevel.reserve(nivel.notasLevel.size());
    for (const auto& nota : nivel.notasLevel) {
        auto n = std::make_shared<Nota>(nota->posicionNormalizada, nota->segundo, nota->duracion);
        // Fields a serialised copy does not carry come out zero, not at their initial values.
        n->precisionToque = 0.0f;
        copia->notasLevel.push_back(std::move(n));
    }
    copia->Reset();
    return copia;
}

}  // namespace rieles::MngFormats
