#pragma once
// The window's options as the window commands give them, for the SDL backend; and the interface text made
// ready while the window opens.

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlTextRasterizer.h"
#include "engine/ui/UiAtlas.h"

#include <string>
#include <thread>

namespace rieles::app {

struct VentanaPedida {
    sdl::WindowOptions opciones;
    double topeFps = 0.0;
};

inline VentanaPedida PedirVentana(int ancho, int alto, bool pantallaCompleta, bool sinVsync, double topeFps, bool autoplay) {
    VentanaPedida v;
    v.opciones.width = ancho;
    v.opciones.height = alto;
    v.opciones.fullscreen = pantallaCompleta;
    v.opciones.vsync = !sinVsync;
    // The bot plans each frame from the length of the last one, so it plays best at a steady rate.
    v.topeFps = topeFps > 0.0 || !autoplay ? topeFps : 60.0;
    return v;
}

// Opens the interface font and draws the atlas's shapes on a second thread from its construction, for the
// time the window, its OpenGL context and its shaders take to open (they need none of it, and wait mostly on
// the display server and the GL driver). Nothing else may touch the font or the atlas until Esperar.
class TextoMientrasAbre {
public:
    TextoMientrasAbre()
        : hilo_([this] {
              conFuente_ = sdl::SdlTextRasterizer::Install(&sinFuente_);
              UiAtlas::Shared();
          }) {}
    ~TextoMientrasAbre() {
        if (hilo_.joinable()) hilo_.join();
    }
    TextoMientrasAbre(const TextoMientrasAbre&) = delete;
    TextoMientrasAbre& operator=(const TextoMientrasAbre&) = delete;

    // Waits for the thread; false with the reason in *why when no font opened (the text is then left out).
    bool Esperar(std::string* why) {
        if (hilo_.joinable()) hilo_.join();
        if (!conFuente_ && why) *why = sinFuente_;
        return conFuente_;
    }

private:
    bool conFuente_ = false;
    std::string sinFuente_;
    std::thread hilo_;  // last: it starts once the fields it writes exist
};

}  // namespace rieles::app
