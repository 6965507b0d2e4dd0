// The lead-in's counts: four beats on the song's grid carried back from its first beat, the last one at
// most a beat before zero; none when the first note leaves time enough.

#include <gtest/gtest.h>

#include <vector>

#include "presentation/hud/IdentidadDeCancion.h"

namespace rieles {
namespace {

TEST(CuentaDeEntrada, FourCountsOnTheGridBeforeTheClockStarts) {
    struct Caso {
        double primeraNota;
        std::vector<double> beats;
        std::vector<double> ticks;  // empty: no lead-in
    };
    const std::vector<Caso> casos = {
        {0.5, {0.0, 0.5, 1.0}, {-2.0, -1.5, -1.0, -0.5}},      // grid from zero
        {1.2, {0.3, 0.8, 1.3}, {-1.7, -1.2, -0.7, -0.2}},      // grid from 0.3 s: carried back
        {1.9, {0.25, 1.45, 2.65}, {-2.15, -1.55, -0.95, -0.35}},  // a slow grid (1.2 s) counts in halves
        {2.0, {0.0, 0.5}, {}},                                  // the first note at 2 s: time enough
        {0.0, {}, {-2.0, -1.5, -1.0, -0.5}},                    // no grid: half-second counts
    };
    for (const Caso& c : casos) {
        const auto cuenta = CuentaDeEntrada::Para(c.primeraNota, c.beats);
        ASSERT_EQ(cuenta.ticks.size(), c.ticks.size()) << "first note " << c.primeraNota;
        for (std::size_t i = 0; i < c.ticks.size(); ++i) EXPECT_NEAR(cuenta.ticks[i], c.ticks[i], 1e-9);
        if (!c.ticks.empty()) {
            EXPECT_NEAR(cuenta.Duracion(), -c.ticks.front(), 1e-9);
        }
    }
    // The texts by the time left before the clock's start.
    const auto cuenta = CuentaDeEntrada::Para(0.5, {0.0, 0.5});
    EXPECT_EQ(cuenta.Texto(2.2), "");
    EXPECT_EQ(cuenta.Texto(2.0), "3");
    EXPECT_EQ(cuenta.Texto(1.2), "2");
    EXPECT_EQ(cuenta.Texto(0.7), "1");
    EXPECT_FALSE(cuenta.Texto(0.3).empty());
    EXPECT_NE(cuenta.Texto(0.3), "1") << "the last count says go";
}

}  // namespace
}  // namespace rieles
