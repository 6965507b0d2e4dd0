/*
 * Opens test windows and turns their frames into kept picture files. VentanaDePrueba lets a whole
 * backend step the engine and receives the picture through a callback, while SuperficieGl renders
 * the pending Graphics submissions itself and reads the pixels back. Both write through OutputFile
 * and then Keep. A failed set-up shows only in ok(), which has to be checked before anything is
 * drawn.
 */
#include "support/Ventana.h"

#include "engine/backend/sdl/SdlTextRasterizer.h"
#include "engine/backend/sdl/VirtualDisplay.h"
#include "engine/render/Graphics.h"
#include "engine/ui/TextRasterizer.h"
#include "support/TestSupport.h"

#include <cstdio>

namespace rieles::test {

namespace {

sdl::WindowOptions OpcionesDeVentana(glm::ivec2 size, bool resizable) {
    sdl::WindowOptions o;
    o.width = size.x;
    o.height = size.y;
    o.vsync = false;
    o.resizable = resizable;
    return o;
}

}  // namespace

bool PantallaVirtual(std::string* error) { return sdl::VirtualDisplay::Shared(error) != nullptr; }

std::string Medida(glm::ivec2 size) { return std::to_string(size.x) + "x" + std::to_string(size.y); }

VentanaDePrueba::VentanaDePrueba(Engine& engine, glm::ivec2 size, Opciones opciones)
    : backend(engine, OpcionesDeVentana(size, opciones.resizable)) {
    // Stopping here leaves conFuente_ false, so the destructor will not clear a text rasteriser
    // this object never installed.
    if (!backend.ok()) return;
    if (opciones.fuente) {
        std::string error;
        conFuente_ = sdl::SdlTextRasterizer::Install(&error);
        if (!conFuente_) std::printf("no font (%s): box glyphs\n", error.c_str());
    }
    Camera& cam = backend.fallbackCamera();
    // The drawable is measured in pixels and can differ from the requested window size, for
    // instance on a high-density display.
    const glm::ivec2 drawable = backend.window().DrawableSize();
    cam.pixelWidth = drawable.x;
    cam.pixelHeight = drawable.y;
    Camera::SetMain(&cam);
}

// This body runs before the `backend` member is destroyed, so the main camera pointer is cleared
// while the camera it refers to still exists.
VentanaDePrueba::~VentanaDePrueba() {
    Camera::SetMain(nullptr);
    if (conFuente_) TextRasterizer::SetCurrent(nullptr);
}

std::filesystem::path VentanaDePrueba::Captura(const std::string& name) {
    const auto file = OutputFile(name);
    bool saved = false;
    // The callback writes to the local `saved` by reference, so it has to run during the Step
    // below; if it does not, `saved` stays false and the test fails.
    backend.ScreenshotNextFrame(file, [&](bool ok, const std::filesystem::path&) { saved = ok; });
    const bool stepped = backend.Step();
    EXPECT_TRUE(stepped) << "the frame for " << name;
    EXPECT_TRUE(saved) << "the picture " << name;
    if (!stepped || !saved) return {};
    return Keep(file);
}

SuperficieGl::SuperficieGl(glm::ivec2 size, bool resizable) {
    window_ = sdl::SdlWindow::Create(OpcionesDeVentana(size, resizable), &error_);
    // GL needs the window's context, so without a window it is not initialised and glReady_ stays
    // false. Either failure leaves its message in error_.
    if (window_) glReady_ = gl_.Init(&error_);
}

std::vector<std::uint8_t> SuperficieGl::Dibujar(const Camera& camera) {
    gl_.ResetStats();
    gl_.Clear(camera.backgroundColor, camera.pixelWidth, camera.pixelHeight);
    gl_.Render(Graphics::Pending(), camera);
    // The pixels are read after rendering and before the frame is ended.
    auto px = sdl::GlRenderer::ReadPixels(camera.pixelWidth, camera.pixelHeight);
    Graphics::EndFrame();
    return px;
}

// The picture's size comes from the window, not from `pixels`, so a frame drawn with a camera of
// other pixel dimensions does not fit.
std::filesystem::path SuperficieGl::Guardar(const std::vector<std::uint8_t>& pixels, const std::string& name) {
    const auto file = OutputFile(name);
    const glm::ivec2 size = Tamano();
    std::string error;
    const bool saved = sdl::SavePng(file, size.x, size.y, pixels, &error);
    EXPECT_TRUE(saved) << name << ": " << error;
    return saved ? Keep(file) : std::filesystem::path{};
}

}  // namespace rieles::test
