/*
 * Checks the player's own levels as files in a folder: how they are listed, how a new one gets its
 * file name, and which names, authors and rail counts are accepted. The fixture points the data
 * folder, which is shared by the whole process, at a temporary one and puts the old one back
 * afterwards. Tests write raw files there, list them, and hand that list to the name check or the
 * JSON listing.
 */
#include "sharing/NivelesDelJugador.h"

#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "sharing/MngFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace rieles {
namespace {
namespace fs = std::filesystem;
using namespace NivelesDelJugador;

class Niveles : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be read before the next line replaces it, or TearDown would restore the temporary
        // folder.
        previo_ = Paths::DataDir();
        Paths::SetDataDir(dir_.path() / "data");
    }
    void TearDown() override { Paths::SetDataDir(previo_); }
    fs::path Carpeta() const { return MngFiles::PathArchivosCreados(); }
    // Makes the folder only when a file is first written, so a test can also look at the state
    // before it exists.
    void Escribir(const std::string& archivo, const std::string& texto) {
        fs::create_directories(Carpeta());
        std::ofstream(Carpeta() / archivo, std::ios::binary) << texto;
    }
    static std::string Nivel(const std::string& nombre, int notas = 0) {
        LevelData n;
        n.strName = nombre;
        n.strAuthor = "Ana";
        n.songId = "cancion";
        n.cantRielesBase = 5;
        for (int i = 0; i < notas; ++i) n.notasLevel.push_back(std::make_shared<Nota>(0.5f, 1.0f + i, 0.0f));
        return n.ToJSON(true);
    }
    test::TempDir dir_;
    fs::path previo_;
};

TEST_F(Niveles, DamagedFilesAreListedInPlaceAndKeptAsTheyAre) {
    // A missing folder counts as no levels, and listing must not create it.
    EXPECT_TRUE(Listar().empty());
    EXPECT_FALSE(fs::exists(Carpeta()));

    Escribir("nivelcustom_10.json", Nivel("Diez", 3));
    Escribir("nivelcustom_2.json", "{ this is not json");
    Escribir("nivelcustom_0.json", Nivel("Cero"));
    // Valid JSON, yet damaged as a level because it has no notes array; the error must name that
    // field.
    Escribir("abc.json", R"({"strName": "sin notas"})");
    Escribir("nivelcustom_1.json", Nivel("Uno", 1));
    Escribir("notas.txt", "ignored");

    const auto lista = Listar();
    ASSERT_EQ(lista.size(), 5u) << "a bad file does not end the list";
    // Numbered files go by number, not by text, so 2 comes before 10; other names follow them.
    const std::vector<std::string> orden{"nivelcustom_0.json", "nivelcustom_1.json", "nivelcustom_2.json",
                                         "nivelcustom_10.json", "abc.json"};
    for (std::size_t i = 0; i < orden.size(); ++i) EXPECT_EQ(lista[i].archivo, orden[i]);
    EXPECT_FALSE(lista[0].Danado());
    EXPECT_EQ(lista[0].nivel->strFileName, "nivelcustom_0.json");
    EXPECT_EQ(lista[3].nivel->strName, "Diez");
    EXPECT_EQ(lista[3].nivel->notasLevel.size(), 3u);
    EXPECT_TRUE(lista[2].Danado());
    EXPECT_FALSE(lista[2].error.empty());
    EXPECT_TRUE(lista[4].Danado());
    EXPECT_NE(lista[4].error.find("notasLevel"), std::string::npos) << lista[4].error;

    // A new level never takes a damaged file's name; saving it leaves the damaged file as it was.
    auto nuevo = NuevoNivel(nullptr, "Ana", 4);
    // 0, 1, 2 and 10 are taken, the damaged 2 included, so the first free number is 3.
    EXPECT_EQ(nuevo->strFileName, "nivelcustom_3.json");
    EXPECT_TRUE(nuevo->strName.empty());
    EXPECT_EQ(nuevo->cantRielesBase, 4);
    EXPECT_EQ(nuevo->strAuthor, "Ana");
    nuevo->strName = "Nuevo";
    ASSERT_TRUE(MngFiles::GuardarEnDisco(*nuevo));
    EXPECT_EQ(MngFiles::CargarNivelDeDisco("nivelcustom_2.json"), "{ this is not json");
    EXPECT_EQ(Listar().size(), 6u);

    const std::string json = ListadoComoJson(Listar());
    EXPECT_NE(json.find(R"("damaged": true)"), std::string::npos);
    EXPECT_NE(json.find(R"("file": "nivelcustom_2.json")"), std::string::npos);
    EXPECT_NE(json.find(R"("name": "Diez")"), std::string::npos);
    EXPECT_NE(json.find(R"("notes": 3)"), std::string::npos);
    EXPECT_NE(json.find(R"("rails": 5)"), std::string::npos);
}

TEST_F(Niveles, NameRules) {
    // The list given to the name check holds one readable level and one damaged entry, which has
    // no name to compare and must not upset it.
    Escribir("nivelcustom_0.json", Nivel("Mi Canción"));
    Escribir("nivelcustom_1.json", "broken");
    const auto lista = Listar();
    struct Caso {
        std::string nombre;
        std::string propio;
        std::string clave;  // empty: accepted
    };
    // Names are judged without their outer spaces. Letters of any script, digits and inner spaces
    // pass; slashes, control characters, punctuation, emoji and broken UTF-8 do not. The second
    // field is the file being renamed, so that a level can keep its own name. The longest allowed
    // length passes and one more letter fails.
    const Caso casos[] = {
        {"Otro nivel 2", "", ""},
        {"  Con espacios  ", "", ""},
        {"日本語のレベル", "", ""},
        {"", "", "editor_level_name"},
        {"    ", "", "editor_level_name"},
        {"mi canción", "", "mylevels_name_taken"},  // another level's name, whatever the case
        {"MI CANCIÓN ", "", "mylevels_name_taken"},
        {"Mi Canción", "nivelcustom_0.json", ""},  // its own name
        {"../../etc/passwd", "", "mylevels_name_invalid"},
        {"a/b", "", "mylevels_name_invalid"},
        {"tab\there", "", "mylevels_name_invalid"},
        {"line\nbreak", "", "mylevels_name_invalid"},
        {"¡Hola!", "", "mylevels_name_invalid"},
        {"emoji \xF0\x9F\x98\x80", "", "mylevels_name_invalid"},
        {"bad \xFF bytes", "", "mylevels_name_invalid"},
        {std::string(kLargoMaximoDeNombre, 'a'), "", ""},
        {std::string(kLargoMaximoDeNombre + 1, 'a'), "", "mylevels_name_long"},
    };
    for (const Caso& c : casos) {
        const auto p = ProblemaConNombre(c.nombre, lista, c.propio);
        EXPECT_EQ(p ? p->clave : std::string(), c.clave) << c.nombre;
        if (p) {
            EXPECT_FALSE(p->porQue.empty());
        }
    }
    EXPECT_EQ(NombreLimpio("  a b  "), "a b");
    EXPECT_FALSE(ProblemaConAutor("Ana María"));
    EXPECT_EQ(ProblemaConAutor(" ")->clave, "editor_create_author");
    EXPECT_TRUE(ProblemaConAutor("a\nb"));
    // Both ends of the rail range are allowed; 1 lies below it.
    EXPECT_FALSE(RielesValidos(1));
    EXPECT_TRUE(RielesValidos(kRielesMinimo));
    EXPECT_TRUE(RielesValidos(kRielesMaximo));
    EXPECT_FALSE(RielesValidos(kRielesMaximo + 1));
}

}  // namespace
}  // namespace rieles
