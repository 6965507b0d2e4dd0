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

// Loads the window module (next to the program) and runs its entry `funcion` with `opciones`; its exit code,
// or 1 with a message when the module cannot be loaded.
int EnVentana(const char* funcion, const void* opciones);

}  // namespace rieles::app
