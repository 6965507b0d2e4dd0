/*
 * Edits and queries note lists whose ascending order each function relies on: a binary search by
 * time gives the place, and insertion, removal and lookup start from it. Sanear is what puts a
 * level's list into that order. Notes are shared pointers compared by identity, so one held by
 * several lists has to be removed from each of them.
 */
#include "gameplay/editor/EdicionDeNotas.h"

#include <algorithm>
#include <cmath>

namespace rieles::EdicionDeNotas {

// Among equal times the new note goes first: inserting 2 into 1, 2, 2, 3 gives index 1.
std::size_t IndiceDeInsercion(const std::vector<NotaPtr>& notas, double segundo) {
    const auto it = std::lower_bound(notas.begin(), notas.end(), segundo,
                                     [](const NotaPtr& n, double s) { return n->segundo < s; });
    return static_cast<std::size_t>(it - notas.begin());
}

void Insertar(std::vector<NotaPtr>& notas, NotaPtr nota) {
    // The index is taken before the move, which leaves `nota` empty.
    const std::size_t i = IndiceDeInsercion(notas, nota->segundo);
    notas.insert(notas.begin() + static_cast<std::ptrdiff_t>(i), std::move(nota));
}

bool Quitar(std::vector<NotaPtr>& notas, const Nota* nota) {
    if (!nota) return false;
    // Found by time first: a list in order holds the note among those of its segundo.
    std::size_t i = IndiceDeInsercion(notas, nota->segundo);
    for (; i < notas.size() && notas[i]->segundo == nota->segundo; ++i) {
        if (notas[i].get() != nota) continue;
        notas.erase(notas.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    // Reached when the note is not where its time says, as in a list out of order; the whole list
    // is then searched by identity.
    const auto it = std::find_if(notas.begin(), notas.end(), [&](const NotaPtr& n) { return n.get() == nota; });
    if (it == notas.end()) return false;
    notas.erase(it);
    return true;
}

NotaPtr NotaBajoElReloj(const std::vector<NotaPtr>& riel, double t) {
    // Notes of one rail never overlap, so only those starting at or before t can hold it; a long note may
    // start well before, so the search walks back from there.
    const std::size_t hasta = IndiceDeInsercion(riel, std::nextafter(t, 1e300));
    NotaPtr encontrada;
    // A match does not end the walk, so the earliest holder wins: with one note ending at 2 and
    // another starting at 2, t = 2 gives the first. Once there is a match, a note that ended
    // before t stops it.
    for (std::size_t i = hasta; i-- > 0;) {
        const Nota& n = *riel[i];
        if (n.segundo <= t && t <= n.SegundoFinal()) encontrada = riel[i];
        else if (n.SegundoFinal() < t && encontrada) break;
    }
    return encontrada;
}

NotaPtr SiguienteNota(const std::vector<NotaPtr>& riel, double segundo) {
    const auto it = std::upper_bound(riel.begin(), riel.end(), segundo,
                                     [](double s, const NotaPtr& n) { return s < n->segundo; });
    return it == riel.end() ? nullptr : *it;
}

double PuntoVecino(const std::vector<double>& puntos, double t, int pasos) {
    if (puntos.empty() || pasos == 0) return t;
    const auto n = static_cast<std::ptrdiff_t>(puntos.size());
    constexpr double kEnElPunto = 1e-6;
    std::ptrdiff_t i = 0;
    if (pasos > 0) {
        // The first point after t (a point within a microsecond of t counts as t itself).
        i = std::upper_bound(puntos.begin(), puntos.end(), t + kEnElPunto) - puntos.begin();
        // The search already made the first step, so one less is added. With points 0, 0.5, 1 and
        // t = 0.6, two steps give index 3, clamped to the point 1; from 0.5, one step back gives
        // 0.
        i += pasos - 1;
    } else {
        i = std::lower_bound(puntos.begin(), puntos.end(), t - kEnElPunto) - puntos.begin() - 1;
        i += pasos + 1;
    }
    return puntos[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, n - 1))];
}

float DistanciaCuadrada(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
    const glm::vec3 centro = (a + b) * 0.5f;
    // The absolute value lets a and b come in either order. For a = (0,0,0), b = (4,0,0) and p =
    // (5,2,0), the excess over the half size is (1,2,0), so the result is 5.
    const glm::vec3 medio = glm::abs(b - a) * 0.5f;
    const glm::vec3 d = glm::max(glm::abs(p - centro) - medio, glm::vec3(0.0f));
    return glm::dot(d, d);
}

int32_t MasCercana(glm::vec3 p, std::span<const CajaDeNota> cajas, float radio) {
    int32_t elegida = -1;
    float mejor = radio * radio;
    for (std::size_t i = 0; i < cajas.size(); ++i) {
        const float d = DistanciaCuadrada(p, cajas[i].cabeza, cajas[i].fin);
        if (d < mejor) {
            mejor = d;
            elegida = static_cast<int32_t>(i);
        }
    }
    return elegida;
}

int32_t Sanear(LevelData& nivel, int rieles, double fin, std::size_t maximo) {
    auto& notas = nivel.notasLevel;
    const std::size_t antes = notas.size();
    // Null entries go first, since the sort and the steps after it dereference each note.
    std::erase_if(notas, [](const NotaPtr& n) { return !n; });
    std::stable_sort(notas.begin(), notas.end(), [](const NotaPtr& a, const NotaPtr& b) { return a->segundo < b->segundo; });
    nivel.RepartirNotasEnRielesYEliminarColisiones(rieles);
    std::erase_if(notas, [fin](const NotaPtr& n) { return n->segundo > fin; });
    // Notes starting after `fin` are already gone, so a cut end cannot fall before its note's
    // start.
    for (auto& n : notas)
        if (n->SegundoFinal() > fin) n->SegundoFinal(fin);
    if (notas.size() > maximo) notas.resize(maximo);
    return static_cast<int32_t>(antes - notas.size());
}

}  // namespace rieles::EdicionDeNotas
