#pragma once
// SDL's input events turned into the engine's terms: positions in drawable pixels with the origin at the
// bottom left, the mouse's left button also as finger -1, touch fingers numbered from 0, keys as KeyCode, and
// every event with the time it happened on this object's clock (seconds since it was made).
//
// When it happened: SDL stamps an event when it is pumped, once a frame, so a press can look up to a frame
// late. On an X display on this machine, keys and mouse buttons carry the X server's own time of the press
// (milliseconds of the system's monotonic clock), which is used instead; a time that does not fit between the
// previous poll and now (a remote server, another clock) falls back to the pump's time.

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backend/sdl/SdlGamepads.h"
#include "engine/input/Input.h"

namespace rieles::sdl {

class SdlWindow;

// An X server time (milliseconds of the monotonic clock, in 32 bits that wrap) on a local clock that showed
// `localNow` seconds when the monotonic clock showed `monotonicMs`.
double ServerTimeOnLocalClock(std::uint32_t serverMs, double monotonicMs, double localNow);

struct RawInputEvent {
    enum class Kind {
        Quit,
        FocusLost,
        PointerDown,  // a finger or the mouse's left button (finger -1)
        PointerMove,
        PointerUp,
        MouseMove,
        MouseButtonDown,
        MouseButtonUp,
        KeyDown,  // no repeats
        KeyUp,
        Text,
        DropFile,  // the path in `text`
    };
    Kind kind = Kind::Quit;
    int fingerId = 0;
    int button = 0;  // 0 left, 1 right, 2 middle
    glm::vec2 position{0.0f};
    KeyCode key = KeyCode::None;
    std::string text;
    double time = 0.0;
};

class SdlInput {
public:
    explicit SdlInput(const SdlWindow& window);

    // Seconds since this object was made.
    double Now() const;
    // Takes every waiting event; times are clamped to [the previous poll, now].
    const std::vector<RawInputEvent>& Poll();

    // Whether presses take the display server's own times where it gives them (on by default; off: the
    // time each event was pumped, as SDL stamps it).
    void SetServerTimes(bool on) { serverTimes_ = on && serverTimesAvailable_; }
    bool serverTimes() const { return serverTimes_; }

private:
    void Translate(const void* sdlEvent, double now);
    double Stamp(std::uint32_t timestampMs, double now) const;
    // The time of the X event behind the SDL events that follow it, or a negative value.
    double ServerStamp(std::uint32_t serverMs) const;
    glm::vec2 ToPixels(float x, float y) const;

    const SdlWindow& window_;
    std::uint64_t perfStart_ = 0;
    std::uint64_t ticksStart_ = 0;
    double lastPoll_ = 0.0;
    bool serverTimesAvailable_ = false;
    bool serverTimes_ = false;
    double monotonicMsAtPoll_ = 0.0;  // the system's monotonic clock, read with `pollNow_`
    double pollNow_ = 0.0;
    double serverTime_ = -1.0;  // of the X event being translated (negative: none)
    bool mouseDown_ = false;
    std::unordered_map<long long, int> fingers_;
    std::vector<RawInputEvent> events_;
    SdlGamepads gamepads_;  // controller buttons arrive as keys
    std::vector<std::pair<KeyCode, bool>> padKeys_;
};

}  // namespace rieles::sdl
