#pragma once
// Per-character checks for the text fields where level names are typed. A field calls the check for each
// character typed and drops the character when the check returns U+0000.

#include <string_view>

namespace rieles {

namespace LevelNameValidator {
// The character itself when it is a letter or a decimal digit of any script, or the space U+0020; U+0000
// (rejected) otherwise.
char32_t ValidateInput(std::string_view text, int charIndex, char32_t addedChar);
}  // namespace LevelNameValidator

namespace CustomValidator {
// Accepts every character unchanged and writes a debug line with the text, caret position and character.
char32_t Validate(std::string_view text, int pos, char32_t ch);
}  // namespace CustomValidator

}  // namespace rieles
