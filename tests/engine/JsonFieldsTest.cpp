// The shared strict JSON field reader: which values count as which kind, and messages that name the field's
// path and what it should have been.
#include "engine/core/JsonFields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace rieles {
namespace {

// Each row holds one JSON text and the kinds it may be read as, so a row pins refusals as well as
// matches. The number rows sit at range edges: 2147483648 is one past the largest 32-bit int and
// drops isInt, 18446744073709551615 is past int64 and drops isInt64, and 1e300 is past float and
// leaves only isDouble. Whole numbers also count as float and double, while 7.5 is refused as an
// int instead of being cut to 7.
TEST(JsonFields, KindsAndTheirRanges) {
    struct Case {
        const char* json;
        bool isBool, isString, isInt, isInt64, isFloat, isDouble;
    };
    const Case cases[] = {
        {"true", true, false, false, false, false, false},
        {"\"7\"", false, true, false, false, false, false},
        {"7", false, false, true, true, true, true},
        {"-2147483648", false, false, true, true, true, true},
        {"2147483648", false, false, false, true, true, true},
        {"9223372036854775807", false, false, false, true, true, true},
        {"18446744073709551615", false, false, false, false, true, true},
        {"7.5", false, false, false, false, true, true},
        {"1e300", false, false, false, false, false, true},
        {"null", false, false, false, false, false, false},
        {"[1]", false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Json v = ParseJson(c.json);
        EXPECT_EQ(JsonAs<bool>(v).has_value(), c.isBool);
        EXPECT_EQ(JsonAs<std::string>(v).has_value(), c.isString);
        EXPECT_EQ(JsonAs<int>(v).has_value(), c.isInt);
        EXPECT_EQ(JsonAs<std::int64_t>(v).has_value(), c.isInt64);
        EXPECT_EQ(JsonAs<float>(v).has_value(), c.isFloat);
        EXPECT_EQ(JsonAs<double>(v).has_value(), c.isDouble);
    }
    // The optional is compared with the value directly, so an empty result fails here too.
    EXPECT_EQ(JsonAs<int>(ParseJson("-2147483648")), -2147483648LL);
    EXPECT_FLOAT_EQ(*JsonAs<float>(ParseJson("7.5")), 7.5f);
}

TEST(JsonFields, ErrorsNameThePathAndTheKind) {
    const Json doc = ParseJson(R"({"songs": [{"bpm": 120}, {"bpm": "fast", "tags": ["a", 3], "gap": null}], "n": 2})");
    const JsonField root(doc);
    // Runs a read and returns the text of its JsonError. Another kind of exception passes through
    // and fails the test.
    auto message = [](auto read) {
        try {
            read();
        } catch (const JsonError& e) {
            return std::string(e.what());
        }
        // This text equals none of the expected messages, so a read that wrongly succeeds shows up
        // as a mismatch.
        return std::string("(no error)");
    };
    const auto songs = root.At("songs").Items();
    // Fatal on purpose, because the cases below index songs[1].
    ASSERT_EQ(songs.size(), 2u);
    struct Case {
        std::string got, expected;
    };
    // The path leads to the value at fault: in tags ["a", 3] the 3 has index 1, hence
    // songs[1].tags[1]. For a missing member it stops at the object that lacks it, and at the root
    // there is no path, so no prefix. The last case compares 15 characters, leaving the rest of
    // the parser's message free to vary.
    const Case cases[] = {
        {message([&] { songs[1].At("bpm").As<double>(); }), "songs[1].bpm: expected a number"},
        {message([&] { std::vector<std::string> t; songs[1].Read("tags", t); }), "songs[1].tags[1]: expected a string"},
        {message([&] { songs[0].At("gap"); }), "songs[0]: missing \"gap\""},
        {message([&] { int gap = 0; songs[1].Read("gap", gap); }), "songs[1].gap: expected a 32-bit integer"},
        {message([&] { root.At("n").Items(); }), "n: expected an array"},
        {message([&] { root.At("n").Find("x"); }), "n: expected an object"},
        {message([&] { JsonField(ParseJson("[]")).Object(); }), "expected an object"},
        {message([] { ParseJson("{\"a\": "); }).substr(0, 15), "not valid JSON "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

    // An absent member leaves the target alone; a null one is a value, or absent where nulls are absent.
    int bpm = 60, gap = 5;
    EXPECT_FALSE(songs[0].Read("missing", bpm));
    EXPECT_TRUE(songs[0].Read("bpm", bpm));
    EXPECT_EQ(bpm, 120);
    // The null choice is handed on through At and Items: the same "gap" that was an error above
    // now reads as absent and leaves 5 in place.
    const JsonField lenient(doc, {}, JsonNulls::AreAbsent);
    EXPECT_FALSE(lenient.At("songs").Items()[1].Read("gap", gap));
    EXPECT_EQ(gap, 5);
}

}  // namespace
}  // namespace rieles
