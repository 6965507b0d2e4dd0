/*
 * Checks how custom levels are named, listed, saved, loaded and deleted in the Creados folder, and
 * which characters a level name may hold. The fixture points the global data folder at a temporary
 * directory, so MngFiles works on real files without touching the player's. File names pass a
 * check before any disk operation, and a refused name makes the operation fail with a log line.
 * Levels themselves go through LevelData, which turns them into JSON and back.
 */
#include "sharing/MngFiles.h"
#include "sharing/Validators.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace rieles {
namespace {
namespace fs = std::filesystem;

// Each test gets its own data folder.
class Archivos : public ::testing::Test {
protected:
    void SetUp() override {
        previo_ = Paths::DataDir();
        Paths::SetDataDir(dir_.path() / "data");
    }
    // The data folder is global, so the earlier one has to return before the temporary directory
    // is deleted.
    void TearDown() override { Paths::SetDataDir(previo_); }
    fs::path Carpeta() const { return dir_.path() / "data" / "Creados"; }
    void Tocar(const std::string& nombre) {
        fs::create_directories(Carpeta());
        std::ofstream(Carpeta() / nombre) << "{}";
    }
    test::TempDir dir_;
    fs::path previo_;
};

TEST_F(Archivos, NamesAndListing) {
    EXPECT_EQ(MngFiles::PathArchivosCreados(), Carpeta());
    EXPECT_TRUE(MngFiles::ListaDeNivelesEnDisco().empty());
    EXPECT_FALSE(fs::exists(Carpeta()));  // listing does not create the folder
    EXPECT_EQ(MngFiles::GenerarNombreDeArchivo(), "nivelcustom_0.json");
    EXPECT_TRUE(fs::is_directory(Carpeta()));

    Tocar("nivelcustom_0.json");
    Tocar("nivelcustom_2.json");
    EXPECT_EQ(MngFiles::GenerarNombreDeArchivo(), "nivelcustom_1.json");  // gaps first
    EXPECT_EQ(MngFiles::GenerarNombreDeArchivo(), "nivelcustom_1.json");  // nothing reserved
    Tocar("notes.txt");
    Tocar("abc.json");
    // A directory is left out of the listing even when its name ends in .json.
    fs::create_directories(Carpeta() / "dir.json");
    auto lista = MngFiles::ListaDeNivelesEnDisco();
    // Directory iteration has no fixed order.
    std::sort(lista.begin(), lista.end());
    EXPECT_EQ(lista, (std::vector<std::string>{"abc.json", "nivelcustom_0.json", "nivelcustom_2.json"}));

    // With 0 to 999 taken the next free number is 1000, so the search must not stop at three
    // digits.
    for (int n = 0; n < 1000; ++n) Tocar("nivelcustom_" + std::to_string(n) + ".json");
    EXPECT_EQ(MngFiles::GenerarNombreDeArchivo(), "nivelcustom_1000.json");
    EXPECT_TRUE(MngFiles::GuardarNivelEnDisco("nivelcustom_1000.json", "{\"a\": 1}"));
    EXPECT_TRUE(MngFiles::GuardarNivelEnDisco("nivelcustom_1000.json", "{}"));
    // The text comes back with a newline that the save adds at the end.
    EXPECT_EQ(MngFiles::CargarNivelDeDisco("nivelcustom_1000.json"), "{}\n");
}

TEST_F(Archivos, SaveReplacesWholeAndDeleteIsIdempotent) {
    // Much longer than its replacement, so an overwrite in place would leave a tail of x's.
    const std::string largo(5000, 'x');
    ASSERT_TRUE(MngFiles::GuardarNivelEnDisco("a.json", largo));
    ASSERT_TRUE(MngFiles::GuardarNivelEnDisco("a.json", "corto"));
    EXPECT_EQ(MngFiles::CargarNivelDeDisco("a.json"), "corto\n");
    EXPECT_TRUE(MngFiles::ExisteNivelEnDisco("a.json"));
    EXPECT_EQ(MngFiles::FullPathNivel("a.json"), (Carpeta() / "a.json").string());
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(Carpeta()), fs::directory_iterator()), 1);
    EXPECT_TRUE(MngFiles::EliminarNivelDeDisco("a.json"));
    EXPECT_FALSE(MngFiles::ExisteNivelEnDisco("a.json"));
    // Deleting a file that is already gone counts as success, while loading it fails with a
    // message.
    EXPECT_TRUE(MngFiles::EliminarNivelDeDisco("a.json"));
    std::string error;
    EXPECT_FALSE(MngFiles::CargarNivelDeDisco("a.json", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(Archivos, RefusesNamesThatAreNotBareFileNames) {
    // A file outside the level folder that a crafted name would reach.
    fs::create_directories(Carpeta());
    // It lies one level above Creados, exactly where "../victima.json" leads.
    std::ofstream(dir_.path() / "data" / "victima.json") << "intacto";
    // Both kinds of slash and a drive prefix are refused on every platform, and so is a double dot
    // inside a plain name. The length 8 keeps the NUL in the string; without it the name would end
    // after "a".
    const std::string malos[] = {"",
                                 ".",
                                 "..",
                                 "../victima.json",
                                 "sub/a.json",
                                 "..\\victima.json",
                                 "/etc/passwd",
                                 "C:victima.json",
                                 "C:\\x.json",
                                 std::string("a\0b.json", 8),
                                 "x\n[error] forged.json/",
                                 "a..json"};
    std::vector<std::string> lineas;
    auto previo = Log::SetSink([&](LogLevel, std::string_view l) { lineas.emplace_back(l); });
    for (const auto& nombre : malos) {
        std::string error;
        EXPECT_FALSE(MngFiles::NombreValido(nombre)) << nombre;
        EXPECT_FALSE(MngFiles::GuardarNivelEnDisco(nombre, "roto", &error)) << nombre;
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(MngFiles::CargarNivelDeDisco(nombre)) << nombre;
        EXPECT_FALSE(MngFiles::ExisteNivelEnDisco(nombre)) << nombre;
        EXPECT_FALSE(MngFiles::EliminarNivelDeDisco(nombre)) << nombre;
        EXPECT_EQ(MngFiles::FullPathNivel(nombre), "") << nombre;
    }
    Log::SetSink(previo);
    // Five operations for each of the 12 names give 60 lines. NombreValido logs nothing itself.
    EXPECT_EQ(lineas.size(), std::size(malos) * 5);  // one error line per refused operation
    // A name with a line break could otherwise add a line that looks like a real log entry. The
    // explicit length 2 makes the NUL part of the search set.
    for (const auto& l : lineas) EXPECT_EQ(l.find_first_of(std::string_view("\n\0", 2)), std::string::npos) << l;
    std::ifstream in(dir_.path() / "data" / "victima.json");
    std::string contenido((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(contenido, "intacto");
    EXPECT_TRUE(fs::is_empty(Carpeta()));
    // Spaces, UTF-8 letters and a leading dot are allowed.
    for (const char* bueno : {"nivelcustom_0.json", "abc.json", "mi nivel.json", "\xC3\xB1" ".json", ".x.json"})
        EXPECT_TRUE(MngFiles::NombreValido(bueno)) << bueno;
}

// The free file name is chosen after the level has been turned into text. The first file therefore
// holds an empty strFileName, and the second save writes the real one.
TEST_F(Archivos, LevelSaveTakesANameAfterItsText) {
    auto nivel = LevelData::CrearVacio(nullptr);
    nivel->strName = "Uno";
    ASSERT_TRUE(MngFiles::GuardarEnDisco(*nivel));
    EXPECT_EQ(nivel->strFileName, "nivelcustom_0.json");
    auto texto = MngFiles::CargarNivelDeDisco("nivelcustom_0.json");
    ASSERT_TRUE(texto);
    EXPECT_NE(texto->find("\"strFileName\": \"\""), std::string::npos);  // the first save holds the old, empty name
    ASSERT_TRUE(MngFiles::GuardarEnDisco(*nivel));  // later saves go to the same file
    texto = MngFiles::CargarNivelDeDisco("nivelcustom_0.json");
    EXPECT_NE(texto->find("\"strFileName\": \"nivelcustom_0.json\""), std::string::npos);
    EXPECT_EQ(MngFiles::ListaDeNivelesEnDisco().size(), 1u);
    auto leido = LevelData::CrearFromJSON(*texto);
    ASSERT_TRUE(leido);
    EXPECT_EQ(leido->strName, "Uno");

    nivel->strFileName = "../fuera.json";  // a name from a shared file
    // The name is checked on every save, also when the level already carries one.
    EXPECT_FALSE(MngFiles::GuardarEnDisco(*nivel));
    EXPECT_FALSE(fs::exists(dir_.path() / "data" / "fuera.json"));
}

// ValidateInput returns the character to accept it and U'\0' to refuse it. Letters and digits
// count in any script, but of the spaces tested just the plain one passes, not the tab or the
// no-break space. 0x110000 is one past the last Unicode code point.
TEST(Validators, LevelNameKeepsLettersDigitsAndSpaces) {
    const struct {
        char32_t c;
        bool ok;
    } cases[] = {
        {U'a', true},   {U'Z', true},   {U'7', true},   {U' ', true},  {U'\u00e9', true}, {U'\u00f1', true},
        {U'\u0416', true}, {U'\u4e2d', true}, {U'\u0663', true},  // Cyrillic, CJK, Arabic-Indic digit
        {U'!', false},  {U'\t', false}, {U'.', false},  {U'-', false}, {U'$', false},      {U'\u00a0', false},
        {U'\U0001F3B5', false}, {U'\u2603', false}, {0x110000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LevelNameValidator::ValidateInput("x", 1, c.c), c.ok ? c.c : U'\0') << static_cast<unsigned>(c.c);
    // The general validator has no such limit on punctuation and returns the exclamation mark
    // unchanged.
    EXPECT_EQ(CustomValidator::Validate("abc", 2, U'!'), U'!');
}

}  // namespace
}  // namespace rieles
