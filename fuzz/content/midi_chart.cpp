// Fuzzes the MIDI reader and everything an imported chart goes through after it: the tempo map, the guitar
// part and its conversion to notes.
#include "content/Chart.h"
#include "content/Midi.h"
#include "content/SongIni.h"
#include "content/TempoMap.h"

#include <algorithm>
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
    // Beats up to the chart's end, as the importer takes them (not to a fixed far tick: that made every input
    // cost up to the beat cap and the target slow).
    double end = 0.0;
    for (const auto& notes : part.notes) {
        (void)rieles::content::ToLevelNotes(notes, tempo, 0.0);
        for (const auto& n : notes) end = std::max(end, tempo.Seconds(n.endTick));
    }
    const auto beats = tempo.BeatTimes(end + 2.0);
    for (std::size_t i = 1; i < beats.size(); ++i)
        if (!(beats[i] >= beats[i - 1])) __builtin_trap();  // beat times never go back
    return 0;
}
