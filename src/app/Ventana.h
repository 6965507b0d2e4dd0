#pragma once
// The window part of the program: the commands that open a window or the sound card (play, sound) run in a
// module of their own, with the SDL, OpenGL, font and sound libraries. The program loads it only when such a
// command runs, so the headless commands (autoplay, level, save, import, ...) start without those libraries.
// The module uses the program's own game code (the program exports it).

#include <string>
#include <vector>

namespace rieles::app {

struct OpcionesPlay {
    std::string archivo;
    int campania = -1;
    std::string cancion;
    int rieles = 0;
    bool autoplay = false;
    bool editar = false;  // --edit: the level file opens in the editor
    std::vector<std::string> captura;  // SECONDS FILE
    double salirEn = -1.0;
    int ancho = 1280;
    int alto = 720;
    bool pantallaCompleta = false;
    bool sinVsync = false;
    double topeFps = 0.0;
    bool pantallaVirtual = false;
    bool estadisticas = false;  // --frame-stats
};

struct SoundOptions {
    std::string what;
    float speed = 1.0f;
    int buffer = 256;
    double seconds = 0.0;
};

// An entry of the window part: what it was asked in (its options, or a request it fills), its exit code out.
using EntradaDeVentana = int (*)(void* datos);
// The window part's files register their entries by name as they load (a program or test that links them in
// has them from the start; the program gets them by loading the module).
struct RegistroDeVentana {
    RegistroDeVentana(const char* nombre, EntradaDeVentana entrada);
};

// Runs the window part's entry `nombre` with `datos`, loading the window module (next to the program) first
// when the entry is not there yet; its exit code, or 1 with a message when it cannot be loaded.
int EnVentana(const char* nombre, void* datos);

}  // namespace rieles::app
