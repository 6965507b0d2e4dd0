// "save.dat" (MS-NRBF) and "SaveCloud.dat" (JSON): the .NET-written fixtures field by field, our writer's
// bytes against the formatter's, round trips, and damaged input.
#include "engine/core/Files.h"
#include "progress/LevelResult.h"
#include "progress/Nrbf.h"
#include "progress/SaveFile.h"
#include "progress/SaveJson.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>

namespace rieles {
namespace {

// Checks one SaveData record in its binary and JSON forms. Fixture supplies reference bytes, and
// Read turns bytes into a record. When reading fails, Read notes the reason and hands back a
// default record, so the calling test can go on to its comparisons. The binary tests start from a
// fixture, from a damaged copy of one, or from a stream put together by hand with nrbf::Writer;
// the JSON tests compare text or parse it back. The tests share no state. The entries of
// levelsResults are JSON texts inside the record, so LevelResult parses them in a second step.
std::string Fixture(const char* name) { return test::ReadFixture(std::filesystem::path("save") / name); }

// EXPECT rather than ASSERT, because a fatal gtest assertion can't be used in a function that
// returns a value. The test still fails, but its later lines run on the default record.
SaveData Read(const std::string& bytes) {
    std::string why;
    auto s = ReadSaveFile(bytes, &why);
    EXPECT_TRUE(s) << why;
    return s.value_or(SaveData{});
}

// A failed read also comes back as SaveData{}, so the comparison alone would pass then; the EXPECT
// inside Read is what makes the test fail.
TEST(SaveFile, FreshFixtureHoldsTheDefaults) { EXPECT_EQ(Read(Fixture("fresh.dat")), SaveData{}); }

TEST(SaveFile, ProgressFixtureFieldByField) {
    SaveData s = Read(Fixture("progress.dat"));
    EXPECT_EQ(s.globalData.currentLevelIndex, 3);
    EXPECT_EQ(s.globalData.authorName, "Ñandú Pérez ✓");
    EXPECT_TRUE(s.globalData.rewardChainActivated);
    EXPECT_EQ(s.globalData.currentRewardIndex, 2);
    EXPECT_EQ(s.globalData.InitialRewardTime, "12/23/2026 14:05:09");
    EXPECT_EQ(s.currencyData.monedas, 12345);
    EXPECT_EQ(s.currencyData.gemas, 42);
    EXPECT_EQ(s.ropaData.ropasID, (std::vector<std::string>{"top_arlequin", "feet_boots", "face_glasses"}));
    EXPECT_EQ(s.ropaData.ropaEquipadaPorCategoria,
              (std::array<std::string, 4>{"top_arlequin", "bot_basic", "feet_basic", "face_glasses"}));
    // Fatal, since the lines below index entries 0 and 2.
    ASSERT_EQ(s.levelData.levelsResults.size(), 3u);
    auto first = LevelResult::FromJson(s.levelData.levelsResults[0]);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->completado);
    EXPECT_EQ(first->puntajeFinal, 9123.5);
    // Exact comparison: the decimal text in the entry has to parse to the very float that the
    // literal 3.4f gives.
    EXPECT_EQ(first->cantEstrellasFloat, 3.4f);
    EXPECT_EQ(first->precision, 0.88f);
    EXPECT_EQ(first->maxCombo, 57);
    EXPECT_EQ(first->CantEstrellas(), 3);
    auto last = LevelResult::FromJson(s.levelData.levelsResults[2]);
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->completado);
}

// Stricter than a round trip: object ids, record order and type information have to agree too, not
// just the values that read back.
TEST(SaveFile, FreshRecordMatchesTheFormattersBytes) { EXPECT_EQ(WriteSaveFile(SaveData{}), Fixture("fresh.dat")); }

TEST(SaveFile, WrittenRecordsReadBack) {
    SaveData many;
    // 300 entries and 212 nulls make 512 slots, a power of two, so this covers a long run of nulls
    // after the last entry.
    for (int i = 0; i < 300; ++i) many.levelData.levelsResults.push_back(LevelResult{}.ToJson());  // 212 nulls
    // The list is not a set: the repeated "a" and the empty string have to come back, in the same
    // order.
    many.ropaData.ropasID = {"a", "a", "", "b"};
    SaveData unicode;
    // 200 letters and the two UTF-8 bytes of ñ are 202 bytes, more than the 127 that fit in one
    // 7-bit group, so the prefix becomes 0xCA 0x01.
    unicode.globalData.authorName = std::string(200, 'x') + "ñ";  // a length prefix of two bytes
    for (const SaveData& s : {Read(Fixture("progress.dat")), many, unicode, SaveData{}})
        EXPECT_EQ(Read(WriteSaveFile(s)), s);
}

TEST(SaveFile, ListItemsPastSizeAreNotEntries) {
    // progress.dat's lists have _items of 4 with _size 3: only three entries each.
    SaveData s = Read(Fixture("progress.dat"));
    EXPECT_EQ(s.ropaData.ropasID.size(), 3u);
}

// The truncations must all be refused. The overwritten bytes have no fixed outcome, since a
// changed letter in a text still gives a valid record; there it is enough that the call returns.
TEST(SaveFile, DamagedInputIsAnErrorNeverACrash) {
    const std::string good = Fixture("progress.dat");
    // Every truncation.
    for (size_t n = 0; n < good.size(); ++n) {
        // New for each length, so that the reason from an earlier cut can't satisfy the check
        // below.
        std::string why;
        EXPECT_FALSE(ReadSaveFile(good.substr(0, n), &why)) << n;
        EXPECT_FALSE(why.empty());
    }
    // Every single byte forced to 0xff or 0x7f: either an error or a record, never a crash.
    for (size_t i = 0; i < good.size(); ++i)
        for (char c : {'\xff', '\x7f'}) {
            // Each round damages a new copy in one place. 0xff as the top byte of a little-endian
            // count makes it negative, and 0x7f makes it at least 2130706432.
            std::string bad = good;
            bad[i] = c;
            std::string why;
            (void)ReadSaveFile(bad, &why);
        }
}

// One flipped bit in a member name is damage, never a field silently back at its default. A writer that had a
// member more or one less (another version) still reads.
TEST(SaveFile, FlippedMemberNamesAreDamageOtherVersionsAreNot) {
    const std::string good = Fixture("progress.dat");
    const SaveData original = Read(good);
    int flips = 0;
    for (const char* name : {"currentLevelIndex", "authorName", "rewardChainActivated", "currentRewardIndex",
                             "InitialRewardTime", "monedas", "gemas", "ropasID", "ropaEquipadaPorCategoria",
                             "levelsResults", "_items", "_size", "globalData", "currencyData"}) {
        // Only the first occurrence is damaged, which is enough to break the name where the stream
        // first spells it.
        const auto at = good.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        for (size_t i = at; i < at + std::strlen(name); ++i)
            for (int bit = 0; bit < 8; ++bit) {
                std::string bad = good;
                // Flips one bit at a time, so "gemas" alone gives 5 * 8 = 40 damaged files. Bit 5
                // only changes the case of a letter, which makes it the hardest to notice.
                bad[i] = static_cast<char>(bad[i] ^ (1 << bit));
                std::string why;
                auto s = ReadSaveFile(bad, &why);
                // Refusing the file is fine, and so is a record equal to the original. A
                // successful read with another value, such as monedas at 0 instead of 12345, is
                // the failure looked for here.
                EXPECT_TRUE(!s || *s == original) << name << " byte " << i - at << " bit " << bit;
                ++flips;
            }
    }
    EXPECT_GT(flips, 0);

    // Other versions: a part without one member (older) or with one more (newer).
    nrbf::Writer w;
    // Writes one class record whose members are all Int32. The format wants whole runs, not member
    // by member: all names, then all binary types, then all primitive types, then the library id,
    // then the values. An empty list gives a class without members.
    auto part = [&](int32_t id, std::string_view cls, std::vector<std::pair<std::string_view, int32_t>> ints) {
        w.Record(nrbf::RecordType::ClassWithMembersAndTypes);
        w.Int32(id);
        w.String(cls);
        w.Int32(static_cast<int32_t>(ints.size()));
        for (auto& [n, v] : ints) w.String(n);
        for (size_t k = 0; k < ints.size(); ++k) w.Byte(static_cast<uint8_t>(nrbf::BinaryType::Primitive));
        for (size_t k = 0; k < ints.size(); ++k) w.Byte(static_cast<uint8_t>(nrbf::PrimitiveType::Int32));
        // The id under which the lambda below declares the library; the two have to agree.
        w.Int32(2);
        for (auto& [n, v] : ints) w.Int32(v);
    };
    // Builds a whole save stream in which only the currency members vary. The writer is replaced
    // first, and the lambda above holds it by reference, so its records land in the new stream.
    auto record = [&](std::vector<std::pair<std::string_view, int32_t>> currency) {
        w = nrbf::Writer();
        // Names object 1 as the root, the id given to the SaveData record below.
        w.Header(1);
        w.Library(2, kSaveLibraryName);
        w.Record(nrbf::RecordType::ClassWithMembersAndTypes);
        w.Int32(1);
        w.String("SaveData");
        w.Int32(4);
        for (auto n : {"globalData", "currencyData", "ropaData", "levelData"}) w.String(n);
        for (int k = 0; k < 4; ++k) w.Byte(static_cast<uint8_t>(nrbf::BinaryType::Class));
        // A member of type Class carries its class name and library id as extra type information,
        // again in one run for all four members.
        for (auto n : {"GlobalDataSave", "CurrencyDataSave", "RopaDataSave", "LevelDataSave"}) {
            w.String(n);
            w.Int32(2);
        }
        w.Int32(2);
        // These point forward: objects 3 to 6 follow after the root, so the reader can only
        // connect them once they have arrived.
        for (int32_t id = 3; id <= 6; ++id) w.Reference(id);
        part(3, "GlobalDataSave", {{"currentLevelIndex", 4}});
        part(4, "CurrencyDataSave", currency);
        part(5, "RopaDataSave", {});
        part(6, "LevelDataSave", {});
        w.Record(nrbf::RecordType::MessageEnd);
        return std::move(w.bytes());
    };
    EXPECT_EQ(Read(record({{"monedas", 7}})).currencyData.monedas, 7);                          // older: no gemas
    EXPECT_EQ(Read(record({{"monedas", 7}, {"gemas", 1}, {"rubies", 3}})).currencyData.gemas, 1);  // newer
    std::string why;
    // 's' (0x73) and 'S' (0x53) differ in a single bit, so this counts as a damaged gemas, whereas
    // the unrelated name rubies was accepted above.
    EXPECT_FALSE(ReadSaveFile(record({{"monedas", 7}, {"gemaS", 1}}), &why));
    EXPECT_NE(why.find("gemaS"), std::string::npos) << why;
}

TEST(SaveFile, HostileStreams) {
    nrbf::Writer h;
    h.Header(1);
    const std::string header = h.bytes();
    auto arrayOf = [&](const std::string& body) { return header + "\x11\x01\x00\x00\x00" + body; };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"a huge array length", arrayOf(std::string("\xff\xff\xff\x7f", 4))},
        {"a negative array length", arrayOf(std::string("\xff\xff\xff\xff", 4))},
        {"a run of nulls past its array", arrayOf(std::string("\x02\x00\x00\x00\x0e\xff\xff\x00\x00\x0b", 10))},
        {"a reference to nothing", arrayOf(std::string("\x01\x00\x00\x00\x09\x07\x00\x00\x00\x0b", 10))},
        {"a string longer than the stream", header + std::string("\x06\x01\x00\x00\x00\xff\xff\xff\x07", 9)},
        {"no root object", header + "\x0b"},
        {"a root that is not a save record", arrayOf(std::string("\x00\x00\x00\x00\x0b", 5))},
        {"deep nesting", [&] {
             // Each array announces one element, which is the next array, under an id of its own.
             // The stream ends inside the 200th level.
             std::string s = header;
             for (int i = 1; i <= 200; ++i) s += std::string("\x10", 1) + std::string(reinterpret_cast<char*>(&i), 4) +
                                                   std::string("\x01\x00\x00\x00", 4);
             return s;
         }()},
        {"many libraries", header + [] {
             std::string s;
             // Six bytes per record: the library record type, the id 2 again and a name of length
             // zero. The explicit length keeps the zero bytes in the string.
             for (int i = 0; i < 100000; ++i) s += std::string("\x0c\x02\x00\x00\x00\x00", 6);
             return s;
         }()},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(ReadSaveFile(c.bytes, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST(SaveJson, CompactFormInDeclarationOrder) {
    // Compared as text, because nlohmann::json sorts its keys by default and parsing would hide
    // both order and spacing.
    EXPECT_EQ(SaveToJson(SaveData{}),
              R"({"globalData":{"currentLevelIndex":0,"authorName":"","rewardChainActivated":false,)"
              R"("currentRewardIndex":0,"InitialRewardTime":""},"currencyData":{"monedas":0,"gemas":0},)"
              R"("ropaData":{"ropasID":[],"ropaEquipadaPorCategoria":["top_basic","bot_basic","feet_basic",)"
              R"("face_empty"]},"levelData":{"levelsResults":[]}})");
}

TEST(SaveJson, TextsAreEscapedAsTheJsonLibraryDoes) {
    SaveData s;
    s.globalData.authorName = "q\"b\\ \n\t\x01\x1f \x7f ñ ✓ \xf0\x9f\x8e\xb8";
    // A byte that never occurs in UTF-8 and a lead byte with nothing after it; an encoded
    // surrogate, U+D800; and an overlong form of U+0000.
    s.ropaData.ropasID = {"bad \xff\xc3", "\xed\xa0\x80", "\xe0\x80\x80"};  // invalid UTF-8
    // Parsing throws on a raw control character or broken UTF-8, so text that wasn't escaped
    // properly fails here already.
    auto j = nlohmann::json::parse(SaveToJson(s));
    EXPECT_EQ(j["globalData"]["authorName"], s.globalData.authorName);
    // The library's own replacement is the reference. Its default handler would throw on these
    // texts.
    const std::string replaced = nlohmann::json(s.ropaData.ropasID).dump(-1, ' ', false,
                                                                          nlohmann::json::error_handler_t::replace);
    EXPECT_EQ(j["ropaData"]["ropasID"].dump(), replaced);
}

TEST(SaveJson, RoundTripAndErrors) {
    SaveData s = Read(Fixture("progress.dat"));
    std::string why;
    auto back = SaveFromJson(SaveToJson(s), &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(*back, s);
    // Missing keys keep their defaults.
    auto partial = SaveFromJson(R"({"currencyData":{"gemas":7}})", &why);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->currencyData.gemas, 7);
    // The whole ropaData object is absent from the text, and its array still has the default
    // entries.
    EXPECT_EQ(partial->ropaData.ropaEquipadaPorCategoria[3], "face_empty");
    // Types are not converted: a number in quotes or a number among texts is an error. 4294967296
    // is 2^32, which would become level 0 if it were cut to 32 bits.
    for (const char* bad : {"", "[]", "{", R"({"currencyData":{"gemas":"7"}})", R"({"ropaData":{"ropasID":[1]}})",
                            R"({"globalData":{"currentLevelIndex":4294967296}})", R"({"levelData":[]})"})
        EXPECT_FALSE(SaveFromJson(bad, &why)) << bad;
}

TEST(LevelResultJson, KeysInOrderAndNumbersAsTheEngineWrites) {
    LevelResult r;
    r.completado = true;
    // A whole score still has to be written as 500.0, while the integer maxCombo has no decimal
    // point.
    r.puntajeFinal = 500;
    r.cantEstrellasFloat = 1.0f;
    r.precision = 0.5f;
    r.maxCombo = 12;
    EXPECT_EQ(r.ToJson(),
              R"({"completado":true,"puntajeFinal":500.0,"cantEstrellasFloat":1.0,"precision":0.5,"maxCombo":12})");
    r.cantEstrellasFloat = 3.4f;
    auto back = LevelResult::FromJson(r.ToJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->cantEstrellasFloat, 3.4f);
    // A 1 is not accepted for a bool, and 1e20 lies far outside the range of an int.
    for (const char* bad : {"", "[1]", R"({"completado":1})", R"({"maxCombo":"x"})", R"({"maxCombo":1e20})"})
        EXPECT_FALSE(LevelResult::FromJson(bad)) << bad;
}

}  // namespace
}  // namespace rieles
