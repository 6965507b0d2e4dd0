#pragma once
// Beat times of a song and the grid the editor places notes on.
//
// Beat text: lines separated by line feeds; a line that is exactly empty is skipped; on every other line the
// text before the first tab is a time in seconds, written with a point as decimal separator (white space
// around it, a carriage return included, is allowed). Whatever follows the first tab (an end time, a label)
// is ignored. Times are taken in file order.
//
// Internal grid: every interval between two consecutive beats cut into d equal parts; the last beat itself is
// not a grid time, so n beats give (n - 1) * d times.

#include <string>
#include <string_view>
#include <vector>

namespace rieles {

// Subdivisions per beat when no divisor is given.
inline constexpr int INTERNAL_BEAT_MODE = 16;

// Parses beat text into `lista` (cleared first). On a line whose first field is not a finite number it stops,
// leaves the times read so far in `lista`, puts the reason in *error (when given) and returns false.
bool ConvertStringBeatTimesToList(std::string_view texto, std::vector<double>& lista, std::string* error = nullptr);

// The internal grid of `beats` with `divisor` parts per beat (INTERNAL_BEAT_MODE when divisor <= 0).
std::vector<double> ConvertTimeListToInternalBeatMode(const std::vector<double>& beats, int divisor);

// The grid index nearest to time t, walking from `indiceActual` in `direccion` (+1 or -1) while the grid time
// ahead is still before t (forwards) or after t (backwards); a tie goes to the index reached first. An
// `indiceActual` outside the grid is first brought inside it; an empty grid gives 0.
int BuscarIndiceBeatActualRecursivo(const std::vector<double>& grid, int indiceActual, double t, int direccion);

}  // namespace rieles
