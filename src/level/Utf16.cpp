#include "level/Utf16.h"

namespace rieles {
namespace {

bool EsSurrogado(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

void AgregarUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || EsSurrogado(cp)) cp = kCaracterDeReemplazo;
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

std::u16string Utf8AUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        char32_t cp = b0;
        std::size_t largo = 1;
        if (b0 >= 0x80) {
            std::size_t extra = 0;
            char32_t minimo = 0;
            if ((b0 & 0xE0) == 0xC0) {
                extra = 1, cp = b0 & 0x1F, minimo = 0x80;
            } else if ((b0 & 0xF0) == 0xE0) {
                extra = 2, cp = b0 & 0x0F, minimo = 0x800;
            } else if ((b0 & 0xF8) == 0xF0) {
                extra = 3, cp = b0 & 0x07, minimo = 0x10000;
            }
            bool valido = extra > 0 && i + extra < s.size();
            for (std::size_t k = 1; valido && k <= extra; ++k) {
                const auto b = static_cast<unsigned char>(s[i + k]);
                if ((b & 0xC0) != 0x80) valido = false;
                cp = (cp << 6) | (b & 0x3F);
            }
            if (valido && (cp < minimo || cp > 0x10FFFF || EsSurrogado(cp))) valido = false;
            if (valido)
                largo = extra + 1;
            else
                cp = kCaracterDeReemplazo;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += largo;
    }
    return out;
}

std::string ParaLog(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\n') {
            out += "\\n";
        } else if (b == '\r') {
            out += "\\r";
        } else if (b == '\t') {
            out += "\\t";
        } else if (b < 0x20 || b == 0x7F) {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string Utf16AUtf8(std::u16string_view u) {
    std::string out;
    out.reserve(u.size());
    for (std::size_t k = 0; k < u.size(); ++k) {
        const char32_t c = u[k];
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < u.size() && u[k + 1] >= 0xDC00 && u[k + 1] <= 0xDFFF) {
            AgregarUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(u[k + 1]) - 0xDC00));
            ++k;
            continue;
        }
        AgregarUtf8(out, c);
    }
    return out;
}

}  // namespace rieles
