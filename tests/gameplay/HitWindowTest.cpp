// The hit window as pure queries over a note list: no scene, no clock. Windows of 1/8 s on both sides, so
// every limit below is exact in binary.
#include "gameplay/VentanaDeGolpe.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace rieles {
namespace {

constexpr Ventanas kV{0.125, 0.125};

// 0, 1: two taps on rail 0 close enough to both be candidates; 2: a long note on rail 1 (2 s to 3 s), held;
// 3: a tap on rail 2; 4: a tap on rail 1 while the long note is still held.
std::vector<NotaPtr> Notas(const std::vector<int>& tocadas = {}, const std::vector<int>& bloqueadas = {}) {
    struct D {
        int riel;
        double segundo, duracion;
    };
    std::vector<NotaPtr> v;
    for (const D& d : {D{0, 1.0, 0}, D{0, 1.0625, 0}, D{1, 2.0, 1.0}, D{2, 2.25, 0}, D{1, 2.5, 0}}) {
        auto n = std::make_shared<Nota>(0.0f, d.segundo, d.duracion);
        n->posicion = d.riel;
        v.push_back(n);
    }
    for (int i : tocadas) v[static_cast<size_t>(i)]->precisionToque = 1.0f;
    for (int i : bloqueadas) v[static_cast<size_t>(i)]->bloqueada = true;
    return v;
}

TEST(HitWindow, NoteAPressHits) {
    struct Caso {
        const char* nombre;
        double t;
        int riel;
        int desde, hasta;
        std::vector<int> tocadas, bloqueadas;
        int esperada;
    } casos[] = {
        {"exactly at the early limit: outside", 0.875, 0, 0, 4, {}, {}, -1},
        {"just inside the early limit", 0.876, 0, 0, 4, {}, {}, 0},
        {"exactly at the late limit of the first: the second is hit", 1.125, 0, 0, 4, {}, {}, 1},
        {"exactly at the late limit of the second: outside", 1.1875, 0, 0, 4, {}, {}, -1},
        {"two candidates: the earlier wins, not the nearer", 1.05, 0, 0, 4, {}, {}, 0},
        {"the first already touched: the second", 1.0, 0, 0, 4, {0}, {}, 1},
        {"the first blocked: the second", 1.0, 0, 0, 4, {}, {0}, 1},
        {"another rail's note in time is not hit", 2.25, 0, 0, 4, {}, {}, -1},
        {"a long note held past the next note: the next is hit", 2.5, 1, 0, 4, {2}, {}, 4},
        {"past the upper edge the last update left", 2.5, 1, 0, 2, {2}, {}, 4},
        {"below the lower edge nothing is searched", 1.0, 0, 1, 4, {}, {}, 1},
        {"nothing in time", 5.0, 1, 0, 4, {}, {}, -1},
    };
    for (const auto& c : casos) {
        const auto notas = Notas(c.tocadas, c.bloqueadas);
        EXPECT_EQ(NotaQueGolpea(notas, c.desde, c.hasta, c.riel, c.t, kV), c.esperada) << c.nombre;
    }
}

TEST(HitWindow, EdgesMoveAndPassedNotesAreLost) {
    struct Caso {
        const char* nombre;
        int menor, mayor;
        double t;
        std::vector<int> tocadas;
        int nuevoMenor, nuevoMayor;
        std::vector<int> pasadas;
    } casos[] = {
        {"start: nothing has passed", 0, 0, 0.5, {}, 0, 0, {}},
        {"a note exactly at the late limit has passed", 0, 0, 1.125, {}, 1, 2, {0}},
        {"touched notes pass without being lost", 0, 0, 1.5, {0}, 2, 2, {1}},
        {"a held long note is never lost; the tap beside it is", 2, 2, 2.5, {0, 1, 2}, 4, 4, {3}},
        {"past the last note both edges stay on it", 0, 0, 10.0, {2}, 4, 4, {0, 1, 3, 4}},
    };
    for (const auto& c : casos) {
        const auto notas = Notas(c.tocadas);
        const BordesDeVentana b = MoverVentana(notas, c.menor, c.mayor, c.t, kV);
        EXPECT_EQ(b.menor, c.nuevoMenor) << c.nombre;
        EXPECT_EQ(b.mayor, c.nuevoMayor) << c.nombre;
        EXPECT_EQ(b.pasadas, c.pasadas) << c.nombre;
    }
}

TEST(HitWindow, TimeWindowIsStrictOnBothSides) {
    struct Caso {
        double segundo, t;
        bool dentro;
    } casos[] = {{1.0, 0.875, false}, {1.0, 0.8751, true}, {1.0, 1.0, true}, {1.0, 1.1249, true}, {1.0, 1.125, false}};
    for (const auto& c : casos) EXPECT_EQ(NotaEnVentanaTemporal(c.segundo, c.t, kV), c.dentro) << c.t;
    // Early and late windows of their own: the precision uses the side the touch fell on.
    EXPECT_FLOAT_EQ(PrecisionDeToque(1.0, 1.05, Ventanas{0.5, 0.1}), 0.5f);
    EXPECT_FLOAT_EQ(PrecisionDeToque(1.0, 0.95, Ventanas{0.5, 0.1}), 0.9f);
}

}  // namespace
}  // namespace rieles
