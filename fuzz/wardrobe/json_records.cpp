// The readers of JSON records (songs, difficulties, scoring, save JSON, level results, clothes, audio table) on
// arbitrary text, all through the shared strict field reader: each answers a record or an error; a save
// record or a level result that reads is written back to text that reads to the same record.
#include "engine/core/Log.h"
#include "level/DefinicionDePuntajesCombosEtc.h"
#include "level/DefinicionDificultad.h"
#include "level/SongData.h"
#include "progress/LevelResult.h"
#include "progress/SaveJson.h"
#include "services/audio/AudioData.h"
#include "wardrobe/Ropa.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace rieles;
    static const bool quiet = (Log::SetMinLevel(LogLevel::Error), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    (void)SongList::CargarDeTexto(text, "/nonexistent", &why);
    (void)DefinicionDificultad::CargarListaFromJSON(text, &why);
    (void)DefinicionDePuntajesCombosEtc::CrearFromJSON(text, &why);
    (void)RopaList::FromJson(text, &why);
    (void)AudioDatabase::FromJson(text, "/nonexistent", why);
    if (auto save = SaveFromJson(text, &why)) {
        auto again = SaveFromJson(SaveToJson(*save), &why);
        if (!again || !(*again == *save)) std::abort();
    }
    if (auto result = LevelResult::FromJson(text, &why)) {
        auto again = LevelResult::FromJson(result->ToJson(), &why);
        if (!again || !(*again == *result)) std::abort();
    }
    return 0;
}
