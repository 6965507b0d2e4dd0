#pragma once
// The desktop clipboard through SDL (text only). Needs SDL's video part to be running (a window is open).

#include <optional>
#include <string>

namespace rieles::sdl {

// False when there is no clipboard (no window) or SDL refused the text.
bool CopyToClipboard(const std::string& text);
// The clipboard's text; none when it is empty or there is no clipboard.
std::optional<std::string> ClipboardText();

}  // namespace rieles::sdl
