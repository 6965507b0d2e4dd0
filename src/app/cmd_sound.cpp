// `rieles sound NAME|FILE`: plays one sound of the game's sound table (by its id, e.g. MainMenu or
// PopWinAnim) or a sound file through the sound card (silently, with one log line, when there is none), and
// prints the played position a few times a second. `--speed` plays it faster or slower, `--buffer` sets
// the device buffer in frames (128 .. 512), `--seconds` stops early.
#include "app/Commands.h"
#include "app/Ventana.h"

#include <memory>

namespace rieles::app {
namespace {

CommandRegistrar registrar(60, [](CLI::App& app, int* exitCode) {
    auto opts = std::make_shared<SoundOptions>();
    CLI::App* cmd = app.add_subcommand("sound", "Play a sound of the game (by id) or a sound file");
    cmd->add_option("what", opts->what, "Sound id (e.g. MainMenu, PopWinAnim) or a path to an OGG/FLAC/WAV file")->required();
    cmd->add_option("--speed", opts->speed, "Playback speed (pitch)")->check(CLI::Range(0.05f, 4.0f));
    cmd->add_option("--buffer", opts->buffer, "Device buffer in frames")->check(CLI::Range(128, 512));
    cmd->add_option("--seconds", opts->seconds, "Stop after this many seconds");
    cmd->callback([opts, exitCode] { *exitCode = EnVentana("rieles_ventana_sound", opts.get()); });
});

}  // namespace
}  // namespace rieles::app
