/*
 * Opens the desktop window with its OpenGL context, presents frames, saves pictures and paces the
 * frame loop. Create brings up video, sets the GL attributes, then makes the window and the
 * context in that order, since each step depends on the one before. A screenshot goes from the
 * back buffer through SavePng to SaveSurfacePng. FrameLimiter shares nothing with the window and
 * only sleeps between frames.
 */
#include "engine/backend/sdl/SdlWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <thread>

#include "engine/backend/sdl/GlRenderer.h"
#include "engine/backend/sdl/SdlMedia.h"
#include "engine/backend/sdl/SdlStartup.h"
#include "engine/core/StartupTrace.h"

namespace rieles::sdl {

std::unique_ptr<SdlWindow> SdlWindow::Create(const WindowOptions& o, std::string* error) {
    // Appends SDL's last error, so it must be called straight after the SDL call that failed. The
    // half-built window is released by its destructor, which skips the handles still null.
    auto fail = [&](const std::string& what) -> std::unique_ptr<SdlWindow> {
        if (error) *error = what + ": " + SDL_GetError();
        return nullptr;
    };
    if (!InitVideo(error)) return nullptr;
    // SDL reads these attributes while creating the window and the context; set later, they would
    // not affect this window.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    // This flag keeps the desktop's resolution instead of switching the display mode to the
    // requested width and height.
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                                  flags);
    if (!w->window_) return fail("window");
    StartupTrace::Mark("window");
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) return fail("OpenGL 3.3 core context");
    StartupTrace::Mark("GL context");
    SDL_GL_MakeCurrent(w->window_, w->context_);
    w->fullscreen_ = o.fullscreen;
    // The swap interval belongs to the current context, so this has to follow the context's
    // creation.
    w->SetVsync(o.vsync);
    return w;
}

SdlWindow::~SdlWindow() {
    // The context goes first, while the window it was made for still exists.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    // Video stays initialised for the life of the program: quitting it unloads the GL driver, and a new
    // window later would load it again (and leak checkers could no longer name the driver's allocations).
}

glm::ivec2 SdlWindow::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

glm::ivec2 SdlWindow::WindowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

// A drawable of 2560x1440 in a window of 1280x720 gives {2, 2}. A window with no area gives {1,
// 1}, which avoids a division by zero.
glm::vec2 SdlWindow::PixelScale() const {
    const glm::ivec2 d = DrawableSize(), w = WindowSize();
    if (w.x <= 0 || w.y <= 0) return {1.0f, 1.0f};
    return {static_cast<float>(d.x) / static_cast<float>(w.x), static_cast<float>(d.y) / static_cast<float>(w.y)};
}

// vsync_ records what the driver accepted, not what was asked: it is false when both intervals are
// refused, and true when turning vsync off is refused.
void SdlWindow::SetVsync(bool on) {
    // Adaptive vsync first when asked for; plain vsync when that is refused.
    if (on) vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    else vsync_ = SDL_GL_SetSwapInterval(0) != 0;
}

void SdlWindow::ToggleFullscreen() {
    fullscreen_ = !fullscreen_;
    // The flag is flipped before the call so that it can choose the mode, and flipped back when
    // SDL refuses, so it keeps matching the window.
    if (SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) fullscreen_ = !fullscreen_;
}

void SdlWindow::Swap() { SDL_GL_SwapWindow(window_); }

// glGetString gives null when no context is current; a "?" then stands in for that part.
std::string SdlWindow::GlRendererName() const {
    const auto* r = glGetString(GL_RENDERER);
    const auto* v = glGetString(GL_VERSION);
    return std::string(r ? reinterpret_cast<const char*>(r) : "?") + " / " + (v ? reinterpret_cast<const char*>(v) : "?");
}

bool SdlWindow::SaveScreenshot(const std::filesystem::path& file, std::string* error) const {
    const glm::ivec2 size = DrawableSize();
    glReadBuffer(GL_BACK);
    // The window shows the colours only: whatever blending left in the frame's alpha is not part of the picture.
    std::vector<std::uint8_t> px = GlRenderer::ReadPixels(size.x, size.y);
    for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    return SavePng(file, size.x, size.y, px, error);
}

bool SavePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba,
             std::string* error) {
    // A larger buffer is accepted, a shorter one is not: 2x2 pixels need at least 16 bytes.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        if (error) *error = "no pixels to save";
        return false;
    }
    // The surface borrows the caller's pixels instead of copying them, so `rgba` must outlive it.
    // The const_cast is there because SDL takes a plain pointer; the pixels are only read for
    // saving.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height, 32,
                                                        width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        if (error) *error = SDL_GetError();
        return false;
    }
    // Written next to the target and renamed into place, so a crash never leaves half a picture.
    std::error_code ec;
    // A failure to make the directories is not reported here; writing the file then fails and
    // gives the reason.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path temp = file.string() + ".tmp";
    const bool ok = SaveSurfacePng(s, temp, error);
    SDL_FreeSurface(s);
    if (!ok) {
        // The removal reports into `ec`, so the reason SaveSurfacePng left in `error` survives.
        std::filesystem::remove(temp, ec);
        return false;
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        if (error) *error = ec.message();
        return false;
    }
    return true;
}

// Zero, negative and NaN values all mean no cap. Clearing next_ makes the following Wait start a
// new schedule at the new rate.
void FrameLimiter::SetCap(double fps) {
    fps_ = fps > 0.0 ? fps : 0.0;
    next_ = {};
}

void FrameLimiter::Wait() {
    if (fps_ <= 0.0) return;
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / fps_));
    const auto now = clock::now();
    // Deadlines advance by whole periods, so small delays are made up. At 50 fps the period is 20
    // ms: arriving 5 ms after the last deadline leaves 15 ms to sleep, while arriving 30 ms after
    // it restarts the schedule from now, so that no burst of unslept frames follows.
    if (next_ == clock::time_point{} || now - next_ > period) next_ = now;  // first frame, or fell far behind
    next_ += period;
    std::this_thread::sleep_until(next_);
}

}  // namespace rieles::sdl
