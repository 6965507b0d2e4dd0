/*
 * Turns SDL's controller events into presses and releases of engine keys. Translate sorts the
 * events: device events open or close a controller, buttons go straight to Set, and sticks and
 * triggers pass through Axis, which calls Set when a threshold is crossed. Set keeps two records
 * in step, the keys held by each controller and the number of controllers holding each key, and
 * reports a change only when that number leaves zero or returns to it.
 */
#include "engine/backend/sdl/SdlGamepads.h"

#include "engine/core/Log.h"

#include <SDL.h>

namespace rieles::sdl {
namespace {

// Buttons without an engine key give None, which Set ignores.
KeyCode ButtonKey(int b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return KeyCode::GamepadA;
        case SDL_CONTROLLER_BUTTON_B: return KeyCode::GamepadB;
        case SDL_CONTROLLER_BUTTON_X: return KeyCode::GamepadX;
        case SDL_CONTROLLER_BUTTON_Y: return KeyCode::GamepadY;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return KeyCode::GamepadLeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return KeyCode::GamepadRightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return KeyCode::GamepadDpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return KeyCode::GamepadDpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return KeyCode::GamepadDpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return KeyCode::GamepadDpadRight;
        case SDL_CONTROLLER_BUTTON_START: return KeyCode::GamepadStart;
        case SDL_CONTROLLER_BUTTON_BACK: return KeyCode::GamepadBack;
        default: return KeyCode::None;
    }
}

}  // namespace

SdlGamepads::SdlGamepads() {
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!started_) Log::Warning("game controllers unavailable: {}", SDL_GetError());
}

// Controllers are closed while the subsystem is still up. SDL counts the starts of a subsystem, so
// it is quit only if the constructor's start succeeded.
SdlGamepads::~SdlGamepads() {
    for (auto& [id, gc] : open_) SDL_GameControllerClose(static_cast<SDL_GameController*>(gc));
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// When two controllers press the same key, the count goes 0 to 1 (reported) and 1 to 2 (silent);
// the releases go 2 to 1 (silent) and 1 to 0 (reported).
void SdlGamepads::Set(std::int32_t pad, KeyCode key, bool down, std::vector<std::pair<KeyCode, bool>>& out) {
    if (key == KeyCode::None) return;
    auto& mine = held_[pad];
    // A change to the state this controller already has is dropped, so a controller counts at most
    // once per key.
    if (down == (mine.count(key) > 0)) return;
    int& n = holders_[key];
    if (down) {
        mine.insert(key);
        if (n++ == 0) out.push_back({key, true});
    } else {
        mine.erase(key);
        if (--n == 0) out.push_back({key, false});
    }
}

// A key goes down at 16000, stays down at 12000 and comes up at 8999. Each stick axis feeds two
// keys with opposite signs, so a jump from full left to full right in one event releases the left
// key and presses the right one.
void SdlGamepads::Axis(std::int32_t pad, int axis, int v, std::vector<std::pair<KeyCode, bool>>& out) {
    auto edge = [&](KeyCode key, int along) {  // along: the value in the key's own direction
        const bool held = held_[pad].count(key) > 0;
        if (!held && along >= kPressAt) Set(pad, key, true, out);
        if (held && along < kReleaseAt) Set(pad, key, false, out);
    };
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            edge(KeyCode::GamepadDpadLeft, -v);
            edge(KeyCode::GamepadDpadRight, v);
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:  // positive is down
            edge(KeyCode::GamepadDpadUp, -v);
            edge(KeyCode::GamepadDpadDown, v);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: edge(KeyCode::GamepadLeftTrigger, v); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: edge(KeyCode::GamepadRightTrigger, v); break;
        default: break;
    }
}

bool SdlGamepads::Translate(const void* raw, std::vector<std::pair<KeyCode, bool>>& out) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            if (SDL_GameController* gc = SDL_GameControllerOpen(e.cdevice.which)) {
                // In this event `which` is a device index, while the later events carry the
                // instance id, so the id is looked up here to serve as the key of the maps.
                const std::int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
                if (open_.count(id)) SDL_GameControllerClose(gc);  // already open: SDL keeps one reference
                else open_[id] = gc;
                Log::Debug("game controller connected: {}", SDL_GameControllerName(gc) ? SDL_GameControllerName(gc) : "?");
            } else {
                Log::Warning("game controller {} cannot be opened: {}", e.cdevice.which, SDL_GetError());
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            const std::int32_t id = e.cdevice.which;
            // A copy, because Set erases from held_[id] during the loop. Going through Set also
            // lowers the shared counts, so a key that another controller holds stays down.
            const std::set<KeyCode> keys = held_[id];
            for (KeyCode k : keys) Set(id, k, false, out);
            held_.erase(id);
            if (auto it = open_.find(id); it != open_.end()) {
                SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
                open_.erase(it);
            }
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            Set(e.cbutton.which, ButtonKey(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN, out);
            return true;
        case SDL_CONTROLLERAXISMOTION: Axis(e.caxis.which, e.caxis.axis, e.caxis.value, out); return true;
        default: return false;
    }
}

}  // namespace rieles::sdl
