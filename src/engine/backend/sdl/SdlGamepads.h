#pragma once
// Game controllers (SDL's GameController layer: any pad SDL knows, laid out as an Xbox pad) as keys of the
// engine: buttons become the Gamepad* key codes, the left stick and the pad's triggers press the d-pad and
// trigger keys past a threshold (with hysteresis, so a stick resting near it does not chatter). Several
// controllers act as one: a key is down while any of them holds it. A controller that goes away lets go of
// everything it held.

#include "engine/input/Input.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace rieles::sdl {

class SdlGamepads {
public:
    static constexpr int kPressAt = 16000;    // of 32767
    static constexpr int kReleaseAt = 9000;

    // Starts SDL's controller layer (controllers already plugged in arrive as device events).
    SdlGamepads();
    ~SdlGamepads();
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;

    // Turns one SDL event into key changes (appended to `out` as key and down); false when the event is not
    // a controller's.
    bool Translate(const void* sdlEvent, std::vector<std::pair<KeyCode, bool>>& out);
    std::size_t connected() const { return open_.size(); }

private:
    void Set(std::int32_t pad, KeyCode key, bool down, std::vector<std::pair<KeyCode, bool>>& out);
    void Axis(std::int32_t pad, int axis, int value, std::vector<std::pair<KeyCode, bool>>& out);
    std::map<std::int32_t, void*> open_;                 // instance id → SDL_GameController
    std::map<std::int32_t, std::set<KeyCode>> held_;     // per controller
    std::map<KeyCode, int> holders_;                     // how many controllers hold a key
    bool started_ = false;
};

}  // namespace rieles::sdl
