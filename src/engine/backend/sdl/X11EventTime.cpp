/*
 * Pulls the X server's timestamp out of SDL's window-system messages and tells whether a window is
 * on X11. When SDL is built without its X11 driver, both functions reduce to constant answers, so
 * callers need no conditional code.
 */
#include "engine/backend/sdl/X11EventTime.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace rieles::sdl {

bool OnX11(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL checks this version to learn the struct's layout, so it must be set before the query.
    SDL_VERSION(&info.version);
    return window && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
#else
    (void)window;
    return false;
#endif
}

std::optional<std::uint32_t> X11InputTime(const SDL_SysWMmsg* msg) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return std::nullopt;
    const XEvent& e = msg->msg.x11.event;
    switch (e.type) {
        case KeyPress:
        case KeyRelease: return static_cast<std::uint32_t>(e.xkey.time);
        case ButtonPress:
        case ButtonRelease: return static_cast<std::uint32_t>(e.xbutton.time);
        case MotionNotify: return static_cast<std::uint32_t>(e.xmotion.time);
        default: return std::nullopt;
    }
#else
    (void)msg;
    return std::nullopt;
#endif
}

}  // namespace rieles::sdl
