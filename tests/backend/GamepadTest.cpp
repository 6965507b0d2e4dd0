// Game controller events become keys: buttons, the left stick with its hysteresis, the triggers, several
// controllers holding one key, and a controller that goes away while it holds keys.

#include "engine/backend/sdl/SdlGamepads.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace rieles::sdl {
namespace {

SDL_Event Boton(int pad, int button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}

SDL_Event Eje(int pad, int axis, int value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = static_cast<Sint16>(value);
    return e;
}

SDL_Event Quitado(int pad) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    e.cdevice.which = pad;
    return e;
}

TEST(Gamepads, EventsBecomeKeys) {
    using K = KeyCode;
    using Cambios = std::vector<std::pair<KeyCode, bool>>;
    struct Paso {
        SDL_Event e;
        Cambios cambios;
    } pasos[] = {
        {Boton(0, SDL_CONTROLLER_BUTTON_A, true), {{K::GamepadA, true}}},
        {Boton(0, SDL_CONTROLLER_BUTTON_A, true), {}},                     // a repeat changes nothing
        {Boton(1, SDL_CONTROLLER_BUTTON_A, true), {}},                     // a second pad on the same key
        {Boton(0, SDL_CONTROLLER_BUTTON_A, false), {}},                    // still held by pad 1
        {Boton(1, SDL_CONTROLLER_BUTTON_A, false), {{K::GamepadA, false}}},
        {Boton(0, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true), {{K::GamepadDpadLeft, true}}},
        {Boton(0, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false), {{K::GamepadDpadLeft, false}}},
        {Eje(0, SDL_CONTROLLER_AXIS_LEFTX, 12000), {}},                    // short of the threshold
        {Eje(0, SDL_CONTROLLER_AXIS_LEFTX, 20000), {{K::GamepadDpadRight, true}}},
        {Eje(0, SDL_CONTROLLER_AXIS_LEFTX, 12000), {}},                    // hysteresis: still held
        {Eje(0, SDL_CONTROLLER_AXIS_LEFTX, -20000), {{K::GamepadDpadRight, false}, {K::GamepadDpadLeft, true}}},
        {Eje(0, SDL_CONTROLLER_AXIS_LEFTX, 0), {{K::GamepadDpadLeft, false}}},
        {Eje(0, SDL_CONTROLLER_AXIS_LEFTY, 30000), {{K::GamepadDpadDown, true}}},  // stick down is positive
        {Eje(0, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767), {{K::GamepadRightTrigger, true}}},
        {Boton(0, SDL_CONTROLLER_BUTTON_START, true), {{K::GamepadStart, true}}},
        {Quitado(0), {{K::GamepadDpadDown, false}, {K::GamepadRightTrigger, false}, {K::GamepadStart, false}}},
        {Boton(0, SDL_CONTROLLER_BUTTON_GUIDE, true), {}},                 // not a key of the game
    };
    SdlGamepads pads;
    int i = 0;
    for (const Paso& p : pasos) {
        Cambios out;
        EXPECT_TRUE(pads.Translate(&p.e, out)) << "step " << i;
        std::sort(out.begin(), out.end());
        Cambios esperado = p.cambios;
        std::sort(esperado.begin(), esperado.end());
        EXPECT_EQ(out, esperado) << "step " << i;
        ++i;
    }
    SDL_Event otro{};
    otro.type = SDL_KEYDOWN;
    Cambios out;
    EXPECT_FALSE(pads.Translate(&otro, out));
}

}  // namespace
}  // namespace rieles::sdl
