// Fuzzes the MIDI reader and everything an imported chart goes through after it: the tempo map, the guitar
// part and its conversion to notes.
#include "content/Chart.h"
#include "content/Midi.h"
#include "content/SongIni.h"
#include "content/TempoMap.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)rieles::content::ParseSongIni(bytes);
    auto file = rieles::content::ParseMidi(bytes);
    if (!file) return 0;
    rieles::content::TempoMap tempo(*file);
    auto part = rieles::content::ExtractGuitarPart(*file);
    for (const auto& notes : part.notes) (void)rieles::content::ToLevelNotes(notes, tempo, 0.0);
    (void)tempo.BeatTimes(tempo.Seconds(1u << 20));
    return 0;
}
