/*
 * Pins down the JSON form of a level: the exact text written, what reading accepts, defaults or
 * refuses, and how a level gets its song. Expected strings are compared byte for byte, so key
 * order, indentation and number format are part of the contract. Random levels then go through
 * writing and reading in both layouts and must come back identical. The song lookup is state
 * shared by all levels, so the test that installs one also removes it.
 */
#include "level/LevelData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace rieles {
namespace {

// Each call makes a separate object, so comparing the returned pointers tells whether a level
// holds this very song and not just one of the same name.
std::shared_ptr<const SongData> Cancion(const char* name, const char* display = "Song") {
    auto s = std::make_shared<SongData>();
    s->name = name;
    s->strSongName = display;
    return s;
}

TEST(LevelJson, WritesKeysInOrderIndentedWithShortestNumbers) {
    LevelData nivel;
    nivel.songId = "Cancion1";
    nivel.strAuthor = "Ana \"la\" M\u00e9ndez";
    nivel.strName = "Primer";
    nivel.cantRielesBase = 4;
    nivel.nivelCreado = true;
    nivel.notasLevel.push_back(std::make_shared<Nota>(0.1f, 1.1, 0.0));
    // 2.5 / 3 is stored as a float, whose shortest exact text is 0.8333333; printed as a double it
    // would carry more digits. Whole numbers keep one decimal, as in 12.0.
    nivel.notasLevel.push_back(std::make_shared<Nota>((2 + 0.5f) / 3, 12.0, 0.333));
    // The raw string is closed around the accented letter because escapes are not processed inside
    // raw literals; the neighbouring literals join into one.
    const std::string esperado = R"({
    "versformat": 5,
    "idnum": -1,
    "songId": "Cancion1",
    "strAuthor": "Ana \"la\" M)" "\u00e9" R"(ndez",
    "strName": "Primer",
    "strFileName": "",
    "cantRielesBase": 4,
    "nivelCreado": true,
    "notasLevel": [
        {
            "posicionNormalizada": 0.1,
            "segundo": 1.1,
            "duracion": 0.0
        },
        {
            "posicionNormalizada": 0.8333333,
            "segundo": 12.0,
            "duracion": 0.333
        }
    ]
})";
    EXPECT_EQ(nivel.ToJSON(), esperado);

    LevelData vacio;
    EXPECT_NE(vacio.ToJSON().find("\"notasLevel\": []"), std::string::npos);
    // An untouched level also shows the defaults that are written out: format 5, and −1 for both
    // the id and the rail count.
    EXPECT_EQ(vacio.ToJSON(false),
              R"({"versformat":5,"idnum":-1,"songId":"","strAuthor":"","strName":"","strFileName":"","cantRielesBase":-1,)"
              R"("nivelCreado":false,"notasLevel":[]})");
}

TEST(LevelJson, ReadsWhatIsThereAndDefaultsTheRest) {
    // Unknown keys sit both at the top level and inside a note, and the second note lists its keys
    // out of order, so reading must go by name and not by position.
    auto nivel = LevelData::CrearFromJSON(R"({"strName": "X", "extra": {"a": [1]},
        "notasLevel": [{"segundo": 2.5, "color": "red"}, {"posicionNormalizada": 0.875, "duracion": -1.5, "segundo": 3}]})");
    ASSERT_TRUE(nivel);
    EXPECT_EQ(nivel->versformat, 5);
    EXPECT_EQ(nivel->idnum, -1);
    EXPECT_EQ(nivel->strName, "X");
    EXPECT_EQ(nivel->cantRielesBase, -1);
    EXPECT_FALSE(nivel->nivelCreado);
    ASSERT_EQ(nivel->notasLevel.size(), 2u);
    const Nota& a = *nivel->notasLevel[0];
    EXPECT_EQ(a.posicionNormalizada, 0.0f);
    EXPECT_EQ(a.segundo, 2.5);
    // Play state is not part of the JSON, so a freshly read note starts as not hit, with −1, and
    // on rail 0 until the notes are distributed.
    EXPECT_EQ(a.precisionToque, -1.0f);
    EXPECT_EQ(a.posicion, 0);
    const Nota& b = *nivel->notasLevel[1];
    EXPECT_EQ(b.posicionNormalizada, 0.875f);
    EXPECT_EQ(b.duracion, 0.0);  // negative durations read as 0

    // Unknown values of any depth are skipped, also inside notes; a repeated key keeps its last value.
    nivel = LevelData::CrearFromJSON(R"({"notasLevel": [{"segundo": 1}], "x": [{"y": [1, {"notasLevel": null}]}],
        "notasLevel": [{"z": {"segundo": "no"}, "segundo": 4, "segundo": 5}], "strName": "a", "strName": "b"})");
    ASSERT_TRUE(nivel);
    // The second list replaces the first; appending would give two notes. The "segundo" inside "z"
    // belongs to the skipped object and must not reach the note.
    ASSERT_EQ(nivel->notasLevel.size(), 1u);
    EXPECT_EQ(nivel->notasLevel[0]->segundo, 5.0);
    EXPECT_EQ(nivel->strName, "b");

    // The note list is what makes an object a level; it may be empty.
    auto vacio = LevelData::CrearFromJSON(R"({"notasLevel": []})");
    ASSERT_TRUE(vacio);
    EXPECT_TRUE(vacio->notasLevel.empty());
    std::string why;
    // The last text has a list under a similar key, which does not count: just the exact key makes
    // a level.
    for (const char* notALevel : {"{}", R"({"hello": 1})", R"({"strName": "x", "notas": []})"}) {
        EXPECT_FALSE(LevelData::CrearFromJSON(notALevel, nullptr, &why)) << notALevel;
        EXPECT_NE(why.find("no note list"), std::string::npos) << why;
    }
}

TEST(LevelJson, RefusesMalformedLevels) {
    // Besides broken syntax and wrong types, these cover range: 3000000000 is above the int
    // maximum of 2147483647, 1e999 overflows a double, and 1e39 fits a double but not a float,
    // whose maximum is about 3.4e38. The last text holds a byte that is not valid UTF-8.
    const char* cases[] = {
        "",
        "{",
        "[]",
        "5",
        R"({"versformat": "5"})",
        R"({"versformat": 5.5})",
        R"({"idnum": 3000000000})",
        R"({"strName": 7})",
        R"({"nivelCreado": 1})",
        R"({"notasLevel": {}})",
        R"({"notasLevel": [5]})",
        R"({"notasLevel": [{"segundo": "1"}]})",
        R"({"notasLevel": [{"segundo": 1e999}]})",
        R"({"notasLevel": [{"duracion": -1e999}]})",
        R"({"notasLevel": [{"posicionNormalizada": 1e39}]})",
        "{\"strName\": \"\xff\"}",
    };
    for (const char* texto : cases) {
        std::string error;
        EXPECT_EQ(LevelData::CrearFromJSON(texto, nullptr, &error), nullptr) << texto;
        EXPECT_FALSE(error.empty()) << texto;
    }
}

TEST(LevelJson, SongGivenOrLookedUp) {
    const char* texto = R"({"songId": "Original", "notasLevel": [{"segundo": 1}]})";
    auto dada = Cancion("Otra");
    // A song passed in wins over the id in the text, and the level's songId is rewritten to that
    // song's name.
    auto nivel = LevelData::CrearFromJSON(texto, dada);
    ASSERT_TRUE(nivel);
    EXPECT_EQ(nivel->Song(), dada);
    EXPECT_EQ(nivel->songId, "Otra");

    // No lookup installed: the stored id is kept.
    nivel = LevelData::CrearOriginal(texto);
    EXPECT_EQ(nivel->Song(), nullptr);
    EXPECT_EQ(nivel->songId, "Original");

    auto primera = Cancion("Primera");
    // The lambda refers to the local song, so the lookup has to be removed before this test
    // returns.
    LevelData::SetBuscadorDeCancion([&](std::string_view) { return primera; });
    nivel = LevelData::CrearOriginal(texto);
    EXPECT_EQ(nivel->Song(), primera);
    // The lookup ignores the id it is asked for, so the changed songId shows that the name is
    // copied from the song found.
    EXPECT_EQ(nivel->songId, "Primera");
    // The compact decoder's factory keeps the id it was given.
    nivel = LevelData::CrearConData(5, "Original", "a", "n", 4, false, {});
    EXPECT_EQ(nivel->Song(), primera);
    EXPECT_EQ(nivel->songId, "Original");
    LevelData::SetBuscadorDeCancion(nullptr);

    // A new empty level takes its title from the song's display name but its id from the asset
    // name.
    nivel = LevelData::CrearVacio(Cancion("S", "Nombre visible"));
    EXPECT_EQ(nivel->strName, "Nombre visible");
    EXPECT_EQ(nivel->songId, "S");
}

// Random levels survive writing and reading exactly, in both forms.
TEST(LevelJson, RoundTripIsExact) {
    // A constant seed repeats the same levels on each run, so a failure can be reproduced.
    std::mt19937_64 rng(1234);
    std::uniform_real_distribution<double> seg(0.0, 400.0);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int vuelta = 0; vuelta < 200; ++vuelta) {
        LevelData nivel;
        nivel.versformat = static_cast<int>(bits(rng) % 7);
        // Converting all 32 random bits to int also yields negative ids.
        nivel.idnum = static_cast<int>(bits(rng)) ;
        nivel.songId = "s" + std::to_string(vuelta);
        // The author alternates between empty and a text with a three-byte UTF-8 character, a tab,
        // a newline and a backslash, which need escaping or must pass through whole.
        nivel.strAuthor = vuelta % 2 ? "\xe2\x82\xac\tx\n\\" : "";
        nivel.cantRielesBase = static_cast<int>(bits(rng) % 9) - 1;
        nivel.nivelCreado = vuelta % 3 == 0;
        const int n = static_cast<int>(bits(rng) % 40);
        for (int i = 0; i < n; ++i) {
            float pos;
            // Copying random bits into the float reaches tiny, huge and negative values that a
            // range distribution would hardly produce. NaN and infinity are drawn again because
            // JSON has no number for them.
            do {
                const std::uint32_t b = bits(rng);
                std::memcpy(&pos, &b, sizeof pos);
            } while (!std::isfinite(pos));
            // Odd notes get k/1024 instead, for k from 0 to 999, which are ordinary positions from
            // 0 up to about 0.976.
            if (i % 2) pos = std::ldexp(static_cast<float>(bits(rng) % 1000), -10);
            // Scaling by 2^-40 brings each third time down to at most about 3.6e-10, so very small
            // numbers are written and read too.
            const double s = i % 3 ? seg(rng) : std::ldexp(seg(rng), -40);
            // Durations are never negative here, since reading turns those into 0 and the round
            // trip would not match.
            nivel.notasLevel.push_back(std::make_shared<Nota>(pos, s, i % 4 ? 0.0 : seg(rng) / 7));
        }
        for (bool indentado : {true, false}) {
            const std::string texto = nivel.ToJSON(indentado);
            auto leido = LevelData::CrearFromJSON(texto);
            ASSERT_TRUE(leido) << texto;
            // Writing the result again covers the fields not compared one by one, and tells −0.0
            // from 0.0, which compare equal as numbers.
            EXPECT_EQ(leido->ToJSON(indentado), texto);
            ASSERT_EQ(leido->notasLevel.size(), nivel.notasLevel.size());
            for (std::size_t i = 0; i < nivel.notasLevel.size(); ++i) {
                EXPECT_EQ(leido->notasLevel[i]->posicionNormalizada, nivel.notasLevel[i]->posicionNormalizada);
                EXPECT_EQ(leido->notasLevel[i]->segundo, nivel.notasLevel[i]->segundo);
                EXPECT_EQ(leido->notasLevel[i]->duracion, nivel.notasLevel[i]->duracion);
            }
            EXPECT_EQ(leido->idnum, nivel.idnum);
            EXPECT_EQ(leido->strAuthor, nivel.strAuthor);
        }
    }
}

}  // namespace
}  // namespace rieles
