// The calibration's estimate against synthetic taps: a known offset, normal noise and a few wild taps.
#include "menus/calibracion/EstimadorDeDesfase.h"

#include <gtest/gtest.h>

#include <random>

namespace rieles {
namespace {

TEST(EstimadorDeDesfase, FindsAKnownOffsetThroughNoiseAndOutliers) {
    const struct {
        double offsetMs, sigmaMs;
        int taps, wild;
        uint64_t seed;
    } casos[] = {
        {40.0, 5.0, 32, 3, 1}, {-75.0, 4.0, 48, 5, 2}, {0.0, 3.0, 16, 0, 3}, {140.0, 6.0, 64, 8, 4}, {12.5, 5.0, 40, 2, 5},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.offsetMs);
        std::mt19937_64 rng(c.seed);
        std::normal_distribution<double> ruido(0.0, c.sigmaMs / 1000.0);
        std::uniform_real_distribution<double> loco(0.1, 0.2);
        std::vector<double> beats, toques;
        for (int i = 0; i < c.taps + c.wild + 4; ++i) beats.push_back(1.0 + 0.5 * i);  // 120 beats per minute
        for (int i = 0; i < c.taps; ++i) toques.push_back(beats[static_cast<size_t>(i)] + c.offsetMs / 1000.0 + ruido(rng));
        // Wild taps: a quarter to half a beat away from the others (a missed beat, a double tap).
        for (int i = 0; i < c.wild; ++i)
            toques.push_back(beats[static_cast<size_t>(c.taps + i)] + c.offsetMs / 1000.0 + (i % 2 ? loco(rng) : -loco(rng)));
        const auto errores = EstimadorDeDesfase::Errores(toques, beats);
        ASSERT_EQ(errores.size(), toques.size());
        const auto e = EstimadorDeDesfase::Estimar(errores);
        ASSERT_TRUE(e);
        EXPECT_NEAR(e->desfaseMs, c.offsetMs, 2.0);
        EXPECT_NEAR(e->dispersionMs, c.sigmaMs, c.sigmaMs * 0.5);
        EXPECT_EQ(e->descartados, c.wild);
    }
}

TEST(EstimadorDeDesfase, NeedsSixteenTapsThatAgree) {
    std::vector<double> quince(15, 30.0);
    EXPECT_FALSE(EstimadorDeDesfase::Estimar(quince)) << "fewer than 16 taps";
    quince.push_back(31.0);
    ASSERT_TRUE(EstimadorDeDesfase::Estimar(quince));
    EXPECT_NEAR(EstimadorDeDesfase::Estimar(quince)->desfaseMs, 30.0, 1e-9);
    // Half the taps astray leave too few agreeing ones.
    std::vector<double> dispersos;
    for (int i = 0; i < 10; ++i) dispersos.push_back(i % 2 ? 150.0 + 10.0 * i : -150.0 - 10.0 * i);
    for (int i = 0; i < 10; ++i) dispersos.push_back(5.0 + i % 3);
    EXPECT_FALSE(EstimadorDeDesfase::Estimar(dispersos));
    // Taps outside the click track are not measured against it.
    const std::vector<double> beats = {1.0, 1.5, 2.0};
    const auto e = EstimadorDeDesfase::Errores(std::vector<double>{0.2, 1.52, 2.9}, beats);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_NEAR(e[0], 20.0, 1e-9);
}

}  // namespace
}  // namespace rieles
