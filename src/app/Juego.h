#pragma once
// The whole game in one run: in a window (or a private virtual display) or headless, optionally driven by a
// script of timed actions and with the bot playing every level. What `rieles` with no command does.

#include <glm/glm.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace rieles {
class Engine;
}

namespace rieles::app {

struct OpcionesDeEjecucion {
    enum class Modo { Ventana, PantallaVirtual, Headless };
    Modo modo = Modo::Ventana;
    std::string guion;        // a script file; empty: none
    bool autoplay = false;
    int ancho = 1280;
    int alto = 720;
    bool pantallaCompleta = false;
    bool sinVsync = false;
    double topeFps = 0.0;
    std::string enlace;       // a level link to open once the game is up (rieles open)
    // Called once the run has ended, while the scenes and objects are still there (tests look at them).
    std::function<void()> antesDeCerrar;
    // Headless: called after every frame (tests watch the game as it runs).
    std::function<void()> despuesDeCadaCuadro;
};

// Runs the game until it quits; returns the exit status (1 when it could not start or a script failed). In a
// window (or a virtual display) the window part is loaded for it (app/Ventana.h).
int CorrerJuego(const OpcionesDeEjecucion& opciones);

// What a window gives a whole-game run; the window part (app/ventana/) opens it, with its sound and text.
class VentanaDelJuego {
public:
    virtual ~VentanaDelJuego() = default;
    virtual glm::ivec2 TamanoDibujable() const = 0;
    virtual bool CopiarAlPortapapeles(const std::string& texto) = 0;
    virtual std::optional<std::string> LeerPortapapeles() = 0;
    // Writes the next frame drawn as a PNG, then calls `hecho` (whether it was written, and where).
    virtual void CapturarProximoCuadro(const std::filesystem::path& archivo,
                                       std::function<void(bool ok, const std::filesystem::path& escrito)> hecho) = 0;
    // Runs frames until the game quits.
    virtual void Correr() = 0;
};

// What a whole-game run asks of the window part (entry "rieles_ventana_juego"): open a window for `engine` as
// `opciones` say; it fills `ventana`, or `error` and returns 1.
struct PedidoDeVentanaDelJuego {
    const OpcionesDeEjecucion* opciones = nullptr;
    rieles::Engine* engine = nullptr;
    std::unique_ptr<VentanaDelJuego> ventana;
    std::string error;
};

}  // namespace rieles::app
