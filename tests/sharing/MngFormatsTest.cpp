/*
 * Checks how levels are packed for sharing: the V5 bytes, the base64 text around them, the query
 * parser that finds that text in a link, the whole link, and the cloning of a level in memory.
 * Small levels are encoded and compared with literal bytes or decoded again, and damaged input has
 * to come back as null or no value. The link domain is state shared through MngFormats, so the
 * test that changes it sets the default again at its end.
 */
#include "sharing/MngFormats.h"

#include "engine/core/Utf8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace rieles {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each note gets the centre of its rail as normalised position: rail 1 of 4 becomes (1 + 0.5) / 4
// = 0.375. Durations are 0.
std::shared_ptr<LevelData> Nivel(int rieles, std::vector<std::pair<int, double>> notas) {
    auto nivel = std::make_shared<LevelData>();
    nivel->cantRielesBase = rieles;
    for (auto [riel, seg] : notas) {
        auto n = std::make_shared<Nota>((riel + 0.5f) / rieles, seg, 0.0);
        // V5 stores this index and not the normalised position, which the link test leaves at 0
        // while still getting its rails back.
        n->posicion = riel;
        nivel->notasLevel.push_back(n);
    }
    return nivel;
}

TEST(V5, TwentyTwoByteExample) {
    auto nivel = Nivel(4, {{1, 1.5}});
    nivel->songId = "ab";
    nivel->strAuthor = "z";
    // Version 5, then song id, author and name, each a count of UTF-16 units and the units low
    // byte first; then 4 rails, a two-byte note count, and 9 bytes per note: rail, then second and
    // duration as little-endian floats. 00 00 C0 3F is 1.5. The sum is 1 + 5 + 3 + 1 + 1 + 2 + 9 =
    // 22.
    const Bytes esperado{0x05, 0x02, 'a', 0, 'b', 0, 0x01, 'z', 0, 0x00, 0x04, 0x01, 0x00,
                         0x01, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(MngFormats::LevelDataToByteArrayV5(*nivel), esperado);

    auto leido = MngFormats::ByteArrayToLevelDataV5(esperado);
    ASSERT_TRUE(leido);
    EXPECT_EQ(leido->versformat, 5);
    EXPECT_EQ(leido->songId, "ab");
    EXPECT_EQ(leido->strAuthor, "z");
    EXPECT_EQ(leido->strName, "");
    EXPECT_EQ(leido->cantRielesBase, 4);
    EXPECT_FALSE(leido->nivelCreado);
    EXPECT_EQ(leido->strFileName, "");
    EXPECT_EQ(leido->idnum, -1);
    ASSERT_EQ(leido->notasLevel.size(), 1u);
    EXPECT_EQ(leido->notasLevel[0]->posicion, 1);
    EXPECT_EQ(leido->notasLevel[0]->posicionNormalizada, 0.375f);
    EXPECT_EQ(leido->notasLevel[0]->segundo, 1.5);
    EXPECT_EQ(leido->notasLevel[0]->precisionToque, -1.0f);
}

TEST(V5, StringsAreCutTo255UnitsWithoutSplittingAPair) {
    const std::string emoji = "\xF0\x9F\x8E\xB5";  // one character, two UTF-16 units
    // The length is one byte, hence the limit of 255 units. After 254 letters the emoji would fill
    // units 255 and 256, so the whole pair goes and 254 remain; after 253 it just fits and only
    // the 'b' is lost.
    const struct {
        const char* name;
        std::string texto;
        std::size_t unidades;
    } cases[] = {
        {"300 ASCII characters", std::string(300, 'x'), 255},
        {"exactly 255", std::string(255, 'y'), 255},
        {"a pair across the cut", std::string(254, 'a') + emoji + "b", 254},
        {"a pair right before the cut", std::string(253, 'a') + emoji + "b", 255},
        {"accents are one unit each", std::string(20, 'q') + "\xC3\xB1", 21},
    };
    for (const auto& c : cases) {
        Bytes b;
        MngFormats::AgregarStringAByteList(b, c.texto);
        ASSERT_EQ(b[0], c.unidades) << c.name;
        ASSERT_EQ(b.size(), 1 + 2 * c.unidades) << c.name;
        // The kept text reads back as the original's prefix.
        auto nivel = Nivel(4, {});
        nivel->strName = c.texto;
        auto leido = MngFormats::ByteArrayToLevelDataV5(MngFormats::LevelDataToByteArrayV5(*nivel));
        ASSERT_TRUE(leido) << c.name;
        EXPECT_EQ(Utf8ToUtf16(leido->strName).size(), c.unidades) << c.name;
        EXPECT_EQ(c.texto.rfind(leido->strName, 0), 0u) << c.name;
    }
}

TEST(V5, UnpairedSurrogatesBecomeReplacementCharacters) {
    // Name units: high surrogate alone, 'A', low surrogate alone, then a proper pair.
    const Bytes bytes{5, 0, 0, 5, 0x00, 0xD8, 'A', 0, 0x00, 0xDC, 0x3C, 0xD8, 0xB5, 0xDF, 2, 0, 0};
    auto nivel = MngFormats::ByteArrayToLevelDataV5(bytes);
    ASSERT_TRUE(nivel);
    // The literal is split around the A because a hex escape takes in every hex digit that follows
    // it, and A is one.
    EXPECT_EQ(nivel->strName, "\xEF\xBF\xBD" "A" "\xEF\xBF\xBD" "\xF0\x9F\x8E\xB5");
}

TEST(V5, MoreThan420NotesAreCutInTheLevelToo) {
    auto nivel = Nivel(4, {});
    for (int i = 0; i < 500; ++i) nivel->notasLevel.push_back(std::make_shared<Nota>(0.5f, i * 0.1, 0.0));
    // Encoding shortens the level passed in as well as the bytes, so a caller that needs the notes
    // past the 420th must encode a copy.
    const Bytes b = MngFormats::LevelDataToByteArrayV5(*nivel);
    EXPECT_EQ(nivel->notasLevel.size(), 420u);
    // Version, three empty strings of one length byte each, rails, note count and 420 notes of 9
    // bytes: 3787 in all.
    EXPECT_EQ(b.size(), 1 + 3 + 1 + 2 + 420u * 9);
    EXPECT_EQ(b[5] | (b[6] << 8), 420);
}

TEST(V5, NotesAreReadToTheEndWhateverTheCountSays) {
    auto nivel = Nivel(3, {{0, 1.0}, {1, 1.1}, {2, 2.0}, {0, 3.0}, {1, 4.0}});
    Bytes b = MngFormats::LevelDataToByteArrayV5(*nivel);
    // Lowers the stored count from 5 to 3. The three strings are empty, which puts the count at
    // byte 5.
    b[5] = 3;
    auto leido = MngFormats::ByteArrayToLevelDataV5(b);
    ASSERT_TRUE(leido);
    ASSERT_EQ(leido->notasLevel.size(), 5u);
    // Seconds travel as 32-bit floats, so 1.1 comes back as the nearest float widened to double.
    EXPECT_EQ(leido->notasLevel[1]->segundo, static_cast<double>(1.1f));
    EXPECT_NE(leido->notasLevel[1]->segundo, 1.1);
}

TEST(V5, RefusesBrokenBytes) {
    auto nivel = Nivel(4, {{1, 1.5}, {3, 2.0}});
    nivel->songId = "ab";
    nivel->strAuthor = "z";
    const Bytes bueno = MngFormats::LevelDataToByteArrayV5(*nivel);
    const std::size_t inicioNotas = bueno.size() - 18;
    // Every cut inside the head or inside a note fails; cuts at a note boundary give fewer notes.
    for (std::size_t largo = 0; largo < bueno.size(); ++largo) {
        const Bytes corto(bueno.begin(), bueno.begin() + static_cast<std::ptrdiff_t>(largo));
        std::string error;
        auto leido = MngFormats::ByteArrayToLevelDataV5(corto, &error);
        // The level takes 31 bytes and its notes start at 13. Of the cuts tried only 13 and 22
        // pass, giving no notes and one note; the stored count of 2 is not held against them.
        const bool limite = largo >= inicioNotas && (largo - inicioNotas) % 9 == 0;
        EXPECT_EQ(leido != nullptr, limite) << "cut at " << largo;
        EXPECT_EQ(error.empty(), limite) << "cut at " << largo;
    }
    auto cambiar = [&](std::size_t pos, std::vector<std::uint8_t> valor) {
        Bytes b = bueno;
        std::copy(valor.begin(), valor.end(), b.begin() + static_cast<std::ptrdiff_t>(pos));
        return b;
    };
    // Offset 10 is the rail count, after the version and strings of 5, 3 and 1 bytes. Within a
    // note the second is at 1 and the duration at 5. Rails run from 0 to count - 1, so 4 is
    // already out of range on 4 rails. A string length of 200 asks for 400 bytes where 29 are
    // left.
    const struct {
        const char* name;
        Bytes bytes;
    } malos[] = {
        {"0 rails", cambiar(10, {0})},
        {"rail byte equal to the rail count", cambiar(inicioNotas, {4})},
        {"rail byte above it", cambiar(inicioNotas + 9, {200})},
        {"NaN second", cambiar(inicioNotas + 1, {0x00, 0x00, 0xC0, 0x7F})},
        {"infinite duration", cambiar(inicioNotas + 5, {0x00, 0x00, 0x80, 0x7F})},
        {"string longer than the bytes", cambiar(1, {200})},
    };
    for (const auto& m : malos) {
        std::string error;
        EXPECT_EQ(MngFormats::ByteArrayToLevelDataV5(m.bytes, &error), nullptr) << m.name;
        EXPECT_FALSE(error.empty()) << m.name;
    }
    // A negative duration reads as 0.
    auto negativa = MngFormats::ByteArrayToLevelDataV5(cambiar(inicioNotas + 5, {0x00, 0x00, 0x80, 0xBF}));
    ASSERT_TRUE(negativa);
    EXPECT_EQ(negativa->notasLevel[0]->duracion, 0.0);
}

TEST(Base64, StandardAlphabetAndStrictDecoding) {
    // FB FF BF splits into the six-bit values 62, 63, 62, 63, the two whose characters differ in
    // the URL-safe alphabet.
    const struct {
        Bytes bytes;
        const char* texto;
    } cases[] = {
        {{}, ""}, {{'f'}, "Zg=="}, {{'f', 'o'}, "Zm8="}, {{'f', 'o', 'o'}, "Zm9v"}, {{0xFB, 0xFF, 0xBF}, "+/+/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MngFormats::Base64Encode(c.bytes), c.texto);
        EXPECT_EQ(MngFormats::Base64Decode(c.texto), c.bytes) << c.texto;
    }
    for (const char* malo : {"Zg=", "Zg", "Z===", "Zm9v=", "Zg==Zg==", "Zm-v", "Zm_v", "Zm9v\n", "Zm 9", "=Zm9"})
        EXPECT_FALSE(MngFormats::Base64Decode(malo)) << malo;
}

using Mapa = std::map<std::string, std::string>;

TEST(Query, ExtractsParameters) {
    // The query runs from the first '?' to a '#'. A key ends at its first '=', so c=d can be a
    // value; empty keys are skipped. Percent escapes are decoded, broken ones stay as written, and
    // '+' does not become a space, since base64 uses it.
    const struct {
        const char* uri;
        Mapa esperado;
    } cases[] = {
        {"https://h/level?base64=AAA=&x", {{"base64", "AAA="}, {"x", ""}}},
        {"https://h/level?base64=QQ%3D%3D", {{"base64", "QQ=="}}},
        {"https://h/level?a=1#frag?b=2", {{"a", "1"}}},
        {"https://h/level?a=1+2&b=c=d", {{"a", "1+2"}, {"b", "c=d"}}},
        {"https://h/level?=x&&y=1", {{"y", "1"}}},
        {"https://h/level?a?b=2", {{"a?b", "2"}}},
        {"https://h/level", {}},
        {"https://h/level?%zz=%4", {{"%zz", "%4"}}},
    };
    for (const auto& c : cases) {
        const auto mapa = MngFormats::ExtraerParametrosDeQuery(c.uri);
        ASSERT_TRUE(mapa) << c.uri;
        EXPECT_EQ(*mapa, c.esperado) << c.uri;
    }
    EXPECT_FALSE(MngFormats::ExtraerParametrosDeQuery("https://h/level?base64=AAA=&base64=BBB="));
}

// The hand-written matcher gives what the regular expression gives on short random queries.
TEST(Query, AgreesWithTheRegularExpression) {
    const std::regex re(R"((\?|\&)([^=&]+)[\=]?([^&]*))", std::regex::icase);
    // Three of the five characters are separators, so empty and repeated keys come up often. '%'
    // and '#' are left out because the expression has no rule for them and the parser does.
    const char alfabeto[] = "?&=ab";
    std::mt19937 rng(7);
    for (int vuelta = 0; vuelta < 3000; ++vuelta) {
        std::string q = "?";
        const int largo = static_cast<int>(rng() % 12);
        for (int i = 0; i < largo; ++i) q += alfabeto[rng() % 5];
        Mapa esperado;
        bool repetido = false;
        for (auto it = std::sregex_iterator(q.begin(), q.end(), re); it != std::sregex_iterator(); ++it)
            repetido |= !esperado.emplace((*it)[2].str(), (*it)[3].str()).second;
        const auto mapa = MngFormats::ExtraerParametrosDeQuery("x" + q);
        ASSERT_EQ(mapa.has_value(), !repetido) << q;
        if (mapa) {
            EXPECT_EQ(*mapa, esperado) << q;
        }
    }
}

TEST(Link, RoundTripWithinSinglePrecision) {
    MngFormats::SetDominio("ejemplo.test");
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> seg(0.0, 300.0);
    for (int vuelta = 0; vuelta < 100; ++vuelta) {
        const int rieles = 1 + static_cast<int>(rng() % 8);
        auto nivel = Nivel(rieles, {});
        nivel->songId = "Cancion" + std::to_string(vuelta);
        nivel->strAuthor = "\xC3\x81na \xE2\x99\xAA";
        // Up to 299 letters, so some names pass the 255-unit limit. An ASCII letter is one byte
        // and one unit, which lets substr below give the expected cut.
        nivel->strName = std::string(rng() % 300, 'n');
        const int n = static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i) {
            auto nota = std::make_shared<Nota>(0.0f, seg(rng), i % 3 ? 0.0 : seg(rng) / 10);
            nota->posicion = static_cast<int>(rng() % static_cast<unsigned>(rieles));
            nivel->notasLevel.push_back(nota);
        }
        const std::string uri = MngFormats::LevelDataUri(*nivel);
        ASSERT_EQ(uri.rfind("https://ejemplo.test/level?base64=", 0), 0u);
        std::string error;
        auto leido = MngFormats::UriLevelData(uri, &error);
        ASSERT_TRUE(leido) << error;
        EXPECT_EQ(leido->songId, nivel->songId);
        EXPECT_EQ(leido->strAuthor, nivel->strAuthor);
        EXPECT_EQ(leido->strName, nivel->strName.substr(0, 255));
        EXPECT_EQ(leido->cantRielesBase, rieles);
        ASSERT_EQ(leido->notasLevel.size(), nivel->notasLevel.size());
        for (std::size_t i = 0; i < nivel->notasLevel.size(); ++i) {
            const Nota& a = *nivel->notasLevel[i];
            const Nota& b = *leido->notasLevel[i];
            EXPECT_EQ(b.posicion, a.posicion);
            EXPECT_EQ(b.segundo, static_cast<double>(static_cast<float>(a.segundo)));
            EXPECT_EQ(b.duracion, static_cast<double>(static_cast<float>(a.duracion)));
            // The reader makes a normalised position from the rail byte; it has to land on the
            // same rail again.
            EXPECT_EQ(LevelData::RielDePosicion(b.posicionNormalizada, rieles), a.posicion);
        }
    }
    MngFormats::SetDominio(std::string(MngFormats::kDominioPorDefecto));
}

TEST(Link, RefusesBadLinks) {
    auto nivel = Nivel(4, {{1, 1.5}});
    const std::string bueno = MngFormats::LevelDataUri(*nivel);
    const std::string b64 = bueno.substr(bueno.find("base64=") + 7);
    // The level takes 16 bytes, or 24 base64 characters, so dropping one breaks the groups of
    // four. The 70000-letter case still holds a good level and fails on the size of the link. The
    // last one is proper base64 whose bytes end before the third string.
    const std::string casos[] = {
        "https://h/level?x=1",
        "https://h/level?base64=" + b64 + "&base64=" + b64,
        "https://h/level?base64=" + b64.substr(1),
        "https://h/level?base64=%%%%",
        "https://h/level?base64=" + b64 + "&pad=" + std::string(70000, 'a'),
        "https://h/level?base64=" + MngFormats::Base64Encode({5, 0, 0}),
    };
    for (const auto& uri : casos) {
        std::string error;
        EXPECT_EQ(MngFormats::UriLevelData(uri, &error), nullptr) << uri.substr(0, 80);
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(MngFormats::UriLevelData("https://otro/level?z=0&base64=" + b64 + "#x"));
}

TEST(Clonar, CopiesStoredFieldsAndResetsTheRest) {
    auto nivel = Nivel(5, {{4, 2.0}});
    nivel->idnum = 7;
    nivel->strFileName = "nivelcustom_3.json";
    nivel->nivelCreado = true;
    nivel->Song(std::make_shared<SongData>());
    nivel->songId = "S";
    Nota& n = *nivel->notasLevel[0];
    n.indiceDeBeat = 9;
    n.precisionToque = 0.7f;
    n.bloqueada = true;
    n.duracionTocado = 0.5;
    auto copia = MngFormats::Clonar(*nivel);
    EXPECT_EQ(copia->ToJSON(), nivel->ToJSON());
    EXPECT_EQ(copia->datetime, nivel->datetime);
    EXPECT_EQ(copia->Song(), nullptr);
    ASSERT_EQ(copia->notasLevel.size(), 1u);
    // Compares pointers: the copy has its own notes, so playing it leaves the original's alone.
    EXPECT_NE(copia->notasLevel[0], nivel->notasLevel[0]);
    const Nota& c = *copia->notasLevel[0];
    // The original's index is 4; it is not carried over, and a copy starts at 0 until its rails
    // are worked out again.
    EXPECT_EQ(c.posicion, 0);
    EXPECT_EQ(c.indiceDeBeat, 0);
    EXPECT_EQ(c.precisionToque, -1.0f);
    EXPECT_FALSE(c.bloqueada);
    EXPECT_EQ(c.duracionTocado, 0.0);
    EXPECT_EQ(n.precisionToque, 0.7f);  // the original is untouched
}

}  // namespace
}  // namespace rieles
