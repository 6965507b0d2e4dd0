#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context (through libepoxy), resizable and high-DPI
// aware, with vsync on or off, a frame cap, a fullscreen toggle and screenshots to PNG.

#include <glm/glm.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace rieles::sdl {

struct WindowOptions {
    std::string title = "Rieles";
    int width = 1280;
    int height = 720;
    bool resizable = true;
    bool highDpi = true;
    bool fullscreen = false;
    bool vsync = true;
    bool hidden = false;
};

class SdlWindow {
public:
    // A window with a current GL context, or none with `error` set.
    static std::unique_ptr<SdlWindow> Create(const WindowOptions& options, std::string* error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Window* handle() const { return window_; }
    // Size in pixels of the drawable (larger than the window size on high-DPI screens).
    glm::ivec2 DrawableSize() const;
    glm::ivec2 WindowSize() const;
    // Drawable pixels per window unit (for turning mouse positions into drawable pixels).
    glm::vec2 PixelScale() const;

    void SetVsync(bool on);
    bool vsync() const { return vsync_; }
    void ToggleFullscreen();
    bool fullscreen() const { return fullscreen_; }
    void Swap();

    std::string GlRendererName() const;

    // Writes what has been drawn into the back buffer (call before Swap) as a PNG.
    bool SaveScreenshot(const std::filesystem::path& file, std::string* error) const;

private:
    SdlWindow() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool vsync_ = true;
    bool fullscreen_ = false;
};

// Writes RGBA rows (from the top) as a PNG through SDL2_image.
bool SavePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba,
             std::string* error);

// Keeps a loop at no more than `fps` frames a second (0: no cap) by sleeping out the rest of each frame.
class FrameLimiter {
public:
    explicit FrameLimiter(double fps = 0.0) { SetCap(fps); }
    void SetCap(double fps);
    double cap() const { return fps_; }
    // Call once per frame, after presenting.
    void Wait();

private:
    double fps_ = 0.0;
    std::chrono::steady_clock::time_point next_{};
};

}  // namespace rieles::sdl
