#pragma once
// The window backend: steps the engine's frame loop with the wall clock, feeds SDL's events (mouse as finger
// -1, touches, keys, text) into the input door with their own times, draws each frame's submissions with
// OpenGL for the main camera, and presents it with vsync and/or a frame cap.
//
// F11 switches fullscreen; F12 saves a screenshot into the data folder's "screenshots" folder.

#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "engine/backend/sdl/GlRenderer.h"
#include "engine/backend/sdl/SdlInput.h"
#include "engine/backend/sdl/SdlWindow.h"
#include "engine/render/Camera.h"

namespace rieles {
class Engine;
}

namespace rieles::sdl {

class SdlBackend {
public:
    // Opens the window; check ok() (error() says why not). `beforeInput`, when given, runs once the window
    // and its GL context are up, before SDL's input starts (see SdlStartup.h: that is where the sound,
    // opened on another thread, is waited for, and where the renderer can be warmed up meanwhile).
    SdlBackend(Engine& engine, const WindowOptions& options, double frameCap = 0.0,
               const std::function<void(GlRenderer&)>& beforeInput = {});
    ~SdlBackend();
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    bool ok() const { return window_ && glReady_; }
    const std::string& error() const { return error_; }
    SdlWindow& window() { return *window_; }
    GlRenderer& renderer() { return gl_; }
    FrameLimiter& limiter() { return limiter_; }
    SdlInput& input() { return *input_; }

    // One frame: events, the engine's frame (which draws), present. False once the window was closed or the
    // game asked to quit.
    bool Step();
    // Frames until closed or quit.
    void Run();

    // Saves the next drawn frame to `file`; `done` gets whether it worked and the path.
    void ScreenshotNextFrame(std::filesystem::path file,
                             std::function<void(bool ok, const std::filesystem::path&)> done = {});
    // Where F12 writes: <data>/screenshots/rieles-<date>-<time>.png.
    static std::filesystem::path ScreenshotPath();

    // Lets the program shorten the coming frame's step (seconds of real time); the rest carries over to the
    // next frame. For instance to land a frame exactly on a chosen clock time.
    void SetStepLimit(std::function<double(double step)> limit) { stepLimit_ = std::move(limit); }

    // What each frame cost: the time from its events to its present (the frame cap's wait left out), and the
    // textures it sent up.
    struct FrameRecord {
        float ms = 0.0f;
        std::uint32_t textureUploads = 0;
        std::uint32_t textureUploadBytes = 0;
    };
    // Off by default; on, every frame from now on is kept.
    void RecordFrames(bool on) { recordFrames_ = on; }
    const std::vector<FrameRecord>& frames() const { return frames_; }
    // Called once, right after the first frame was presented.
    void OnFirstFrame(std::function<void()> f) { firstFrame_ = std::move(f); }

    // Used when no main camera exists.
    Camera& fallbackCamera() { return fallbackCamera_; }

private:
    void Draw();
    void Apply(const RawInputEvent& e);

    Engine& engine_;
    std::unique_ptr<SdlWindow> window_;
    GlRenderer gl_;
    FrameLimiter limiter_;
    Camera fallbackCamera_;
    bool glReady_ = false;
    bool closed_ = false;
    std::string error_;
    std::unique_ptr<SdlInput> input_;
    std::function<double(double)> stepLimit_;
    double lastFrame_ = 0.0;
    bool recordFrames_ = false;
    std::vector<FrameRecord> frames_;
    std::function<void()> firstFrame_;
    bool presented_ = false;
    struct PendingShot {
        std::filesystem::path file;
        std::function<void(bool, const std::filesystem::path&)> done;
    };
    std::vector<PendingShot> shots_;  // all taken from the next drawn frame
};

}  // namespace rieles::sdl
