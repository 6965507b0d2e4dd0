/*
 * Turns keyboard keys and controller buttons into touches, so a key press reaches gameplay as a
 * finger on that rail's on-screen button. Bindings start from a default layout per rail count with
 * saved entries laid over it; Teclas and Botones cache the result for the last count asked, and a
 * changed binding drops the cache it affects. Key events find their rail there and share
 * presionadas_, the list of held keys: TeclaAbajo adds to it, TeclaArriba removes, and Cuadro
 * sends the holds in between.
 */
#include "gameplay/TecladoRieles.h"

#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "gameplay/MngGameplay.h"
#include "gameplay/MngInputBasico.h"
#include "services/LanguageManager.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>

namespace rieles {

std::vector<KeyCode> TecladoRieles::TeclasPorDefecto(int rieles) {
    using K = KeyCode;
    switch (rieles) {
        case 2: return {K::F, K::J};
        case 3: return {K::F, K::Space, K::J};
        case 4: return {K::D, K::F, K::J, K::K};
        case 5: return {K::D, K::F, K::Space, K::J, K::K};
        case 6: return {K::S, K::D, K::F, K::J, K::K, K::L};
        // A count outside 2 to 6 has no layout; AsignarTecla takes this empty list to mean there
        // is no such rail.
        default: return {};
    }
}

namespace {

std::vector<std::vector<KeyCode>> ConstruirBotonesDeMando(int rieles) {
    using K = KeyCode;
    const K izq = K::GamepadDpadLeft, arr = K::GamepadDpadUp, der = K::GamepadDpadRight;
    std::vector<std::vector<KeyCode>> b;
    switch (rieles) {
        case 2: b = {{izq}, {K::GamepadB}}; break;
        case 3: b = {{izq}, {K::GamepadA, K::GamepadDpadDown}, {K::GamepadB}}; break;
        case 4: b = {{izq}, {der}, {K::GamepadX}, {K::GamepadB}}; break;
        case 5: b = {{izq}, {der}, {K::GamepadA, K::GamepadDpadDown}, {K::GamepadX}, {K::GamepadB}}; break;
        case 6: b = {{izq}, {arr}, {der}, {K::GamepadX}, {K::GamepadY}, {K::GamepadB}}; break;
        default: return {};
    }
    // Shoulders and triggers join the outermost rails after the main button, so with two rails the
    // first holds PadLeft, PadLB, PadLT in that order. Counts without a layout have returned by
    // now, since front and back need a non-empty list.
    for (K k : {K::GamepadLeftShoulder, K::GamepadLeftTrigger}) b.front().push_back(k);
    for (K k : {K::GamepadRightShoulder, K::GamepadRightTrigger}) b.back().push_back(k);
    return b;
}

}  // namespace

const std::vector<std::vector<KeyCode>>& TecladoRieles::BotonesDeMando(int rieles) {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The clamp keeps any count inside the seven entries, of which 0 and 1 are empty.
    static const auto tabla = [] {
        std::array<std::vector<std::vector<KeyCode>>, 7> t;
        for (int r = 0; r < 7; ++r) t[static_cast<std::size_t>(r)] = ConstruirBotonesDeMando(r);
        return t;
    }();
    return tabla[static_cast<std::size_t>(std::clamp(rieles, 0, 6))];
}

// These names are what gets saved, so renaming one makes bindings already saved with it
// unreadable. A name must be unique and hold no comma or plus sign, which separate the saved
// entries. The letter and digit sums need consecutive key codes.
std::string TecladoRieles::NombreDeTecla(KeyCode k) {
    const auto v = static_cast<int>(k);
    if (k >= KeyCode::A && k <= KeyCode::Z) return std::string(1, static_cast<char>('A' + (v - static_cast<int>(KeyCode::A))));
    if (k >= KeyCode::Alpha0 && k <= KeyCode::Alpha9)
        return std::string(1, static_cast<char>('0' + (v - static_cast<int>(KeyCode::Alpha0))));
    switch (k) {
        case KeyCode::Space: return "Space";
        case KeyCode::LeftArrow: return "Left";
        case KeyCode::RightArrow: return "Right";
        case KeyCode::UpArrow: return "Up";
        case KeyCode::DownArrow: return "Down";
        case KeyCode::LeftShift: return "LeftShift";
        case KeyCode::RightShift: return "RightShift";
        case KeyCode::GamepadA: return "PadA";
        case KeyCode::GamepadB: return "PadB";
        case KeyCode::GamepadX: return "PadX";
        case KeyCode::GamepadY: return "PadY";
        case KeyCode::GamepadLeftShoulder: return "PadLB";
        case KeyCode::GamepadRightShoulder: return "PadRB";
        case KeyCode::GamepadLeftTrigger: return "PadLT";
        case KeyCode::GamepadRightTrigger: return "PadRT";
        case KeyCode::GamepadDpadUp: return "PadUp";
        case KeyCode::GamepadDpadDown: return "PadDown";
        case KeyCode::GamepadDpadLeft: return "PadLeft";
        case KeyCode::GamepadDpadRight: return "PadRight";
        default: return "";
    }
}

KeyCode TecladoRieles::TeclaDeNombre(std::string_view nombre) {
    for (int v = 1; v < static_cast<int>(KeyCode::Count); ++v) {
        const auto k = static_cast<KeyCode>(v);
        const std::string n = NombreDeTecla(k);
        // Unnamed keys are passed over, so a blank piece of saved text gives None instead of
        // matching the first of them.
        if (!n.empty() && n == nombre) return k;
    }
    return KeyCode::None;
}

bool TecladoRieles::Reservada(KeyCode k) {
    switch (k) {
        case KeyCode::Escape:
        case KeyCode::P:
        case KeyCode::F11:
        case KeyCode::F12:
        case KeyCode::GamepadStart:
        case KeyCode::GamepadBack: return true;
        default: return false;
    }
}

namespace {

std::vector<std::string_view> Partes(std::string_view texto, char sep) {
    std::vector<std::string_view> v;
    while (true) {
        const auto p = texto.find(sep);
        // Blank pieces are kept, so "F,,J" gives three and later entries stay lined up with their
        // rails. The pieces are views into the given text, which must outlive them.
        v.push_back(texto.substr(0, p));
        if (p == std::string_view::npos) return v;
        texto.remove_prefix(p + 1);
    }
}

// A key a rail may have: named, not reserved, of the right kind (a keyboard key or a controller button).
bool Asignable(KeyCode k, bool boton) {
    return k != KeyCode::None && !TecladoRieles::NombreDeTecla(k).empty() && !TecladoRieles::Reservada(k) &&
           TecladoRieles::EsBotonDeMando(k) == boton;
}

bool Valida(const std::vector<KeyCode>& teclas, int rieles) {
    if (rieles < 1 || static_cast<int>(teclas.size()) != rieles) return false;
    for (size_t i = 0; i < teclas.size(); ++i) {
        if (!Asignable(teclas[i], false)) return false;
        if (std::find(teclas.begin() + static_cast<long>(i) + 1, teclas.end(), teclas[i]) != teclas.end()) return false;
    }
    return true;
}

// Per rail: the stored entry when it is good and no earlier rail has any of it, else the default; the
// defaults whole when a rail's default is taken by another rail's stored entry.
template <class T, class Parse, class Tiene>
std::vector<T> PorRiel(std::string_view guardado, const std::vector<T>& defecto, Parse parse, Tiene tiene) {
    const auto partes = Partes(guardado, ',');
    std::vector<T> r;
    for (std::size_t i = 0; i < defecto.size(); ++i) {
        std::optional<T> v = i < partes.size() ? parse(partes[i]) : std::nullopt;
        // With two rails, a saved "K,K" gives K to the first; the second is refused and takes its
        // default J. Defaults already placed in r count as taken too.
        if (v && std::any_of(r.begin(), r.end(), [&](const T& otro) { return tiene(otro, *v); })) v.reset();
        r.push_back(v ? *v : defecto[i]);
    }
    // A default placed late can clash with an earlier saved key: "J" alone gives J to rail 0, then
    // rail 1 falls back to J as well, so the whole layout returns to F, J.
    for (std::size_t i = 0; i < r.size(); ++i)
        for (std::size_t j = 0; j < r.size(); ++j)
            if (i != j && tiene(r[i], r[j])) return defecto;
    return r;
}

}  // namespace

void TecladoRieles::UsarAjustesDelJuego() {
    // Marks both caches as stale; otherwise bindings read before these hooks were set would still
    // be served.
    rielesLeidos_ = rielesDeBotones_ = -1;
    leerAjuste = [](const std::string& clave) -> std::optional<std::string> {
        if (!Settings::HasKey(clave)) return std::nullopt;
        return Settings::GetString(clave);
    };
    guardarAjuste = [](const std::string& clave, const std::string& valor) { Settings::SetString(clave, valor); };
}

// The result is cached for one rail count, and a call for another count rewrites the same vector,
// so a caller that edits the keys or keeps them must copy. A setting changed by other code goes
// unnoticed while the cache holds.
const std::vector<KeyCode>& TecladoRieles::Teclas(int rieles) const {
    if (rieles == rielesLeidos_) return teclasLeidas_;
    rielesLeidos_ = rieles;
    teclasLeidas_ = TeclasPorDefecto(rieles);
    if (!leerAjuste) return teclasLeidas_;
    if (auto valor = leerAjuste(ClaveDeAjuste(rieles))) {
        teclasLeidas_ = PorRiel<KeyCode>(
            *valor, teclasLeidas_,
            [](std::string_view n) -> std::optional<KeyCode> {
                const KeyCode k = TeclaDeNombre(n);
                return Asignable(k, false) ? std::optional<KeyCode>(k) : std::nullopt;
            },
            [](KeyCode a, KeyCode b) { return a == b; });
    }
    return teclasLeidas_;
}

const std::vector<std::vector<KeyCode>>& TecladoRieles::Botones(int rieles) const {
    if (rieles == rielesDeBotones_) return botonesLeidos_;
    rielesDeBotones_ = rieles;
    botonesLeidos_ = BotonesDeMando(rieles);
    if (!leerAjuste) return botonesLeidos_;
    if (auto valor = leerAjuste(ClaveDeBotones(rieles))) {
        using Lista = std::vector<KeyCode>;
        botonesLeidos_ = PorRiel<Lista>(
            *valor, botonesLeidos_,
            [](std::string_view parte) -> std::optional<Lista> {
                Lista l;
                for (std::string_view n : Partes(parte, '+')) {
                    const KeyCode k = TeclaDeNombre(n);
                    // One bad or repeated button voids the rail's whole entry, not just that
                    // button.
                    if (!Asignable(k, true) || std::find(l.begin(), l.end(), k) != l.end()) return std::nullopt;
                    l.push_back(k);
                }
                return l;
            },
            [](const Lista& a, const Lista& b) {
                // Two rails clash as soon as they share a single button.
                return std::any_of(a.begin(), a.end(), [&](KeyCode k) { return std::find(b.begin(), b.end(), k) != b.end(); });
            });
    }
    return botonesLeidos_;
}

bool TecladoRieles::AsignarTeclas(int rieles, const std::vector<KeyCode>& teclas) {
    // The whole set is checked before anything is written, so a refused set leaves both the saved
    // one and the cache as they were.
    if (!Valida(teclas, rieles)) return false;
    std::string valor;
    for (KeyCode k : teclas) {
        if (!valor.empty()) valor += ',';
        valor += NombreDeTecla(k);
    }
    if (guardarAjuste) guardarAjuste(ClaveDeAjuste(rieles), valor);
    rielesLeidos_ = -1;
    return true;
}

bool TecladoRieles::AsignarTecla(int rieles, int riel, KeyCode tecla, std::string* why) {
    auto no = [why](std::string m) {
        if (why) *why = std::move(m);
        return false;
    };
    // The player reads these in the rebinding pop-up: in the game's language when the table has them.
    const auto T = [](std::string_view clave, std::string_view ingles, std::initializer_list<std::string_view> v = {}) {
        return LanguageManager::TradCon(clave, ingles, v);
    };
    if (riel < 0 || riel >= rieles || TeclasPorDefecto(rieles).empty()) return no(T("keys_err_no_rail", "there is no such rail"));
    // Escape is reserved too, so this test must come before the general one for its own message to
    // show.
    if (tecla == KeyCode::Escape) return no(T("keys_err_esc", "Esc is kept for pausing and going back"));
    if (Reservada(tecla)) return no(T("keys_err_reserved", "that key is kept for the game itself"));
    const bool boton = EsBotonDeMando(tecla);
    if (NombreDeTecla(tecla).empty()) return no(T("keys_err_unnamed", "that key cannot be bound"));
    const int otro = RielDeTecla(rieles, tecla);
    if (otro >= 0 && otro != riel)
        return no(T("keys_err_taken", "{} is already rail {}'s", {NombreDeTecla(tecla), std::to_string(otro + 1)}));
    if (!boton) {
        // A copy, because Teclas hands out its cache and the change must pass AsignarTeclas first.
        auto teclas = Teclas(rieles);
        teclas[static_cast<std::size_t>(riel)] = tecla;
        return AsignarTeclas(rieles, teclas) || no(T("keys_err_unnamed", "that key cannot be bound"));
    }
    auto botones = Botones(rieles);
    // The new button replaces the rail's full list: with the two-rail defaults, binding PadLB to
    // rail 0 saves "PadLB,PadB+PadRB+PadRT", and PadLeft and PadLT no longer play that rail.
    botones[static_cast<std::size_t>(riel)] = {tecla};
    std::string valor;
    for (const auto& lista : botones) {
        if (!valor.empty()) valor += ',';
        for (std::size_t i = 0; i < lista.size(); ++i) valor += (i ? "+" : "") + NombreDeTecla(lista[i]);
    }
    if (guardarAjuste) guardarAjuste(ClaveDeBotones(rieles), valor);
    rielesDeBotones_ = -1;
    return true;
}

void TecladoRieles::Restablecer(int rieles) {
    if (guardarAjuste) {
        guardarAjuste(ClaveDeAjuste(rieles), "");
        guardarAjuste(ClaveDeBotones(rieles), "");
    }
    // Without this the old bindings would stay in use until another rail count was asked for.
    rielesLeidos_ = rielesDeBotones_ = -1;
}

// Through cual it tells which binding matched: 0 for the keyboard key, 1 and up for the place in
// the rail's button list; it is left alone when nothing matches. TeclaDeRiel takes the same
// numbers back: with the two-rail defaults, PadLB gives rail 0 and cual 2, and TeclaDeRiel(2, 0,
// 2) returns the left shoulder button.
int TecladoRieles::RielDeTecla(int rieles, KeyCode tecla, int* cual) const {
    const auto& teclas = Teclas(rieles);
    if (const auto it = std::find(teclas.begin(), teclas.end(), tecla); it != teclas.end()) {
        if (cual) *cual = 0;
        return static_cast<int>(it - teclas.begin());
    }
    const auto& botones = Botones(rieles);
    for (std::size_t r = 0; r < botones.size(); ++r)
        if (const auto b = std::find(botones[r].begin(), botones[r].end(), tecla); b != botones[r].end()) {
            if (cual) *cual = static_cast<int>(b - botones[r].begin()) + 1;
            return static_cast<int>(r);
        }
    return -1;
}

KeyCode TecladoRieles::TeclaDeRiel(int rieles, int riel, int cual) const {
    if (riel < 0 || cual < 0) return KeyCode::None;
    const auto r = static_cast<std::size_t>(riel);
    if (cual == 0) {
        const auto& teclas = Teclas(rieles);
        return r < teclas.size() ? teclas[r] : KeyCode::None;
    }
    const auto& botones = Botones(rieles);
    const auto c = static_cast<std::size_t>(cual - 1);
    return r < botones.size() && c < botones[r].size() ? botones[r][c] : KeyCode::None;
}

namespace {

Touch ToqueDeTecla(MngGameplay& g, int riel, TouchPhase fase, double tiempo) {
    Touch t;
    // The same finger id that TeclaAbajo pressed with, so holds and the release belong to that
    // touch.
    t.fingerId = TecladoRieles::DedoDeRiel(riel);
    t.position = g.BotonEnPantalla(riel);
    t.phase = fase;
    t.deltaTime = Time::UnscaledDeltaTime();
    t.time = tiempo;
    return t;
}

}  // namespace

void TecladoRieles::TeclaAbajo(MngGameplay& g, KeyCode tecla, double tiempo) {
    const int riel = RielDeTecla(g.CantidadSeccionesRiel(), tecla);
    if (riel < 0) return;
    // A key already down is ignored, so repeated down events press the rail once.
    if (std::any_of(presionadas_.begin(), presionadas_.end(), [&](const Presionada& p) { return p.tecla == tecla; }))
        return;
    // The rail is stored with the key, so the release goes to the rail that was pressed even if
    // the bindings change in between.
    presionadas_.push_back({tecla, riel, true});
    const glm::vec2 p = g.BotonEnPantalla(riel);
    g.PresionarEnPantalla(p.x, p.y, DedoDeRiel(riel), tiempo);
}

void TecladoRieles::TeclaArriba(MngGameplay& g, KeyCode tecla, double tiempo) {
    auto it = std::find_if(presionadas_.begin(), presionadas_.end(), [&](const Presionada& p) { return p.tecla == tecla; });
    if (it == presionadas_.end()) return;
    const int riel = it->riel;
    // Removed before the event goes out, so a listener that leads back here finds the key already
    // up. The rail was copied first because erasing invalidates the iterator.
    presionadas_.erase(it);
    MngInputBasico::alUp.Invoke(ToqueDeTecla(g, riel, TouchPhase::Ended, tiempo));
}

void TecladoRieles::Cuadro(MngGameplay& g, double tiempo) {
    // A copy: a hold listener may end the level, and nothing here must see a changed list mid-way.
    const auto held = presionadas_;
    for (const auto& p : held)
        if (!p.nueva) MngInputBasico::alHold.Invoke(ToqueDeTecla(g, p.riel, TouchPhase::Stationary, tiempo));
    // Cleared only after the holds went out: a key pressed since the last call gets its first hold
    // on the next one.
    for (auto& p : presionadas_) p.nueva = false;
}

}  // namespace rieles
