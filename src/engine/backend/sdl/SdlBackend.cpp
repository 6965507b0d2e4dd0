#include "engine/backend/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Graphics.h"

namespace rieles::sdl {
namespace {

KeyCode MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_ESCAPE: case SDLK_AC_BACK: return KeyCode::Escape;
        case SDLK_RETURN: case SDLK_KP_ENTER: return KeyCode::Return;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_PAGEUP: return KeyCode::PageUp;
        case SDLK_PAGEDOWN: return KeyCode::PageDown;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        default: return KeyCode::None;
    }
}

}  // namespace

SdlBackend::SdlBackend(Engine& engine, const WindowOptions& options, double frameCap)
    : engine_(engine), limiter_(frameCap) {
    window_ = SdlWindow::Create(options, &error_);
    if (!window_) return;
    glReady_ = gl_.Init(&error_);
    if (!glReady_) return;
    SDL_EventState(SDL_TEXTINPUT, SDL_ENABLE);
    SDL_StartTextInput();
    perfStart_ = SDL_GetPerformanceCounter();
    ticksStart_ = SDL_GetTicks64();
    // Real time and the frame clock share their origin: the moment the window opened.
    Time::SetRealtimeSource([this] { return Now(); });
    lastFrame_ = 0.0;
    engine_.SetRenderCallback([this] { Draw(); });
}

SdlBackend::~SdlBackend() {
    engine_.SetRenderCallback({});
    Time::SetRealtimeSource({});
}

double SdlBackend::Now() const {
    return static_cast<double>(SDL_GetPerformanceCounter() - perfStart_) / static_cast<double>(SDL_GetPerformanceFrequency());
}

double SdlBackend::EventTime(unsigned int timestampMs, double now) const {
    const double t = (static_cast<double>(timestampMs) - static_cast<double>(ticksStart_)) / 1000.0;
    return std::clamp(t, lastFrame_, now);  // never before the last frame, never in the future
}

glm::vec2 SdlBackend::ToPixels(float x, float y) const {
    const glm::vec2 scale = window_->PixelScale();
    const float h = static_cast<float>(window_->DrawableSize().y);
    return {x * scale.x, h - y * scale.y};
}

void SdlBackend::Handle(const SDL_Event& e, double now) {
    switch (e.type) {
        case SDL_QUIT: closed_ = true; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) InputInjector::ReleaseAll(EventTime(e.window.timestamp, now));
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const double t = EventTime(e.key.timestamp, now);
            const KeyCode k = MapKey(e.key.keysym.sym);
            if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                if (k == KeyCode::F11) window_->ToggleFullscreen();
                if (k == KeyCode::F12) {
                    ScreenshotNextFrame(ScreenshotPath(), [](bool ok, const std::filesystem::path& p) {
                        if (ok) std::printf("rieles: screenshot saved to %s\n", p.c_str());
                    });
                }
            }
            if (k == KeyCode::None || e.key.repeat) break;
            if (e.type == SDL_KEYDOWN) InputInjector::KeyDown(k, t);
            else InputInjector::KeyUp(k, t);
            break;
        }
        case SDL_TEXTINPUT: InputInjector::Text(e.text.text, EventTime(e.text.timestamp, now)); break;
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            const double t = EventTime(e.motion.timestamp, now);
            const glm::vec2 p = ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            InputInjector::MouseMove(p, t);
            if (mouseDown_) InputInjector::TouchMove(kMouseFingerId, p, t);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;  // already reported as a touch
            const double t = EventTime(e.button.timestamp, now);
            const glm::vec2 p = ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            const int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
            InputInjector::MouseMove(p, t);
            if (e.type == SDL_MOUSEBUTTONDOWN) InputInjector::MouseButtonDown(button, t);
            else InputInjector::MouseButtonUp(button, t);
            if (button == 0) {
                if (e.type == SDL_MOUSEBUTTONDOWN && !mouseDown_) InputInjector::TouchBegin(kMouseFingerId, p, t);
                if (e.type == SDL_MOUSEBUTTONUP && mouseDown_) InputInjector::TouchEnd(kMouseFingerId, p, t);
                mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // the mouse, already reported
            const double t = EventTime(e.tfinger.timestamp, now);
            const glm::ivec2 size = window_->DrawableSize();
            const glm::vec2 p{e.tfinger.x * static_cast<float>(size.x), (1.0f - e.tfinger.y) * static_cast<float>(size.y)};
            const long long sdlId = static_cast<long long>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                int id = 0;  // the lowest finger number not in use
                while (std::any_of(fingers_.begin(), fingers_.end(), [id](const auto& f) { return f.second == id; })) ++id;
                fingers_[sdlId] = id;
                InputInjector::TouchBegin(id, p, t);
            } else if (auto it = fingers_.find(sdlId); it != fingers_.end()) {
                if (e.type == SDL_FINGERMOTION) {
                    InputInjector::TouchMove(it->second, p, t);
                } else {
                    InputInjector::TouchEnd(it->second, p, t);
                    fingers_.erase(it);
                }
            }
            break;
        }
        default: break;
    }
}

void SdlBackend::Draw() {
    const glm::ivec2 size = window_->DrawableSize();
    Camera* cam = Camera::Main();
    if (!cam) cam = &fallbackCamera_;
    cam->pixelWidth = size.x;
    cam->pixelHeight = size.y;
    gl_.ResetStats();
    gl_.Clear(cam->backgroundColor, size.x, size.y);
    gl_.Render(Graphics::Pending(), *cam);
    Graphics::EndFrame();
    if (shot_) {
        std::string err;
        const bool ok = window_->SaveScreenshot(shot_->file, &err);
        if (!ok) Log::Error("screenshot {} failed: {}", shot_->file.string(), err);
        if (shot_->done) shot_->done(ok, shot_->file);
        shot_.reset();
    }
}

bool SdlBackend::Step() {
    if (!ok() || closed_) return false;
    const double now = Now();
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e, now);
    if (closed_) return false;
    const double dt = std::max(now - lastFrame_, 0.0);
    lastFrame_ = now;
    engine_.RunFrame(dt);
    window_->Swap();
    limiter_.Wait();
    return !closed_ && !engine_.QuitRequested() && !engine_.HasQuit();
}

void SdlBackend::Run() {
    while (Step()) {
    }
}

void SdlBackend::ScreenshotNextFrame(std::filesystem::path file,
                                     std::function<void(bool, const std::filesystem::path&)> done) {
    shot_ = PendingShot{std::move(file), std::move(done)};
}

std::filesystem::path SdlBackend::ScreenshotPath() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    std::strftime(name, sizeof name, "rieles-%Y%m%d-%H%M%S.png", &local);
    return Paths::DataDir() / "screenshots" / name;
}

}  // namespace rieles::sdl
