/*
 * Runs the frame loop: Step polls the input, hands each event to Apply, which forwards it to
 * InputInjector, then runs one engine frame and swaps the window. Drawing comes back through the
 * render callback set in the constructor, so the picture is made inside the engine's frame and
 * before the swap. Screenshots are queued and taken at the end of Draw. The backend's clock is the
 * input object's, which also serves as the engine's real time.
 */
#include "engine/backend/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/StartupTrace.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Graphics.h"

namespace rieles::sdl {

// Returns early when the window or GL fails, which leaves ok() false and input_ null. Step checks
// ok() before touching input_, and callers of input() have to do the same.
SdlBackend::SdlBackend(Engine& engine, const WindowOptions& options, double frameCap,
                       const std::function<void(GlRenderer&)>& beforeInput)
    : engine_(engine), limiter_(frameCap) {
    window_ = SdlWindow::Create(options, &error_);
    if (!window_) return;
    glReady_ = gl_.Init(&error_);
    if (!glReady_) return;
    StartupTrace::Mark("shaders");
    if (beforeInput) beforeInput(gl_);
    SDL_StartTextInput();
    input_ = std::make_unique<SdlInput>(*window_);
    // Real time and the frame clock share their origin: the moment the window opened.
    Time::SetRealtimeSource([this] { return input_->Now(); });
    lastFrame_ = 0.0;
    engine_.SetRenderCallback([this] { Draw(); });
}

// Both callbacks capture this, so they are taken away before the members they use are destroyed.
SdlBackend::~SdlBackend() {
    engine_.SetRenderCallback({});
    Time::SetRealtimeSource({});
}

void SdlBackend::Apply(const RawInputEvent& e) {
    using K = RawInputEvent::Kind;
    switch (e.kind) {
        case K::Quit: closed_ = true; break;
        // Releases made while another window has the focus may never arrive here, so whatever is
        // held is let go now.
        case K::FocusLost: InputInjector::ReleaseAll(e.time); break;
        case K::PointerDown: InputInjector::TouchBegin(e.fingerId, e.position, e.time); break;
        case K::PointerMove: InputInjector::TouchMove(e.fingerId, e.position, e.time); break;
        case K::PointerUp: InputInjector::TouchEnd(e.fingerId, e.position, e.time); break;
        case K::MouseMove: InputInjector::MouseMove(e.position, e.time); break;
        case K::MouseButtonDown:
            // The position goes first, so the button counts at the place of the click even when no
            // motion event came before it.
            InputInjector::MouseMove(e.position, e.time);
            InputInjector::MouseButtonDown(e.button, e.time);
            break;
        case K::MouseButtonUp:
            InputInjector::MouseMove(e.position, e.time);
            InputInjector::MouseButtonUp(e.button, e.time);
            break;
        case K::KeyDown:
            if (e.key == KeyCode::F11) window_->ToggleFullscreen();
            if (e.key == KeyCode::F12) {
                // Events are applied before the engine's frame, so the shot is taken from the
                // frame drawn in this same Step. The key press is still passed on below.
                ScreenshotNextFrame(ScreenshotPath(), [](bool ok, const std::filesystem::path& p) {
                    if (ok) std::printf("rieles: screenshot saved to %s\n", p.c_str());
                });
            }
            InputInjector::KeyDown(e.key, e.time);
            break;
        case K::KeyUp: InputInjector::KeyUp(e.key, e.time); break;
        case K::Text: InputInjector::Text(e.text, e.time); break;
        case K::DropFile: InputInjector::DropFile(e.text, e.time); break;
    }
}

void SdlBackend::Draw() {
    if (!presented_) StartupTrace::Mark("first frame: updates done");
    const glm::ivec2 size = window_->DrawableSize();
    Camera* cam = Camera::Main();
    if (!cam) cam = &fallbackCamera_;
    // Written at each draw, so a resize or fullscreen switch takes effect with the next one.
    cam->pixelWidth = size.x;
    cam->pixelHeight = size.y;
    gl_.ResetStats();
    gl_.Clear(cam->backgroundColor, size.x, size.y);
    gl_.Render(Graphics::Pending(), *cam);
    if (!presented_) StartupTrace::Mark("first frame: GL calls made");
    Graphics::EndFrame();
    std::vector<PendingShot> shots;
    // Swapped out before the loop: a callback that asks for another screenshot then adds to the
    // next frame's list, not to the one being walked.
    shots.swap(shots_);
    for (auto& shot : shots) {
        std::string err;
        const bool ok = window_->SaveScreenshot(shot.file, &err);
        if (!ok) Log::Error("screenshot {} failed: {}", shot.file.string(), err);
        if (shot.done) shot.done(ok, shot.file);
    }
}

bool SdlBackend::Step() {
    if (!ok() || closed_) return false;
    const double now = input_->Now();
    for (const auto& e : input_->Poll()) Apply(e);
    if (closed_) return false;
    double dt = std::max(now - lastFrame_, 0.0);
    // lastFrame_ advances only by the shortened step. With lastFrame_ at 10.000 and now at 10.050,
    // a limit of 0.020 moves it to 10.020, and the other 0.030 is part of the next dt. The max
    // above keeps dt from going below 0, as clamp needs its upper bound to be no less than its
    // lower one.
    if (stepLimit_) dt = std::clamp(stepLimit_(dt), 0.0, dt);
    lastFrame_ += dt;
    // Draw resets the counts too; doing it here keeps a frame in which Draw does not run from
    // recording the previous frame's uploads.
    gl_.ResetStats();
    engine_.RunFrame(dt);
    window_->Swap();
    if (!presented_) {
        presented_ = true;
        StartupTrace::Mark("first frame presented");
    }
    if (recordFrames_) {
        const auto& stats = gl_.stats();
        frames_.push_back({static_cast<float>((input_->Now() - now) * 1000.0),
                           static_cast<std::uint32_t>(stats.textureUploads),
                           static_cast<std::uint32_t>(stats.textureUploadBytes)});
    }
    // The member is emptied before the call, so the callback runs once, and one set from inside it
    // is kept for the next Step.
    if (firstFrame_) std::exchange(firstFrame_, {})();
    limiter_.Wait();
    return !closed_ && !engine_.QuitRequested() && !engine_.HasQuit();
}

void SdlBackend::Run() {
    while (Step()) {
    }
}

void SdlBackend::ScreenshotNextFrame(std::filesystem::path file,
                                     std::function<void(bool, const std::filesystem::path&)> done) {
    shots_.push_back(PendingShot{std::move(file), std::move(done)});
}

std::filesystem::path SdlBackend::ScreenshotPath() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // With a four-digit year the name takes 26 characters and the closing zero, well within the
    // buffer. Its fields run from year to second, so names sort by time.
    char name[64];
    std::strftime(name, sizeof name, "rieles-%Y%m%d-%H%M%S.png", &local);
    return Paths::DataDir() / "screenshots" / name;
}

}  // namespace rieles::sdl
