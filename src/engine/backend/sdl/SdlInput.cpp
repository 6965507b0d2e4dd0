/*
 * Empties SDL's event queue once per Poll into a list of RawInputEvent. Poll reads the clocks for
 * the batch, then Translate offers each event to the gamepads first and converts the rest itself.
 * A window system event leaves its time in serverTime_, which Stamp prefers over SDL's own for the
 * events that follow. The mouse button state and the finger numbers carry over between polls,
 * while the returned list is refilled by the next Poll.
 */
#include "engine/backend/sdl/SdlInput.h"

#include <SDL.h>

#include <time.h>

#include <algorithm>
#include <cstdint>

#include "engine/backend/sdl/SdlWindow.h"
#include "engine/backend/sdl/X11EventTime.h"

namespace rieles::sdl {
namespace {

// Letters, digits and F1 to F12 have consecutive codes in SDL, so an offset is enough: SDLK_c is
// SDLK_a + 2 and gives KeyCode::A + 2. KeyCode has to keep these runs in the same order. Keys not
// listed give None, which Translate drops.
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

double MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// How far before the previous poll a server time may lie and still be taken (clamped to that poll): an event
// can reach the client's queue just after a poll read it.
constexpr double kServerSlack = 0.050;

}  // namespace

// Both SDL clocks are read together here, so times from Now() and times derived from SDL's ticks
// start from the same zero.
SdlInput::SdlInput(const SdlWindow& window)
    : window_(window), perfStart_(SDL_GetPerformanceCounter()), ticksStart_(SDL_GetTicks64()) {
    serverTimesAvailable_ = OnX11(window.handle());
    // SDL does not deliver these events unless asked, and they are what carries the server's
    // times.
    if (serverTimesAvailable_) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    serverTimes_ = serverTimesAvailable_;
    monotonicMsAtPoll_ = MonotonicMs();
    pollNow_ = Now();
}

double SdlInput::Now() const {
    return static_cast<double>(SDL_GetPerformanceCounter() - perfStart_) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// Without a server time, SDL's stamp is moved to this clock: 3700 with ticksStart_ at 1200 gives
// 2.5 seconds. The clamp keeps an event from being dated before the previous poll or after the
// current one.
double SdlInput::Stamp(std::uint32_t timestampMs, double now) const {
    const double t = serverTime_ >= 0.0 ? serverTime_
                                        : (static_cast<double>(timestampMs) - static_cast<double>(ticksStart_)) / 1000.0;
    return std::clamp(t, lastPoll_, now);
}

// For serverMs 5000, monotonicMs 5010.25 and localNow 2.0, ago is 10 and eventMs is 5000.5, so the
// event lies 9.75 ms back, at 1.99025.
double ServerTimeOnLocalClock(std::uint32_t serverMs, double monotonicMs, double localNow) {
    // The server keeps whole milliseconds of the monotonic clock in 32 bits: the press happened somewhere in
    // that millisecond, so its middle is taken.
    const auto nowMs = static_cast<std::uint64_t>(monotonicMs);
    // The unsigned difference stays right across the wrap: 4 minus 4294967290 gives 10. Read as
    // signed, a server time slightly ahead comes out as a small negative number and not a huge
    // one.
    const auto ago = static_cast<std::int32_t>(static_cast<std::uint32_t>(nowMs) - serverMs);  // wraps
    const double eventMs = static_cast<double>(nowMs) - static_cast<double>(ago) + 0.5;
    return localNow - (monotonicMs - eventMs) / 1000.0;
}

// With the previous poll at 2.000, a time of 1.960 is accepted and later lifted to 2.000 by Stamp,
// while 1.940 gives -1, which makes Stamp use SDL's time.
double SdlInput::ServerStamp(std::uint32_t serverMs) const {
    // The two clocks are paired afresh at every poll.
    const double t = ServerTimeOnLocalClock(serverMs, monotonicMsAtPoll_, pollNow_);
    if (t < lastPoll_ - kServerSlack || t > pollNow_ + 0.002) return -1.0;  // not this machine's clock
    return t;
}

// The y axis is flipped as well as scaled: with a scale of 2 and a drawable height of 1200, (100,
// 50) becomes (200, 1100).
glm::vec2 SdlInput::ToPixels(float x, float y) const {
    const glm::vec2 scale = window_.PixelScale();
    return {x * scale.x, static_cast<float>(window_.DrawableSize().y) - y * scale.y};
}

const std::vector<RawInputEvent>& SdlInput::Poll() {
    events_.clear();
    // SDL_PeepEvents does not pump by itself, so this has to come first. The clock is read after
    // it, so that the events just stamped do not lie ahead of `now`.
    SDL_PumpEvents();
    const double now = Now();
    // Read right beside `now`, since a gap between the two readings would shift every server time
    // by as much.
    monotonicMsAtPoll_ = MonotonicMs();
    pollNow_ = now;
    serverTime_ = -1.0;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Translate(&e, now);
    // Set only after the loop, because Stamp and ServerStamp compare against the previous poll
    // while events are translated.
    lastPoll_ = now;
    return events_;
}

void SdlInput::Translate(const void* raw, double now) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    using K = RawInputEvent::Kind;
    // The reference is good only until the next call, as growing the vector may move its elements.
    // Fill in one event before adding another.
    auto add = [&](K kind, double t) -> RawInputEvent& {
        events_.push_back({});
        events_.back().kind = kind;
        events_.back().time = t;
        return events_.back();
    };
    padKeys_.clear();
    // One controller event may change several keys or none; it is used up here either way.
    if (gamepads_.Translate(raw, padKeys_)) {
        for (const auto& [key, down] : padKeys_) add(down ? K::KeyDown : K::KeyUp, Stamp(e.common.timestamp, now)).key = key;
        return;
    }
    switch (e.type) {
        case SDL_SYSWMEVENT:
            // Comes just before the SDL events made from the same X event.
            serverTime_ = -1.0;
            // A message without an input time leaves serverTime_ negative, so the events after it
            // go back to SDL's stamp.
            if (serverTimes_)
                if (auto ms = X11InputTime(e.syswm.msg)) serverTime_ = ServerStamp(*ms);
            break;
        case SDL_QUIT: add(K::Quit, now); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) add(K::FocusLost, Stamp(e.window.timestamp, now));
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const KeyCode k = MapKey(e.key.keysym.sym);
            // Repeats of a held key stop here, though the text it types still arrives through
            // SDL_TEXTINPUT.
            if (k == KeyCode::None || e.key.repeat) break;
            add(e.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp, Stamp(e.key.timestamp, now)).key = k;
            break;
        }
        case SDL_TEXTINPUT: add(K::Text, Stamp(e.text.timestamp, now)).text = e.text.text; break;
        case SDL_DROPFILE:
            if (e.drop.file) {
                add(K::DropFile, Stamp(e.drop.timestamp, now)).text = e.drop.file;
                SDL_free(e.drop.file);  // the event hands its copy of the path over
            }
            break;
        case SDL_DROPTEXT:  // dragged text names no file; its copy is freed all the same
            if (e.drop.file) SDL_free(e.drop.file);
            break;
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // a finger, reported as such
            const double t = Stamp(e.motion.timestamp, now);
            const glm::vec2 p = ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            add(K::MouseMove, t).position = p;
            // The finger moves only while the left button is down; the plain mouse move is
            // reported in both cases.
            if (mouseDown_) {
                auto& m = add(K::PointerMove, t);
                m.position = p;
                m.fingerId = kMouseFingerId;
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const double t = Stamp(e.button.timestamp, now);
            const glm::vec2 p = ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            // Buttons other than left and right all become 2, the side buttons included.
            const int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
            auto& b = add(down ? K::MouseButtonDown : K::MouseButtonUp, t);
            b.position = p;
            b.button = button;
            // Comparing with mouseDown_ keeps finger presses and releases paired: a release whose
            // press was not seen gives no PointerUp.
            if (button == 0 && down != mouseDown_) {
                auto& m = add(down ? K::PointerDown : K::PointerUp, t);
                m.position = p;
                m.fingerId = kMouseFingerId;
                mouseDown_ = down;
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // the mouse, already reported
            const double t = Stamp(e.tfinger.timestamp, now);
            const glm::ivec2 size = window_.DrawableSize();
            // SDL gives finger positions as fractions of the window with y downward: (0.25, 0.1)
            // in 800 by 600 becomes (200, 540).
            const glm::vec2 p{e.tfinger.x * static_cast<float>(size.x), (1.0f - e.tfinger.y) * static_cast<float>(size.y)};
            const auto sdlId = static_cast<long long>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                // With fingers 0 and 1 down, lifting 0 frees its number, and the next finger takes
                // 0 again while the other stays 1.
                int id = 0;  // the lowest finger number not in use
                while (std::any_of(fingers_.begin(), fingers_.end(), [id](const auto& f) { return f.second == id; })) ++id;
                fingers_[sdlId] = id;
                auto& d = add(K::PointerDown, t);
                d.position = p;
                d.fingerId = id;
            } else if (auto it = fingers_.find(sdlId); it != fingers_.end()) {
                // Reached only for a finger whose press was seen; movement or lifting of an
                // unknown one is dropped.
                auto& m = add(e.type == SDL_FINGERMOTION ? K::PointerMove : K::PointerUp, t);
                m.position = p;
                m.fingerId = it->second;
                // Erased last, since the number is read through `it` just above.
                if (e.type == SDL_FINGERUP) fingers_.erase(it);
            }
            break;
        }
        default: break;
    }
}

}  // namespace rieles::sdl
