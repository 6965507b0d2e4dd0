/*
 * Turns a script's text into a list of actions and plays that list back as injected input over the
 * frames of a running game. LeerGuion checks each line's arguments, so Paso receives key codes,
 * numbers and screen points that are already valid. Update keeps an index to the current action
 * and calls Paso on it every frame until it reports done. Waits are measured on the unscaled
 * clock, while injected events are stamped with the real time since start-up. A press and its
 * release are spread over two frames through soltar_ and levantarDedo_, which Paso sets and the
 * next Update clears.
 */
#include "app/Guion.h"

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "progress/TransicionManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

namespace rieles::app {
namespace {

std::string Minusculas(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast through unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Accepts a number only when it fills the whole string: "1.5" passes, "1.5s" stops before the "s"
// and fails. from_chars also parses "inf" and "nan", so isfinite turns those away. It ignores the
// locale, so the decimal mark is always a point.
bool Numero(const std::string& s, double* v) {
    const char* fin = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), fin, *v);
    return ec == std::errc() && p == fin && std::isfinite(*v);
}

}  // namespace

std::optional<KeyCode> TeclaPorNombre(std::string_view nombre) {
    const std::string n = Minusculas(nombre);
    struct Par {
        const char* nombre;
        KeyCode tecla;
    };
    static constexpr Par kTabla[] = {
        {"return", KeyCode::Return},     {"enter", KeyCode::Return},        {"escape", KeyCode::Escape},
        {"space", KeyCode::Space},       {"backspace", KeyCode::Backspace}, {"tab", KeyCode::Tab},
        {"delete", KeyCode::Delete},     {"left", KeyCode::LeftArrow},      {"right", KeyCode::RightArrow},
        {"up", KeyCode::UpArrow},        {"down", KeyCode::DownArrow},      {"home", KeyCode::Home},
        {"end", KeyCode::End},           {"pageup", KeyCode::PageUp},       {"pagedown", KeyCode::PageDown},
        {"left shift", KeyCode::LeftShift}, {"right shift", KeyCode::RightShift},
        {"left ctrl", KeyCode::LeftControl}, {"right ctrl", KeyCode::RightControl},
        {"left alt", KeyCode::LeftAlt},  {"right alt", KeyCode::RightAlt},
    };
    // Named keys are compared whole, so a two-word name needs exactly one space, as in "left
    // shift".
    for (const Par& p : kTabla)
        if (n == p.nombre) return p.tecla;
    // Counts on the letter codes being consecutive in KeyCode: "c" gives A + 2. A lone "f" ends
    // here as the letter, before the function keys are tried.
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (n[0] - 'a'));
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '9')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (n[0] - '0'));
    // The digits after the "f" must reach the end of the name and lie in 1 to 12: "f12" gives F1 +
    // 11, while "f13" and "f1x" fall through to no key.
    if (n.size() >= 2 && n[0] == 'f') {
        int f = 0;
        auto [p, ec] = std::from_chars(n.data() + 1, n.data() + n.size(), f);
        if (ec == std::errc() && p == n.data() + n.size() && f >= 1 && f <= 12)
            return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (f - 1));
    }
    return std::nullopt;
}

bool LeerGuion(std::string_view texto, const std::string& archivo, std::vector<AccionDeGuion>* acciones,
               std::string* error) {
    // The list is emptied first and filled as lines pass, so after a failure it still holds the
    // actions read before the bad line.
    acciones->clear();
    std::istringstream in{std::string(texto)};
    std::string linea;
    int numero = 0;
    // Always returns false so that a caller can report and leave in one statement. The line number
    // counts from 1 and includes blank and comment lines, so it matches what an editor shows.
    auto fallo = [&](const std::string& what) {
        if (error) *error = archivo + ":" + std::to_string(numero) + ": " + what;
        return false;
    };
    while (std::getline(in, linea)) {
        ++numero;
        // getline splits at the newline only; a file with CRLF endings would otherwise leave a
        // carriage return at the end of the last argument.
        if (!linea.empty() && linea.back() == '\r') linea.pop_back();
        const auto inicio = linea.find_first_not_of(" \t");
        if (inicio == std::string::npos || linea[inicio] == '#') continue;
        std::istringstream partes(linea.substr(inicio));
        std::string accion;
        partes >> accion;
        std::string resto;
        std::getline(partes, resto);
        const auto r0 = resto.find_first_not_of(" \t");
        // Trims both ends but keeps inner spaces. Actions that take one free text (key, type,
        // screenshot) use resto, so "key left shift" looks up "left shift"; the others count the
        // separate words in args.
        resto = r0 == std::string::npos ? std::string() : resto.substr(r0, resto.find_last_not_of(" \t") - r0 + 1);
        std::vector<std::string> args;
        {
            std::istringstream a(resto);
            for (std::string w; a >> w;) args.push_back(w);
        }
        AccionDeGuion a;
        a.linea = numero;
        if (accion == "wait-scene") {
            if (args.size() != 1) return fallo("wait-scene takes one scene name");
            a.tipo = AccionDeGuion::Tipo::EsperarEscena;
            a.texto = args[0];
        } else if (accion == "wait") {
            // Numero has written the seconds into the action by the time the sign is tested; a
            // failure leaves before the action is stored.
            if (args.size() != 1 || !Numero(args[0], &a.segundos) || a.segundos < 0.0)
                return fallo("wait takes a number of seconds (0 or more)");
            a.tipo = AccionDeGuion::Tipo::Esperar;
        } else if (accion == "key") {
            if (resto.empty()) return fallo("key takes a key name");
            auto k = TeclaPorNombre(resto);
            if (!k) return fallo("unknown key \"" + resto + "\"");
            a.tipo = AccionDeGuion::Tipo::Tecla;
            a.tecla = *k;
        } else if (accion == "tap") {
            double x = 0.0, y = 0.0;
            if (args.size() != 2 || !Numero(args[0], &x) || !Numero(args[1], &y) || x < 0.0 || x > 1.0 || y < 0.0 || y > 1.0)
                return fallo("tap takes X Y, each from 0 to 1");
            a.tipo = AccionDeGuion::Tipo::Tocar;
            a.punto = {static_cast<float>(x), static_cast<float>(y)};
        } else if (accion == "type") {
            if (resto.empty()) return fallo("type takes the text to type");
            a.tipo = AccionDeGuion::Tipo::Escribir;
            a.texto = resto;
        } else if (accion == "screenshot") {
            if (resto.empty()) return fallo("screenshot takes a file path");
            a.tipo = AccionDeGuion::Tipo::Captura;
            a.texto = resto;
        } else if (accion == "quit") {
            if (!args.empty()) return fallo("quit takes nothing");
            a.tipo = AccionDeGuion::Tipo::Salir;
        } else {
            return fallo("unknown action \"" + accion + "\"");
        }
        acciones->push_back(std::move(a));
    }
    return true;
}

void EjecutorDeGuion::Fallar(const std::string& why) {
    // The line number has to be read before indice_ moves to the end below; with no current action
    // it is reported as 0.
    const int linea = indice_ < acciones.size() ? acciones[indice_].linea : 0;
    Log::Error("{}:{}: {}", archivo, linea, why);
    codigo = 1;
    // Moving past the last action makes Terminado true and keeps the remaining actions from
    // running while the engine winds down.
    indice_ = acciones.size();
    if (Engine* e = Engine::Current()) e->RequestQuit();
}

void EjecutorDeGuion::Update() {
    const double ahora = Time::RealtimeSinceStartup();
    // The press of the last frame comes up in this one.
    if (soltar_) {
        // The release takes a frame to itself, so the next action starts one frame later: key down
        // in frame 10, up in frame 11, next action in frame 12.
        InputInjector::KeyUp(*soltar_, ahora);
        soltar_.reset();
        return;
    }
    if (levantarDedo_) {
        InputInjector::TouchEnd(0, dedoEn_, ahora);
        levantarDedo_ = false;
        return;
    }
    while (indice_ < acciones.size()) {
        // A negative start marks an action that has just become current. Its clock starts the
        // first time it is looked at, not when the script was read.
        if (inicio_ < 0.0) {
            inicio_ = Time::UnscaledTime();
            const Scene* s = SceneManager::GetActiveScene();
            Log::Debug("{}:{}: at {:.3f} s in \"{}\"", archivo, acciones[indice_].linea, inicio_, s ? s->name() : "");
        }
        // An unfinished action stays current and is tried again next frame. Finished ones let the
        // loop go on, so several instant actions can run in a single frame.
        if (!Paso(acciones[indice_])) return;
        ++indice_;
        inicio_ = -1.0;
        capturaPendiente_ = 0;
        avisado_ = false;
        if (soltar_ || levantarDedo_) return;  // one press a frame
    }
    if (alTerminar) {
        // The callback is moved out and the member emptied before the call, because Update keeps
        // reaching this point in later frames and it must run only once.
        auto fin = std::move(alTerminar);
        alTerminar = {};
        fin();
    }
}

bool EjecutorDeGuion::Paso(const AccionDeGuion& a) {
    const double ahora = Time::RealtimeSinceStartup();
    switch (a.tipo) {
        case AccionDeGuion::Tipo::EsperarEscena: {
            const Scene* s = SceneManager::GetActiveScene();
            // The active scene alone is not enough: while a transition still blocks, the wait goes
            // on, so the next action does not run in the middle of it.
            if (s && s->name() == a.texto && !TransicionManager::Bloqueado()) return true;
            if (Time::UnscaledTime() - inicio_ > limiteDeEspera) {
                Fallar("the scene \"" + a.texto + "\" did not come");
                return false;
            }
            return false;
        }
        case AccionDeGuion::Tipo::Esperar: return Time::UnscaledTime() - inicio_ >= a.segundos;
        case AccionDeGuion::Tipo::Tecla:
            InputInjector::KeyDown(a.tecla, ahora);
            soltar_ = a.tecla;
            return true;
        case AccionDeGuion::Tipo::Tocar: {
            const Camera* c = Camera::Main();
            const glm::vec2 size = c ? glm::vec2(c->pixelWidth, c->pixelHeight) : glm::vec2(1280.0f, 720.0f);
            // Scripts measure y from the top and the touch position from the bottom, hence the
            // flip. On a 1280x720 screen "tap 0.5 0.25" lands at x 640, y 540.
            dedoEn_ = {a.punto.x * size.x, (1.0f - a.punto.y) * size.y};
            InputInjector::TouchBegin(0, dedoEn_, ahora);
            levantarDedo_ = true;
            return true;
        }
        case AccionDeGuion::Tipo::Captura:
            // Without a way to capture, the action counts as done and the exit status stays as it
            // was.
            if (!capturar) {
                if (!avisado_) Log::Warning("{}:{}: screenshot needs a window; skipped", archivo, a.linea);
                return true;
            }
            if (capturaPendiente_ == 0) {
                // Set before the call, so a callback that answers at once can leave 2 here and
                // finish the action in this same frame.
                capturaPendiente_ = 1;
                // The answer may come frames later, so the callback checks this reference before
                // touching the object. A failed write sets the exit status but lets the script
                // continue.
                const Ref<Component> self = ref();
                capturar(a.texto, [this, self, linea = a.linea](bool ok) {
                    if (!self) return;
                    if (!ok) {
                        Log::Error("{}:{}: the screenshot could not be written", archivo, linea);
                        codigo = 1;
                    }
                    capturaPendiente_ = 2;
                });
            }
            return capturaPendiente_ == 2;
        case AccionDeGuion::Tipo::Salir:
            if (Engine* e = Engine::Current()) e->RequestQuit();
            return true;
        case AccionDeGuion::Tipo::Escribir:
            InputInjector::Text(a.texto, ahora);
            return true;
    }
    return true;
}

}  // namespace rieles::app
