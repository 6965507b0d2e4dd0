#pragma once
// The window's options as the window commands give them, for the SDL backend.

#include "engine/backend/sdl/SdlBackend.h"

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

}  // namespace rieles::app
