/*
 * Converts text between UTF-8, code points and UTF-16. DecodeUtf8 and AppendUtf8 do the work for
 * one code point, and the whole-string functions loop over them, so the replacement of malformed
 * input is decided in those two. No state is kept between calls.
 */
#include "engine/core/Utf8.h"

namespace rieles {
namespace {

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

// The lead byte gives the number of continuation bytes and the first bits; each continuation byte
// adds six more. E2 82 AC goes 0x2, 0x82, 0x20AC.
char32_t DecodeUtf8(std::string_view s, std::size_t& i, bool* valid) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (valid) *valid = true;
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t extra = 0;
    char32_t cp = 0, least = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, least = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, least = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, least = 0x10000;
    }
    // `extra` is still 0 for a stray continuation byte or a lead of F8 and above. The size test
    // stops a sequence cut off by the end of the text before anything past it is read.
    bool ok = extra > 0 && i + extra < s.size();
    for (std::size_t k = 1; ok && k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) ok = false;
        cp = (cp << 6) | (b & 0x3F);
    }
    // `least` catches overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte form must
    // reach.
    if (ok && (cp < least || cp > 0x10FFFF || IsSurrogate(cp))) ok = false;
    if (valid) *valid = ok;
    i += ok ? extra + 1 : 1;
    return ok ? cp : kReplacementChar;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || IsSurrogate(cp)) cp = kReplacementChar;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u32string Utf8ToU32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    // Each call moves `i` by at least one byte, so the loop ends and the reserved room is enough.
    for (std::size_t i = 0; i < s.size();) out.push_back(DecodeUtf8(s, i));
    return out;
}

std::string U32ToUtf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) AppendUtf8(out, c);
    return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = DecodeUtf8(s, i);
        // U+1F600 leaves 0xF600 after the subtraction; its upper bits 0x3D give D83D and its lower
        // ten, 0x200, give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view u) {
    std::string out;
    out.reserve(u.size());
    for (std::size_t k = 0; k < u.size(); ++k) {
        const char32_t c = u[k];
        // Only a high surrogate directly followed by a low one is joined. Any other surrogate
        // falls through to AppendUtf8, which replaces it.
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < u.size() && u[k + 1] >= 0xDC00 && u[k + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(u[k + 1]) - 0xDC00));
            ++k;
            continue;
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace rieles
