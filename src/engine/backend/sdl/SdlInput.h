#pragma once
// SDL's input events turned into the engine's terms: positions in drawable pixels with the origin at the
// bottom left, the mouse's left button also as finger -1, touch fingers numbered from 0, keys as KeyCode, and
// every event with the time it happened on this object's clock (seconds since it was made).

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/input/Input.h"

namespace rieles::sdl {

class SdlWindow;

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

private:
    void Translate(const void* sdlEvent, double now);
    double Stamp(std::uint32_t timestampMs, double now) const;
    glm::vec2 ToPixels(float x, float y) const;

    const SdlWindow& window_;
    std::uint64_t perfStart_ = 0;
    std::uint64_t ticksStart_ = 0;
    double lastPoll_ = 0.0;
    bool mouseDown_ = false;
    std::unordered_map<long long, int> fingers_;
    std::vector<RawInputEvent> events_;
};

}  // namespace rieles::sdl
