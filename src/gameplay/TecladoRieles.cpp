#include "gameplay/TecladoRieles.h"

#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "gameplay/MngGameplay.h"
#include "gameplay/MngInputBasico.h"

#include <algorithm>
#include <array>

namespace rieles {

std::vector<KeyCode> TecladoRieles::TeclasPorDefecto(int rieles) {
    using K = KeyCode;
    switch (rieles) {
        case 2: return {K::F, K::J};
        case 3: return {K::F, K::Space, K::J};
        case 4: return {K::D, K::F, K::J, K::K};
        case 5: return {K::D, K::F, K::Space, K::J, K::K};
        case 6: return {K::S, K::D, K::F, K::J, K::K, K::L};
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
    for (K k : {K::GamepadLeftShoulder, K::GamepadLeftTrigger}) b.front().push_back(k);
    for (K k : {K::GamepadRightShoulder, K::GamepadRightTrigger}) b.back().push_back(k);
    return b;
}

}  // namespace

const std::vector<std::vector<KeyCode>>& TecladoRieles::BotonesDeMando(int rieles) {
    static const auto tabla = [] {
        std::array<std::vector<std::vector<KeyCode>>, 7> t;
        for (int r = 0; r < 7; ++r) t[static_cast<std::size_t>(r)] = ConstruirBotonesDeMando(r);
        return t;
    }();
    return tabla[static_cast<std::size_t>(std::clamp(rieles, 0, 6))];
}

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
        default: return "";
    }
}

KeyCode TecladoRieles::TeclaDeNombre(std::string_view nombre) {
    for (int v = 1; v < static_cast<int>(KeyCode::Count); ++v) {
        const auto k = static_cast<KeyCode>(v);
        const std::string n = NombreDeTecla(k);
        if (!n.empty() && n == nombre) return k;
    }
    return KeyCode::None;
}

namespace {

bool Valida(const std::vector<KeyCode>& teclas, int rieles) {
    if (rieles < 1 || static_cast<int>(teclas.size()) != rieles) return false;
    for (size_t i = 0; i < teclas.size(); ++i) {
        if (TecladoRieles::NombreDeTecla(teclas[i]).empty()) return false;
        if (std::find(teclas.begin() + static_cast<long>(i) + 1, teclas.end(), teclas[i]) != teclas.end()) return false;
    }
    return true;
}

}  // namespace

void TecladoRieles::UsarAjustesDelJuego() {
    rielesLeidos_ = -1;
    leerAjuste = [](const std::string& clave) -> std::optional<std::string> {
        if (!Settings::HasKey(clave)) return std::nullopt;
        return Settings::GetString(clave);
    };
    guardarAjuste = [](const std::string& clave, const std::string& valor) { Settings::SetString(clave, valor); };
}

const std::vector<KeyCode>& TecladoRieles::Teclas(int rieles) const {
    if (rieles == rielesLeidos_) return teclasLeidas_;
    rielesLeidos_ = rieles;
    teclasLeidas_ = TeclasPorDefecto(rieles);
    if (leerAjuste) {
        if (auto valor = leerAjuste(ClaveDeAjuste(rieles))) {
            std::vector<KeyCode> teclas;
            std::string_view rest = *valor;
            while (!rest.empty()) {
                const auto coma = rest.find(',');
                teclas.push_back(TeclaDeNombre(rest.substr(0, coma)));
                if (coma == std::string_view::npos) break;
                rest.remove_prefix(coma + 1);
            }
            // A damaged stored binding falls back to the defaults.
            if (Valida(teclas, rieles)) teclasLeidas_ = std::move(teclas);
        }
    }
    return teclasLeidas_;
}

bool TecladoRieles::AsignarTeclas(int rieles, const std::vector<KeyCode>& teclas) {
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

namespace {

Touch ToqueDeTecla(MngGameplay& g, int riel, TouchPhase fase, double tiempo) {
    Touch t;
    t.fingerId = TecladoRieles::DedoDeRiel(riel);
    t.position = g.BotonEnPantalla(riel);
    t.phase = fase;
    t.deltaTime = Time::UnscaledDeltaTime();
    t.time = tiempo;
    return t;
}

}  // namespace

void TecladoRieles::TeclaAbajo(MngGameplay& g, KeyCode tecla, double tiempo) {
    const int rieles = g.CantidadSeccionesRiel();
    const auto& teclas = Teclas(rieles);
    int riel = -1;
    if (const auto it = std::find(teclas.begin(), teclas.end(), tecla); it != teclas.end())
        riel = static_cast<int>(it - teclas.begin());
    const auto& mando = BotonesDeMando(rieles);
    for (std::size_t r = 0; riel < 0 && r < mando.size(); ++r)
        if (std::find(mando[r].begin(), mando[r].end(), tecla) != mando[r].end()) riel = static_cast<int>(r);
    if (riel < 0) return;
    if (std::any_of(presionadas_.begin(), presionadas_.end(), [&](const Presionada& p) { return p.tecla == tecla; }))
        return;
    presionadas_.push_back({tecla, riel, true});
    const glm::vec2 p = g.BotonEnPantalla(riel);
    g.PresionarEnPantalla(p.x, p.y, DedoDeRiel(riel), tiempo);
}

void TecladoRieles::TeclaArriba(MngGameplay& g, KeyCode tecla, double tiempo) {
    auto it = std::find_if(presionadas_.begin(), presionadas_.end(), [&](const Presionada& p) { return p.tecla == tecla; });
    if (it == presionadas_.end()) return;
    const int riel = it->riel;
    presionadas_.erase(it);
    MngInputBasico::alUp.Invoke(ToqueDeTecla(g, riel, TouchPhase::Ended, tiempo));
}

void TecladoRieles::Cuadro(MngGameplay& g, double tiempo) {
    // A copy: a hold listener may end the level, and nothing here must see a changed list mid-way.
    const auto held = presionadas_;
    for (const auto& p : held)
        if (!p.nueva) MngInputBasico::alHold.Invoke(ToqueDeTecla(g, p.riel, TouchPhase::Stationary, tiempo));
    for (auto& p : presionadas_) p.nueva = false;
}

}  // namespace rieles
