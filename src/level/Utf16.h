#pragma once
// UTF-8 and UTF-16 conversions. Malformed input never stops a conversion: an invalid UTF-8 sequence and an
// unpaired surrogate each become U+FFFD.

#include <string>
#include <string_view>

namespace rieles {

inline constexpr char32_t kCaracterDeReemplazo = 0xFFFD;

void AgregarUtf8(std::string& out, char32_t cp);
std::u16string Utf8AUtf16(std::string_view s);
std::string Utf16AUtf8(std::u16string_view u);

// The text with control characters written as escapes (\n, \x1b, ...), for log lines that quote outside text.
std::string ParaLog(std::string_view s);

}  // namespace rieles
