#pragma once
// The set-up the window tests share: the private virtual display (Xvfb), a window of a chosen size driven by
// an engine's frame loop, the system font and a camera sized to the window's drawable, or a bare window with
// its GL renderer for tests that draw submissions themselves. A test starts with RIELES_PANTALLA_VIRTUAL();
// (skipped when Xvfb is not installed, failed when it does not come up) and then checks `ok()`.

#include <gtest/gtest.h>

#include "engine/backend/sdl/GlRenderer.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlWindow.h"
#include "engine/render/Camera.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace rieles {
class Engine;
}

namespace rieles::test {

// The program's one virtual display, started on first use. False when it is not there: `error` says why, and
// is empty when Xvfb is simply not installed.
bool PantallaVirtual(std::string* error);

#define RIELES_PANTALLA_VIRTUAL()                                                   \
    do {                                                                            \
        std::string porQueNo_;                                                      \
        if (!::rieles::test::PantallaVirtual(&porQueNo_)) {                         \
            if (porQueNo_.empty()) GTEST_SKIP() << "Xvfb is not installed";         \
            FAIL() << porQueNo_;                                                    \
        }                                                                           \
    } while (0)

// "WxH", the size as the saved pictures' names carry it.
std::string Medida(glm::ivec2 size);

// A window on the virtual display stepped by `engine`'s frame loop (no vsync). The text rasteriser is the
// system font (box glyphs when none is found, said once on the output), and the backend's own camera is sized
// to the drawable and made the main camera; a test that frames its own camera sets it after. The destructor
// clears the main camera and the text rasteriser, so nothing points into a closed window.
class VentanaDePrueba {
public:
    struct Opciones {
        bool resizable = true;
        bool fuente = true;  // install the system font
    };
    VentanaDePrueba(Engine& engine, glm::ivec2 size) : VentanaDePrueba(engine, size, Opciones{}) {}
    VentanaDePrueba(Engine& engine, glm::ivec2 size, Opciones opciones);
    ~VentanaDePrueba();
    VentanaDePrueba(const VentanaDePrueba&) = delete;
    VentanaDePrueba& operator=(const VentanaDePrueba&) = delete;

    bool ok() const { return backend.ok(); }
    const std::string& error() const { return backend.error(); }
    bool conFuente() const { return conFuente_; }
    glm::ivec2 Tamano() { return backend.window().DrawableSize(); }
    Camera& camara() { return backend.fallbackCamera(); }

    // Draws the next frame into test::OutputFile(name) and keeps it in build/test-output; gives the kept
    // path, or an empty one (with a test failure) when the frame or the picture failed.
    std::filesystem::path Captura(const std::string& name);

    sdl::SdlBackend backend;

private:
    bool conFuente_ = false;
};

// A bare window with its GL renderer, for tests that submit draws themselves and read the frame back.
class SuperficieGl {
public:
    explicit SuperficieGl(glm::ivec2 size, bool resizable = true);
    bool ok() const { return window_ && glReady_; }
    const std::string& error() const { return error_; }
    glm::ivec2 Tamano() const { return window_->DrawableSize(); }
    sdl::SdlWindow& ventana() { return *window_; }
    sdl::GlRenderer& gl() { return gl_; }

    // Clears to the camera's background, draws the pending submissions with `camera`, ends the frame and
    // reads it back (RGBA rows from the top).
    std::vector<std::uint8_t> Dibujar(const Camera& camera);
    // Saves a read-back frame of the window's size as test::OutputFile(name) and keeps it in
    // build/test-output; gives the kept path, or an empty one (with a test failure).
    std::filesystem::path Guardar(const std::vector<std::uint8_t>& pixels, const std::string& name);

private:
    std::unique_ptr<sdl::SdlWindow> window_;
    sdl::GlRenderer gl_;
    bool glReady_ = false;
    std::string error_;
};

}  // namespace rieles::test
