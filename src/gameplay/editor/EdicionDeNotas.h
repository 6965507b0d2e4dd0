#pragma once
// Pure rules of the level editor over note lists kept in ascending `segundo`: where a new note goes, which
// note lies under the clock, the next note of a rail, the note an erase touch picks, and what a level must
// lose before it can be edited (notes past the song's end, overlapping notes, notes over the cap).

#include "level/LevelData.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rieles::EdicionDeNotas {

// The index a note at `segundo` is inserted at: the number of notes whose segundo is smaller.
std::size_t IndiceDeInsercion(const std::vector<NotaPtr>& notas, double segundo);
void Insertar(std::vector<NotaPtr>& notas, NotaPtr nota);
// Removes that note object; false when it is not in the list.
bool Quitar(std::vector<NotaPtr>& notas, const Nota* nota);

// The first note of a rail's list under the clock (segundo <= t <= segundo + duracion), or null.
NotaPtr NotaBajoElReloj(const std::vector<NotaPtr>& riel, double t);
// The first note of a rail's list whose segundo is greater than `segundo`, or null.
NotaPtr SiguienteNota(const std::vector<NotaPtr>& riel, double segundo);

// The point of a sorted list of times `pasos` steps away from t (negative: back): from a time on the list
// the steps count from it; from a time between two points the first step reaches the next one that way.
// Clamped to the list; t itself for an empty list.
double PuntoVecino(const std::vector<double>& puntos, double t, int pasos);

// A note as the renderer places it: its head and its end in the zero-line marker's space.
struct CajaDeNota {
    glm::vec3 cabeza{0.0f};
    glm::vec3 fin{0.0f};
};
// The squared distance from p to the axis-aligned box whose centre is the middle of a and b and whose size
// is their difference (0 inside it).
float DistanciaCuadrada(glm::vec3 p, glm::vec3 a, glm::vec3 b);
// The box nearest to p whose squared distance is strictly below radio²; the lower index wins a tie. -1 when
// none is that near.
int32_t MasCercana(glm::vec3 p, std::span<const CajaDeNota> cajas, float radio);

// What a level must lose before it is edited: after its notes are put on `rieles` rails with overlapping
// ones merged, notes starting after `fin` go, ends past `fin` are cut back to it, and notes past `maximo`
// go. Returns how many notes the level lost.
int32_t Sanear(LevelData& nivel, int rieles, double fin, std::size_t maximo);

}  // namespace rieles::EdicionDeNotas
