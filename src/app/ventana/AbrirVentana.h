#pragma once
// The window's options as the window commands give them, for the SDL backend; and the interface text made
// ready while the window opens.

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlTextRasterizer.h"
#include "engine/core/Log.h"
#include "engine/core/StartupTrace.h"
#include "engine/ui/UiAtlas.h"

#include <string>
#include <thread>
#include <vector>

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
              StartupTrace::Mark("font open (text thread)");
              UiAtlas::Shared();
              StartupTrace::Mark("atlas shapes (text thread)");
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

// Once the window's GL context is up: waits for the interface text (a warning when no font opened), then
// warms the renderer up with the ways of drawing the first frame uses (`dibujos`, asked once the atlas is
// ready: its texture is sent up whole), so the first frame finds the GL driver's code for them made.
inline void EsperarTextoYCalentar(TextoMientrasAbre& texto, sdl::GlRenderer& gl,
                                  std::vector<sdl::GlRenderer::WarmUpDraw> (*dibujos)()) {
    std::string sinFuente;
    if (!texto.Esperar(&sinFuente)) Log::Warning("interface text without a font: {}", sinFuente);
    StartupTrace::Mark("interface text ready");
    gl.WarmUp(dibujos());
    StartupTrace::Mark("renderer warmed up");
}

// The ways of drawing of a level's first frame: the stage (opaque, a picture for the sky), the rails and
// notes (opaque and transparent), the interface's text and shapes from the atlas and its pictures
// (transparent, over everything).
inline std::vector<sdl::GlRenderer::WarmUpDraw> DibujosDeUnNivel() {
    const auto foto = Texture::Solid(Colors::White);
    return {{RenderQueue::Opaque, true, nullptr},
            {RenderQueue::Opaque, true, foto},
            {RenderQueue::Transparent, true, nullptr},
            {RenderQueue::Transparent, false, foto},
            {RenderQueue::Transparent, false, UiAtlas::Shared().texture()}};
}

// The ways of drawing of the interface alone (the loading scene's logos and texts).
inline std::vector<sdl::GlRenderer::WarmUpDraw> DibujosDeLaInterfaz() {
    return {{RenderQueue::Transparent, false, Texture::Solid(Colors::White)},
            {RenderQueue::Transparent, false, UiAtlas::Shared().texture()}};
}

}  // namespace rieles::app
