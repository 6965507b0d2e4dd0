/*
 * Turns a replay into bytes and back. Escribir and Leer go through the same fields in the same
 * order with no tags between them, so a change to one needs the same change in the other. The file
 * starts with a mark, a format number and the program version, and ends with a checksum of all
 * that comes before it. Leer checks the mark, then the version, then the checksum, and only then
 * reads the body, testing ranges as it goes. The reading helper remembers its first failure and
 * gives zeros afterwards, so several fields can be read before one test of Ok.
 */
#include "gameplay/replay/Repeticion.h"

#include <fmt/format.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#ifndef RIELES_VERSION
// Leer compares this text for equality, so builds that both fall back to it accept each other's
// replays when the format also matches.
#define RIELES_VERSION "dev"
#endif

namespace rieles {

namespace {

// Eight characters without a closing zero, so sizeof is exactly what is written and compared.
constexpr char kMagia[8] = {'R', 'I', 'E', 'L', 'R', 'P', 'L', 'Y'};

uint64_t Fnv(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    // The unsigned type matters: a signed byte of 0xFF would widen to all ones and change the
    // whole hash, not just its low byte.
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

class Escritor {
public:
    std::string b;
    void U8(uint8_t v) { b.push_back(static_cast<char>(v)); }
    // Low byte first whatever the machine's own order: 0x0102 in two bytes is written as 02 01.
    void Fijo(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Seven bits to a byte, lowest first, with the high bit set while more follow: 300 becomes AC
    // 02, and values under 128 take one byte.
    void Var(uint64_t v) {
        while (v >= 0x80) {
            U8(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        U8(static_cast<uint8_t>(v));
    }
    // Folds the sign into the lowest bit so that small negatives stay short: 0, -1, 1, -2 become
    // 0, 1, 2, 3.
    void Zig(int64_t v) { Var((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
    void F64(double v) { Fijo(std::bit_cast<uint64_t>(v), 8); }
    void F32(float v) { Fijo(std::bit_cast<uint32_t>(v), 4); }
    void Texto(std::string_view s) {
        Var(s.size());
        b.append(s);
    }
};

class Lector {
public:
    Lector(std::string_view b, std::string* why) : b_(b), why_(why) {}
    bool Ok() const { return ok_; }
    // Keeps only the first reason, since later failures merely follow from it.
    bool Fallar(const std::string& m) {
        if (ok_ && why_) *why_ = m;
        ok_ = false;
        return false;
    }
    std::size_t Resto() const { return b_.size() - p_; }
    // After a failure it gives 0 and does not advance, which is what lets the other reads run on
    // harmlessly until the caller tests Ok.
    uint8_t U8() {
        if (!ok_) return 0;
        if (p_ >= b_.size()) {
            Fallar(fmt::format("the replay ends too soon (at byte {})", p_));
            return 0;
        }
        return static_cast<uint8_t>(b_[p_++]);
    }
    uint64_t Fijo(int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(U8()) << (8 * i);
        return v;
    }
    uint64_t Var(uint64_t maximo, const char* que) {
        uint64_t v = 0;
        // Shifts run from 0 to 63 in sevens, so a number may take ten bytes at most; if the tenth
        // still announces another, the read fails.
        for (int s = 0; s < 64 && ok_; s += 7) {
            const uint8_t c = U8();
            v |= static_cast<uint64_t>(c & 0x7f) << s;
            if (!(c & 0x80)) {
                if (v > maximo) Fallar(fmt::format("the replay's {} ({}) is over {}", que, v, maximo));
                return ok_ ? v : 0;
            }
        }
        Fallar(fmt::format("the replay's {} is not a number", que));
        return 0;
    }
    int64_t Zig(int64_t limite, const char* que) {
        // The accepted range is -limite - 1 to limite. With a limit of 10 the largest code is 21,
        // which decodes to -11; with INT32_MAX the range is exactly that of a 32-bit integer.
        const uint64_t u = Var(static_cast<uint64_t>(limite) * 2 + 1, que);
        return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
    }
    double F64(const char* que) {
        const double v = std::bit_cast<double>(Fijo(8));
        // Infinities and NaN stop here, so the range tests in Leer deal with ordinary numbers
        // only.
        if (ok_ && !std::isfinite(v)) Fallar(fmt::format("the replay's {} is not a finite number", que));
        return v;
    }
    float F32(const char* que) {
        const float v = std::bit_cast<float>(static_cast<uint32_t>(Fijo(4)));
        if (ok_ && !std::isfinite(v)) Fallar(fmt::format("the replay's {} is not a finite number", que));
        return v;
    }
    std::string Texto(const char* que) {
        const auto n = Var(Repeticion::kTextoMaximo, que);
        if (!ok_) return {};
        // Tested before the copy because substr would quietly return a shorter text instead of
        // failing.
        if (n > Resto()) {
            Fallar(fmt::format("the replay ends inside its {}", que));
            return {};
        }
        std::string s(b_.substr(p_, n));
        p_ += n;
        return s;
    }

private:
    std::string_view b_;
    std::string* why_;
    std::size_t p_ = 0;
    bool ok_ = true;
};

}  // namespace

const char* Repeticion::VersionDelPrograma() { return RIELES_VERSION; }

std::string Repeticion::Escribir() const {
    Escritor w;
    w.b.append(kMagia, sizeof kMagia);
    w.Fijo(kFormato, 2);
    w.Texto(version);
    w.Zig(campania);
    w.Texto(archivo);
    w.Texto(cancion);
    w.Var(static_cast<uint64_t>(rieles));
    w.Fijo(huellaDelNivel, 8);
    for (double v : {anticipo, retraso, ritmo, desfaseAudioMs, desfaseVisualMs}) w.F64(v);
    w.F64(pasoFijo);
    w.Var(cuadros);
    if (pasoFijo <= 0.0) {
        // Runs of equal steps.
        std::size_t i = 0;
        // Steps are grouped as a count and a value: 60 frames of one step followed by 30 of
        // another make two pairs. Equality is by bits, so each step comes back exactly.
        std::vector<std::pair<uint32_t, float>> tramos;
        while (i < pasos.size()) {
            std::size_t j = i;
            while (j < pasos.size() && std::bit_cast<uint32_t>(pasos[j]) == std::bit_cast<uint32_t>(pasos[i])) ++j;
            tramos.emplace_back(static_cast<uint32_t>(j - i), pasos[i]);
            i = j;
        }
        w.Var(tramos.size());
        for (const auto& [n, paso] : tramos) {
            w.Var(n);
            w.F32(paso);
        }
    }
    // Signed coding, because -1 stands for a run that kept no entrance frame.
    w.Zig(cuadroDeEntrada);
    w.U8(relojes.empty() ? 0 : 1);
    for (const PasoReal& p : relojes) {
        w.F64(p.real);
        w.F64(p.reloj);
    }
    w.Var(eventos.size());
    uint32_t cuadro = 0;
    for (const Evento& e : eventos) {
        // Stores the distance from the previous event's frame: frames 3, 3, 10 become 3, 0, 7. The
        // subtraction is unsigned, so events must already be in frame order, as the recorder
        // appends them.
        w.Var(e.cuadro - cuadro);
        cuadro = e.cuadro;
        // Kind and rail share a byte: rail + 1 (0 .. 7) in the high bits.
        w.U8(static_cast<uint8_t>(static_cast<uint8_t>(e.tipo) | static_cast<uint8_t>((e.riel + 1) << 4)));
        w.Zig(e.dedo);
        w.F64(e.tiempo);
    }
    w.Var(cuadrosExplicitos.size());
    cuadro = 0;
    for (uint32_t c : cuadrosExplicitos) {
        w.Var(c - cuadro);
        cuadro = c;
    }
    const Desenlace& d = desenlace;
    w.F32(d.puntos);
    w.Zig(d.maxCombo);
    w.F32(d.vida);
    w.U8(static_cast<uint8_t>((d.gano ? 1 : 0) | (d.perdio ? 2 : 0)));
    w.Fijo(d.huellaDeJuicios, 8);
    w.Var(d.notasPorPrecision.size());
    for (int32_t n : d.notasPorPrecision) w.Var(static_cast<uint64_t>(n));
    // Has to stay the last write: the hash is taken over the buffer as it is before these eight
    // bytes are added.
    w.Fijo(Fnv(w.b), 8);
    return w.b;
}

std::optional<Repeticion> Repeticion::Leer(std::string_view bytes, std::string* why) {
    auto fallo = [why](const std::string& m) {
        if (why) *why = m;
        return std::nullopt;
    };
    if (bytes.size() > kBytesMaximos) return fallo(fmt::format("the replay is larger than {} MB", kBytesMaximos >> 20));
    if (bytes.size() < sizeof kMagia + 2 || std::memcmp(bytes.data(), kMagia, sizeof kMagia) != 0)
        return fallo("this is not a Rieles replay");
    // This first reader looks only at the format and version, so a replay of another version is
    // refused for that reason and not for whatever its different layout would break later.
    Lector r(bytes.substr(sizeof kMagia), why);
    const auto formato = static_cast<uint16_t>(r.Fijo(2));
    Repeticion x;
    x.version = r.Texto("program version");
    if (!r.Ok()) return std::nullopt;
    if (formato != kFormato || x.version != VersionDelPrograma())
        return fallo(fmt::format("this replay was made by Rieles {} (replay format {}); this is Rieles {}, which "
                                 "plays only its own replays",
                                 x.version.empty() ? "?" : x.version, formato, VersionDelPrograma()));
    // Makes sure the checksum does not overlap the fixed start. At 18 bytes or more the body has
    // at least 10, which keeps the substr past the mark and format within range.
    if (bytes.size() < sizeof kMagia + 2 + 8) return fallo("the replay ends too soon");
    const std::string_view cuerpo = bytes.substr(0, bytes.size() - 8);
    Lector cola(bytes.substr(bytes.size() - 8), why);
    if (cola.Fijo(8) != Fnv(cuerpo)) return fallo("the replay is damaged (its checksum does not match)");
    Lector c(cuerpo.substr(sizeof kMagia + 2), why);
    // Read again only to step over it; the text was kept from the first pass.
    c.Texto("program version");
    x.campania = static_cast<int32_t>(c.Zig(1 << 20, "campaign level"));
    x.archivo = c.Texto("level file");
    x.cancion = c.Texto("song");
    x.rieles = static_cast<int32_t>(c.Var(6, "rail count"));
    x.huellaDelNivel = c.Fijo(8);
    x.anticipo = c.F64("early window");
    x.retraso = c.F64("late window");
    x.ritmo = c.F64("rate");
    x.desfaseAudioMs = c.F64("audio offset");
    x.desfaseVisualMs = c.F64("visual offset");
    x.pasoFijo = c.F64("frame step");
    x.cuadros = static_cast<uint32_t>(c.Var(kCuadrosMaximos, "frame count"));
    // Failed reads give 0, and the tests below would then replace the true reason with a
    // misleading one, such as a rate outside its range.
    if (!c.Ok()) return std::nullopt;
    if (x.campania < -1) return fallo("the replay's campaign level is negative");
    // A campaign level of -1 means none was chosen, so the level file has to be named.
    if (x.campania < 0 && x.archivo.empty()) return fallo("the replay names no level");
    if (x.rieles == 1) return fallo("the replay's rail count is 1");
    for (double v : {x.anticipo, x.retraso})
        if (v <= 0.0 || v > 2.0) return fallo("the replay's hit windows are outside 0 .. 2 s");
    // The small margin accepts a rate that is a rounding error away from either end.
    if (x.ritmo < 0.5 - 1e-9 || x.ritmo > 1.5 + 1e-9) return fallo("the replay's rate is outside 0.5 .. 1.5");
    for (double v : {x.desfaseAudioMs, x.desfaseVisualMs})
        if (std::abs(v) > 500.0) return fallo("the replay's offsets are outside ±500 ms");
    if (x.pasoFijo < 0.0 || x.pasoFijo > 1.0) return fallo("the replay's frame step is outside 0 .. 1 s");
    if (x.pasoFijo == 0.0) {
        const auto tramos = c.Var(x.cuadros, "step runs");
        uint64_t total = 0;
        for (uint64_t i = 0; i < tramos && c.Ok(); ++i) {
            const auto n = c.Var(x.cuadros, "step run");
            const float paso = c.F32("frame step");
            total += n;
            if (!c.Ok()) break;
            // Tested before the insert, so the list of steps never grows past the frame count,
            // whatever the runs claim.
            if (total > x.cuadros) return fallo("the replay has more frame steps than frames");
            if (!(paso > 0.0f) || paso > 1.0f) return fallo("the replay's frame step is outside 0 .. 1 s");
            x.pasos.insert(x.pasos.end(), n, paso);
        }
        if (c.Ok() && total != x.cuadros) return fallo("the replay has fewer frame steps than frames");
    }
    x.cuadroDeEntrada = c.Zig(kCuadrosMaximos, "frame of the entrance");
    // The entrance may lie at the frame count itself: the recorder stores the index of the next
    // frame, and the run may have ended before that frame came.
    if (c.Ok() && (x.cuadroDeEntrada < -1 || x.cuadroDeEntrada > x.cuadros))
        return fallo("the replay's entrance frame lies outside its frames");
    const uint8_t conRelojes = c.U8();
    if (conRelojes > 1) return fallo("the replay's clock flag is damaged");
    if (conRelojes) {
        // Each frame takes two 8-byte numbers here, so the count is held against the bytes left
        // before memory is reserved for it.
        if (c.Ok() && x.cuadros > c.Resto() / 16) return fallo("the replay's frame count is larger than its content");
        x.relojes.reserve(x.cuadros);
        for (uint32_t i = 0; i < x.cuadros && c.Ok(); ++i) {
            PasoReal p;
            p.real = c.F64("frame time");
            p.reloj = c.F64("clock");
            x.relojes.push_back(p);
        }
    }
    const auto eventos = c.Var(kEventosMaximos, "event count");
    // The shortest event is 11 bytes: one for the frame distance, one for kind and rail, one for
    // the finger and eight for the time.
    if (c.Ok() && eventos > c.Resto() / 11) return fallo("the replay's event count is larger than its content");
    x.eventos.reserve(static_cast<std::size_t>(eventos));
    uint64_t cuadro = 0;
    for (uint64_t i = 0; i < eventos && c.Ok(); ++i) {
        Evento e;
        // Summed in 64 bits and compared with the frame count before it is narrowed, so a large
        // distance cannot wrap round to a valid frame.
        cuadro += c.Var(kCuadrosMaximos, "frame of an event");
        const uint8_t tr = c.U8();
        e.dedo = static_cast<int32_t>(c.Zig(INT32_MAX, "finger"));
        e.tiempo = c.F64("event time");
        if (!c.Ok()) break;
        if (cuadro >= x.cuadros) return fallo(fmt::format("event {} lies after the replay's last frame", i + 1));
        // The byte 0x42 is kind 2 on rail 3: the low half is the kind, the high half the rail plus
        // one. A high half of 0 gives rail -1, meaning none.
        if ((tr & 0x0f) >= kTipos) return fallo(fmt::format("event {} is of an unknown kind", i + 1));
        if ((tr >> 4) > 7) return fallo(fmt::format("event {} is on an unknown rail", i + 1));
        e.cuadro = static_cast<uint32_t>(cuadro);
        e.tipo = static_cast<Tipo>(tr & 0x0f);
        e.riel = static_cast<int8_t>((tr >> 4) - 1);
        x.eventos.push_back(e);
    }
    const auto explicitos = c.Var(x.cuadros, "count of listed frames");
    cuadro = 0;
    for (uint64_t i = 0; i < explicitos && c.Ok(); ++i) {
        cuadro += c.Var(kCuadrosMaximos, "listed frame");
        if (c.Ok() && cuadro >= x.cuadros) return fallo("a listed frame lies after the replay's last frame");
        x.cuadrosExplicitos.push_back(static_cast<uint32_t>(cuadro));
    }
    Desenlace& d = x.desenlace;
    d.puntos = c.F32("score");
    d.maxCombo = static_cast<int32_t>(c.Zig(1 << 30, "highest combo"));
    d.vida = c.F32("life");
    const uint8_t fin = c.U8();
    d.gano = fin & 1;
    d.perdio = fin & 2;
    d.huellaDeJuicios = c.Fijo(8);
    const auto niveles = c.Var(32, "precision level count");
    for (uint64_t i = 0; i < niveles && c.Ok(); ++i)
        d.notasPorPrecision.push_back(static_cast<int32_t>(c.Var(1 << 30, "note count")));
    // Comes before the last two tests for the same reason as above: after a failed read, leftover
    // bytes would be reported instead of the real cause.
    if (!c.Ok()) return std::nullopt;
    if (fin > 3) return fallo("the replay's outcome is damaged");
    if (c.Resto() != 0) return fallo("the replay has bytes after its end");
    return x;
}

}  // namespace rieles
