#pragma once
// The JSON library's error texts in the game's words: "[json.exception.parse_error.101] parse error at line 2,
// column 1: syntax error while parsing value - unexpected end of input; ..." becomes "not valid JSON at line 2,
// column 1: unexpected end of input; ...". Other library texts lose their bracketed code.

#include <string>
#include <string_view>

namespace rieles {

std::string JsonErrorText(std::string_view libraryText);

}  // namespace rieles
