#pragma once
// The whole game in one run: in a window (or a private virtual display) or headless, optionally driven by a
// script of timed actions and with the bot playing every level. What `rieles` with no command does.

#include <functional>
#include <string>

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

// Runs the game until it quits; returns the exit status (1 when it could not start or a script failed).
int CorrerJuego(const OpcionesDeEjecucion& opciones);

}  // namespace rieles::app
