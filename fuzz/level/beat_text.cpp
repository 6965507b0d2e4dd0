// Beat text from outside: parsing never crashes, every time read is finite, and the grid built from it has
// (n - 1) * d entries.
#include "level/BeatGrid.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace rieles;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view texto(reinterpret_cast<const char*>(data), size);
    std::vector<double> beats;
    ConvertStringBeatTimesToList(texto, beats);
    for (double b : beats)
        if (!std::isfinite(b)) std::abort();
    if (beats.size() > 2000) beats.resize(2000);
    const int d = size > 0 ? data[0] % 20 - 2 : 0;
    const auto grid = ConvertTimeListToInternalBeatMode(beats, d);
    const std::size_t esperado = beats.size() < 2 ? 0 : (beats.size() - 1) * static_cast<std::size_t>(d > 0 ? d : 16);
    if (grid.size() != esperado) std::abort();
    if (!grid.empty()) {
        const double t = beats.empty() ? 0.0 : beats[beats.size() / 2];
        const int i = BuscarIndiceBeatActualRecursivo(grid, static_cast<int>(size % grid.size()), t, size % 2 ? 1 : -1);
        if (i < 0 || i >= static_cast<int>(grid.size())) std::abort();
    }
    return 0;
}
