/*
 * Passes text to and from SDL's clipboard, giving up early when SDL's video part is not running.
 */
#include "engine/backend/sdl/SdlClipboard.h"

#include <SDL.h>

namespace rieles::sdl {

bool CopyToClipboard(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}

std::optional<std::string> ClipboardText() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText()) return std::nullopt;
    char* t = SDL_GetClipboardText();
    if (!t) return std::nullopt;
    // SDL allocated this text, so it is copied before being handed back to SDL_free.
    std::string out(t);
    SDL_free(t);
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace rieles::sdl
