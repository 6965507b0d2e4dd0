// Every reader of designer and player records (songs, difficulties, scoring, save JSON, level results,
// clothes) reads through the shared strict field reader: a bad field is refused with its path in the message.
#include "level/DefinicionDePuntajesCombosEtc.h"
#include "level/DefinicionDificultad.h"
#include "level/SongData.h"
#include "progress/LevelResult.h"
#include "progress/SaveJson.h"
#include "wardrobe/Ropa.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace rieles {
namespace {

using Reader = std::function<bool(const char* text, std::string* why)>;

// Each row feeds one broken text to one reader, which must refuse it and name the exact field. The
// readers return different types, so small adapters turn them all into the same yes-or-no call.
TEST(JsonRecords, ABadFieldIsRefusedWithItsPath) {
    const Reader songs = [](const char* t, std::string* why) { return SongList::CargarDeTexto(t, ".", why).has_value(); };
    // This reader returns a plain list, so an empty one may be a failure or just no entries. It
    // counts as refused only when the list is empty and a reason was written. The reason is
    // cleared first, so that old text cannot pass for a new error.
    const Reader difficulties = [](const char* t, std::string* why) {
        why->clear();
        return !DefinicionDificultad::CargarListaFromJSON(t, why).empty() || why->empty();
    };
    // Failure is a null pointer here, where the song, save, result and clothes readers return an
    // empty optional.
    const Reader scoring = [](const char* t, std::string* why) {
        return DefinicionDePuntajesCombosEtc::CrearFromJSON(t, why) != nullptr;
    };
    const Reader save = [](const char* t, std::string* why) { return SaveFromJson(t, why).has_value(); };
    const Reader result = [](const char* t, std::string* why) { return LevelResult::FromJson(t, why).has_value(); };
    const Reader clothes = [](const char* t, std::string* why) { return RopaList::FromJson(t, why).has_value(); };
    struct Case {
        const char* what;
        // Refers to one of the readers above, which outlive the table.
        const Reader& read;
        const char* text;
        const char* message;  // what the error says, from the path on
    };
    // Several rows put a good element before the bad one, so the path must carry index 1 and not
    // just the first position. The number rows cover different refusals: 2.5 has a fraction, "7"
    // is text, and 1e12 is a plain number but far above the 32-bit limit of 2147483647.
    const Case cases[] = {
        {"song without a name", songs, R"({"canciones": [{"name": "a"}, {"strSongId": "b"}]})",
         "canciones[1]: missing \"name\""},
        {"song's format", songs, R"({"canciones": [{"name": "a", "versformat": 2.5}]})",
         "canciones[0].versformat: expected a 32-bit integer"},
        {"song's audio file", songs, R"({"canciones": [{"name": "a", "audioFiles": ["x.wav", 7]}]})",
         "canciones[0].audioFiles[1]: expected a string"},
        {"difficulty's life", difficulties, R"({"dificultades": [{}, {"vidaMaxima": "x"}]})",
         "dificultades[1].vidaMaxima: expected a number within a float's range"},
        {"scoring table entry", scoring, R"({"dano": {"valoresSerializados": [1, "x"]}})",
         "dano.valoresSerializados[1]: expected a number within a float's range"},
        {"precision colour", scoring, R"({"valorDePrecisions": [{"colorDePrecision": [1, 2]}]})",
         "valorDePrecisions[0].colorDePrecision: expected an array of 4 numbers"},
        {"combo bonus material", scoring, R"({"comboBonus": [{}, {"materialDeNotas": 5}]})",
         "comboBonus[1].materialDeNotas: expected an object or a name"},
        {"save currency", save, R"({"currencyData": {"gemas": "7"}})", "currencyData.gemas: expected a 32-bit integer"},
        {"save garment list", save, R"({"ropaData": {"ropasID": ["a", 1]}})",
         "ropaData.ropasID[1]: expected a string"},
        {"level result combo", result, R"({"maxCombo": 1e12})", "maxCombo: expected a number within 32 bits"},
        {"level result flag", result, R"({"completado": 1})", "completado: expected a boolean"},
        {"garment price", clothes, R"({"ropaTop": [{"precioMonedas": "cheap"}]})",
         "ropaTop[0].precioMonedas: expected a 32-bit integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_FALSE(c.read(c.text, &why));
        // The message is searched for anywhere in the reason, so a reader may put its own words
        // before the path.
        EXPECT_NE(why.find(c.message), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace rieles
