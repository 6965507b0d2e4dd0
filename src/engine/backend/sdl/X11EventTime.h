#pragma once
// The X server's time of an input event that SDL handed over as a window-system message. Kept apart because
// the X headers define names (None, KeyCode, Bool) that clash with the engine's.

#include <cstdint>
#include <optional>

struct SDL_SysWMmsg;
struct SDL_Window;

namespace rieles::sdl {

// Whether `window` is on an X display (where window-system messages carry X events).
bool OnX11(SDL_Window* window);
// The server time (milliseconds) of a key, mouse button or motion event; nothing for any other message.
std::optional<std::uint32_t> X11InputTime(const SDL_SysWMmsg* msg);

}  // namespace rieles::sdl
