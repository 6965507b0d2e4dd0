/*
 * Decides, one character at a time, what a text field keeps.
 */
#include "sharing/Validators.h"

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"

#include <unicode/uchar.h>

#include <string>

namespace rieles {

char32_t LevelNameValidator::ValidateInput(std::string_view, int, char32_t addedChar) {
    if (addedChar == U' ') return addedChar;
    // Values past the last Unicode code point are refused before the cast to ICU's signed type,
    // where the largest would turn negative.
    if (addedChar > 0x10FFFF) return U'\0';
    return u_isalnum(static_cast<UChar32>(addedChar)) ? addedChar : U'\0';
}

char32_t CustomValidator::Validate(std::string_view text, int pos, char32_t ch) {
    std::string caracter;
    AppendUtf8(caracter, ch);
    Log::Debug("Text = {}; pos = {}; chr = {}", text, pos, caracter);
    return ch;
}

}  // namespace rieles
