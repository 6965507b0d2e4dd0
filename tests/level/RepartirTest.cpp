/*
 * Checks how a level spreads its notes over rails and folds together the ones that collide there.
 * A position from 0 to 1 is first turned into a rail index for the chosen rail count, then notes
 * on the same rail that touch or overlap become one, and the survivors keep their list order. The
 * rail count comes from the call, the level or an installed default, in that order. Merging
 * changes the level itself, so a later call with more rails starts from what is left.
 */
#include "level/LevelData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace rieles {
namespace {

// A note as given to the level: position across the rails, head and duration in seconds.
struct N {
    float pos;
    double seg, dur;
};
// A note as it should remain, with the rail index counted from 0 instead of a position.
struct Esperada {
    int riel;
    double seg, dur;
};

// The default of −1 means that the level has no rail count of its own.
std::shared_ptr<LevelData> Nivel(const std::vector<N>& notas, int rieles = -1) {
    auto nivel = std::make_shared<LevelData>();
    nivel->cantRielesBase = rieles;
    for (const auto& n : notas) nivel->notasLevel.push_back(std::make_shared<Nota>(n.pos, n.seg, n.dur));
    return nivel;
}

// Centre of rail r of n.
float C(int r, int n) { return (static_cast<float>(r) + 0.5f) / static_cast<float>(n); }

TEST(Repartir, MergesOverlapsPerRailAndKeepsOrder) {
    // Merging follows the growing span, not the original one. In the swallowing case 1.0–2.0 and
    // 1.5–2.5 become 1.0–2.5, so the tap at 2.4, outside the first note alone, is absorbed too and
    // a duration of 1.5 remains. In the chain case the taps at 1.5 and 2.0 fall within 1.0–2.0,
    // but 2.5 does not.
    const struct {
        const char* name;
        std::vector<N> notas;
        int rieles;
        std::vector<Esperada> quedan;
    } cases[] = {
        {"empty level", {}, 4, {}},
        {"tap at the end of a long note", {{C(1, 4), 9.5, 0.5}, {C(1, 4), 10.0, 0.0}}, 4, {{1, 9.5, 0.5}}},
        {"tap listed first, long note after", {{C(1, 4), 10.0, 0.0}, {C(1, 4), 9.5, 0.5}}, 4, {{1, 9.5, 0.5}}},
        {"two taps at one second", {{C(2, 4), 3.0, 0.0}, {C(2, 4), 3.0, 0.0}}, 4, {{2, 3.0, 0.0}}},
        {"chain folds into the long note, later tap stays",
         {{C(0, 4), 1.0, 1.0}, {C(0, 4), 1.5, 0.0}, {C(0, 4), 2.0, 0.0}, {C(0, 4), 2.5, 0.0}},
         4,
         {{0, 1.0, 1.0}, {0, 2.5, 0.0}}},
        {"a growing long note swallows what starts before its new end",
         {{C(3, 4), 1.0, 1.0}, {C(3, 4), 1.5, 1.0}, {C(3, 4), 2.4, 0.0}},
         4,
         {{3, 1.0, 1.5}}},
        {"different rails at one time never merge",
         {{C(0, 4), 1.0, 0.0}, {C(1, 4), 1.0, 0.0}, {C(2, 4), 1.0, 1.0}, {C(3, 4), 1.0, 0.0}},
         4,
         {{0, 1.0, 0.0}, {1, 1.0, 0.0}, {2, 1.0, 1.0}, {3, 1.0, 0.0}}},
        {"merges on two rails keep the survivors in list order",
         {{C(1, 4), 1.0, 0.0}, {C(0, 4), 1.0, 2.0}, {C(1, 4), 1.0, 0.0}, {C(0, 4), 1.5, 0.0}, {C(2, 4), 1.7, 0.0}},
         4,
         {{1, 1.0, 0.0}, {0, 1.0, 2.0}, {2, 1.7, 0.0}}},
        {"positions outside 0..1 stay on the outer rails",
         {{-3.0f, 1.0, 0.0}, {7.0f, 2.0, 0.0}, {std::numeric_limits<float>::quiet_NaN(), 3.0, 0.0}},
         4,
         {{0, 1.0, 0.0}, {3, 2.0, 0.0}, {0, 3.0, 0.0}}},
    };
    for (const auto& c : cases) {
        auto nivel = Nivel(c.notas);
        nivel->RepartirNotasEnRielesYEliminarColisiones(c.rieles);
        // The count must match before the loop indexes both lists, so a mismatch ends the test
        // here.
        ASSERT_EQ(nivel->notasLevel.size(), c.quedan.size()) << c.name;
        for (std::size_t i = 0; i < c.quedan.size(); ++i) {
            EXPECT_EQ(nivel->notasLevel[i]->posicion, c.quedan[i].riel) << c.name << " #" << i;
            EXPECT_DOUBLE_EQ(nivel->notasLevel[i]->segundo, c.quedan[i].seg) << c.name << " #" << i;
            EXPECT_DOUBLE_EQ(nivel->notasLevel[i]->duracion, c.quedan[i].dur) << c.name << " #" << i;
        }
    }
}

TEST(Repartir, NudgeTowardsTheMiddle) {
    // Positions from 0.5 up are nudged down and those below are nudged up before the rail is
    // taken. So 0.5 of 2, exactly on the border, gives rail 0, while 0.499 crosses it and gives
    // rail 1; 1.0 of 4 lands on rail 3 instead of one past the end. Huge and infinite values must
    // be bounded before becoming an int, since that conversion is undefined out of range.
    const struct {
        float pos;
        int n, riel;
    } cases[] = {
        {0.5f, 2, 0}, {1.0f, 4, 3}, {0.0f, 4, 0}, {1.0f, 6, 5}, {0.499f, 2, 1}, {0.26f, 4, 1},
        {C(0, 3), 3, 0}, {C(1, 3), 3, 1}, {C(2, 3), 3, 2}, {C(4, 6), 6, 4}, {C(5, 6), 6, 5},
        {-0.5f, 4, 0}, {1.5f, 4, 3}, {2.0e30f, 5, 4}, {-std::numeric_limits<float>::infinity(), 3, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(LevelData::RielDePosicion(c.pos, c.n), c.riel) << c.pos << " of " << c.n;
    // The nudge must stay smaller than half a rail, or a centre would change rail. With 8 rails
    // that half is 1/16 = 0.0625.
    for (int n = 1; n <= 8; ++n)
        for (int r = 0; r < n; ++r) EXPECT_EQ(LevelData::RielDePosicion(C(r, n), n), r) << r << " of " << n;
}

TEST(Repartir, RailCountRule) {
    const struct {
        int guardado, pedido, porDefecto, final;
    } cases[] = {
        {-1, 6, 4, 6},  // a positive count wins and is stored
        {3, 0, 4, 3},   // none asked: the level keeps its own
        {-1, 0, 5, 5},  // none anywhere: the default
        {0, -2, 4, 4},  // a stored count below 1 cannot place notes: the default
    };
    for (const auto& c : cases) {
        // The lambda refers to the current case, so it is installed anew in each round and removed
        // after the loop.
        LevelData::SetCantidadDeRielesPorDefecto([&] { return c.porDefecto; });
        auto nivel = Nivel({{1.0f, 1.0, 0.0}}, c.guardado);
        nivel->RepartirNotasEnRielesYEliminarColisiones(c.pedido);
        EXPECT_EQ(nivel->cantRielesBase, c.final);
        // The note sits at position 1.0, which is the last rail, so its index reveals which count
        // was really used for placing.
        EXPECT_EQ(nivel->notasLevel[0]->posicion, c.final - 1);
    }
    LevelData::SetCantidadDeRielesPorDefecto(nullptr);
}

TEST(Repartir, SameLevelOnFourThenSixRails) {
    // Rails 1 and 2 of 6 fall together on rail 1 of 4.
    auto nivel = Nivel({{C(1, 6), 1.0, 0.0}, {C(2, 6), 1.0, 0.0}, {C(5, 6), 2.0, 0.0}});
    // A second copy of the same level is needed because distributing alters the level it is called
    // on.
    auto otro = Nivel({{C(1, 6), 1.0, 0.0}, {C(2, 6), 1.0, 0.0}, {C(5, 6), 2.0, 0.0}});
    nivel->RepartirNotasEnRielesYEliminarColisiones(4);
    ASSERT_EQ(nivel->notasLevel.size(), 2u);
    // The centres are 0.25 and about 0.417, which times 4 give 1.0 and 1.67: both rail 1 at the
    // same second, so they merge. The third, 0.917, gives 3.67 and rail 3.
    EXPECT_EQ(nivel->notasLevel[0]->posicion, 1);
    EXPECT_EQ(nivel->notasLevel[1]->posicion, 3);
    otro->RepartirNotasEnRielesYEliminarColisiones(4);
    otro->RepartirNotasEnRielesYEliminarColisiones(6);
    EXPECT_EQ(otro->cantRielesBase, 6);
    // Going up to six rails does not bring back the note merged on four.
    ASSERT_EQ(otro->notasLevel.size(), 2u);
    // The survivor keeps the position of the first note, 0.25, and 0.25 × 6 = 1.5 puts it on rail
    // 1 again.
    EXPECT_EQ(otro->notasLevel[0]->posicion, 1);
    EXPECT_EQ(otro->notasLevel[1]->posicion, 5);
}

}  // namespace
}  // namespace rieles
