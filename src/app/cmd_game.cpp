// `rieles` with no command: the whole game (loading scene, menu, levels). --script runs a script of timed
// actions (see app/Guion.h and the README), --headless runs without a window on the simulated clock,
// --virtual-display draws into a private Xvfb, --autoplay lets the bot play every level that starts.
#include "app/Commands.h"
#include "app/Juego.h"

#include <memory>

namespace rieles::app {
namespace {

CommandRegistrar game(0, [](CLI::App& cli, int* exitCode) {
    auto o = std::make_shared<OpcionesDeEjecucion>();
    auto headless = std::make_shared<bool>(false);
    auto virtualDisplay = std::make_shared<bool>(false);
    cli.add_option("--script", o->guion, "Run the game from a script of timed actions (one a line; see README)");
    auto* h = cli.add_flag("--headless", *headless, "Run the game without a window, on the simulated clock (needs --script)");
    cli.add_flag("--virtual-display", *virtualDisplay, "Run the game in a private Xvfb (no screen needed)")->excludes(h);
    cli.add_flag("--autoplay", o->autoplay, "The bot plays every level that starts, then goes back to the menu");
    cli.add_option("--width", o->ancho, "Window width")->check(CLI::Range(160, 16384));
    cli.add_option("--height", o->alto, "Window height")->check(CLI::Range(120, 16384));
    cli.add_flag("--fullscreen", o->pantallaCompleta, "Start in fullscreen (F11 switches)");
    ComandoPorDefecto() = [o, headless, virtualDisplay, exitCode] {
        o->modo = *headless          ? OpcionesDeEjecucion::Modo::Headless
                  : *virtualDisplay ? OpcionesDeEjecucion::Modo::PantallaVirtual
                                    : OpcionesDeEjecucion::Modo::Ventana;
        *exitCode = CorrerJuego(*o);
    };
});

}  // namespace
}  // namespace rieles::app
