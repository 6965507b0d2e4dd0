// The one UTF-8 codec: well-formed text round-trips through code points and UTF-16; every malformed sequence
// becomes one U+FFFD per offending byte and the rest of the text is still read.
#include "engine/core/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace rieles {
namespace {

TEST(Utf8, DecodesStrictlyAndReplacesWhatIsMalformed) {
    const char32_t R = kReplacementChar;
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string points;
        bool wellFormed;
    };
    const Case cases[] = {
        {"ascii", "ab", U"ab", true},
        {"two, three and four bytes", "\xC3\xB1\xE2\x82\xAC\xF0\x9F\x8E\xB8", U"ñ€🎸", true},
        {"largest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF", true},
        {"overlong slash", std::string("\xC0\xAF", 2) + "x", {R, R, U'x'}, false},
        {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}, false},
        {"surrogate", "\xED\xA0\x80", {R, R, R}, false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}, false},
        {"truncated at the end", "a\xE2\x82", {U'a', R, R}, false},
        {"continuation missing", "\xC3x", {R, U'x'}, false},
        {"lone continuation", "\x80", {R}, false},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", {R, R, R, R, R}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToU32(c.bytes), c.points);
        bool all = true;
        for (std::size_t i = 0; i < c.bytes.size();) {
            bool valid = false;
            DecodeUtf8(c.bytes, i, &valid);
            all = all && valid;
        }
        EXPECT_EQ(all, c.wellFormed);
        if (c.wellFormed) {
            EXPECT_EQ(U32ToUtf8(c.points), c.bytes);
            EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(c.bytes)), c.bytes);
        }
    }
}

TEST(Utf8, EncodesOnlyScalarValuesAndPairsSurrogates) {
    EXPECT_EQ(U32ToUtf8(std::u32string{0xD800, 0x110000, U'a'}), "\xEF\xBF\xBD\xEF\xBF\xBD" "a");
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x8E\xB8"), (std::u16string{0xD83C, 0xDFB8}));
    // An unpaired surrogate in UTF-16 (either half, at the end or before another unit) is U+FFFD.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83C}), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDFB8, u'a'}), "\xEF\xBF\xBD" "a");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83C, u'a'}), "\xEF\xBF\xBD" "a");
}

}  // namespace
}  // namespace rieles
