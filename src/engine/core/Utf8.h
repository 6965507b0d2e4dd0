#pragma once
// The one UTF-8 codec: UTF-8 to and from code points and UTF-16. Decoding is strict and never stops: a byte
// that does not start a well-formed sequence (overlong forms, surrogates and code points past U+10FFFF
// included) becomes U+FFFD and the next byte is read; encoding writes U+FFFD for a surrogate or a value past
// U+10FFFF, and an unpaired UTF-16 surrogate becomes U+FFFD too.

#include <cstddef>
#include <string>
#include <string_view>

namespace rieles {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// The code point at byte `i` of `s` (i < s.size()); `i` moves past it (one byte for a malformed sequence).
// `*valid`, when given, says whether the bytes were a well-formed sequence.
char32_t DecodeUtf8(std::string_view s, std::size_t& i, bool* valid = nullptr);
void AppendUtf8(std::string& out, char32_t cp);

std::u32string Utf8ToU32(std::string_view s);
std::string U32ToUtf8(std::u32string_view s);
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view u);

}  // namespace rieles
