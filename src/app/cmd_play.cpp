// `rieles play`: a level in a window. Its options are read here; the window, its fonts and its sound come
// with the window part, loaded only when a window opens (see Ventana.h).
#include "app/Commands.h"
#include "app/Ventana.h"

#include <cstdio>
#include <memory>

namespace rieles::app {
namespace {

// Collects the options of a play session in one OpcionesPlay and hands it to EnVentana under the
// name of the window part. Most limits are enforced by the parser, so a value out of range ends
// the command before the callback runs. The callback itself only has to check that there is
// something to play.
CommandRegistrar play(200, [](CLI::App& cli, int* exitCode) {
    auto o = std::make_shared<OpcionesPlay>();
    auto* cmd = cli.add_subcommand("play", "Play a level in a window (mouse, touch or the rail keys; --autoplay for the bot)");
    auto* file = cmd->add_option("level", o->archivo, "Level file (level JSON form)");
    // Excluding the level file makes the parser refuse both together, so at most one source
    // reaches the callback.
    auto* camp = cmd->add_option("--campaign", o->campania, "Campaign level index (from 0)")->excludes(file);
    cmd->add_option("--song", o->cancion, "Song of the level file (default: its songId)");
    cmd->add_option("--rails", o->rieles, "Rail count for the level file")->check(CLI::Range(2, 6));
    cmd->add_flag("--autoplay", o->autoplay, "Let the bot play");
    cmd->add_flag("--edit", o->editar, "Open the level file in the editor (saving writes it to the player's level folder)")
        ->excludes(camp);
    // Takes its two values as a pair, as in "--screenshot-at 12.5 shot.png"; one value alone is a
    // parse error.
    cmd->add_option("--screenshot-at", o->captura, "Write the frame at this clock time as a PNG: SECONDS FILE")
        ->expected(2);
    cmd->add_option("--quit-at", o->salirEn, "Quit when the level clock reaches this time (seconds)")
        ->check(CLI::Range(0.0, 1e7));
    cmd->add_option("--width", o->ancho, "Window width")->check(CLI::Range(160, 16384));
    cmd->add_option("--height", o->alto, "Window height")->check(CLI::Range(120, 16384));
    cmd->add_flag("--fullscreen", o->pantallaCompleta, "Start in fullscreen (F11 switches)");
    cmd->add_flag("--no-vsync", o->sinVsync, "Do not wait for the display's refresh");
    cmd->add_option("--fps-cap", o->topeFps, "At most this many frames a second (0: no cap; 60 with --autoplay)")->check(CLI::Range(0.0, 1000.0));
    cmd->add_flag("--virtual-display", o->pantallaVirtual, "Draw into a private Xvfb (no screen needed)");
    cmd->add_flag("--frame-stats", o->estadisticas, "Print frame times (median, p99.9, worst) and texture uploads at the end");
    // EnVentana gets a plain pointer, and the shared pointer captured here keeps the options alive
    // during the call.
    cmd->callback([o, exitCode, file, camp] {
        // Counts are tested, not values, because campaign index 0 is valid: "--campaign 0" has a
        // count of 1 and passes.
        if (file->count() == 0 && camp->count() == 0) {
            std::fputs("rieles play: give a level file or --campaign N\n", stderr);
            *exitCode = 1;
            return;
        }
        *exitCode = EnVentana("rieles_ventana_play", o.get());
    });
});

}  // namespace
}  // namespace rieles::app
