/*
 * Checks the seeded random generator for a repeatable sequence, for values within their limits and
 * for the right spread. Every generator here has a fixed seed, so a failure repeats on each run.
 */
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <vector>

namespace rieles {
namespace {

TEST(Random, SameSeedSameSequenceOnEveryPlatform) {
    Random a(42), b(42), c(43);
    std::vector<std::uint32_t> va, vb, vc;
    for (int i = 0; i < 8; ++i) {
        va.push_back(a.NextUInt());
        vb.push_back(b.NextUInt());
        vc.push_back(c.NextUInt());
    }
    EXPECT_EQ(va, vb);
    EXPECT_NE(va, vc);
    a.SetSeed(42);
    EXPECT_EQ(a.NextUInt(), va[0]);
    // Pinned: recorded bot runs depend on this sequence never changing.
    Random pinned(7);
    EXPECT_EQ(pinned.Range(0, 1000), 419);
}

TEST(Random, RangesStayInBounds) {
    struct Case {
        int lo, hi;
    };
    Random r(1);
    // The upper limit is left out of whole-number ranges, so {0, 1} can give only 0. An empty or
    // reversed range gives lo. INT_MIN to INT_MAX spans more than an int can hold.
    for (const Case& c : {Case{0, 1}, Case{-5, 5}, Case{10, 13}, Case{INT_MIN, INT_MAX}, Case{3, 3}, Case{9, 2}}) {
        for (int i = 0; i < 2000; ++i) {
            const int v = r.Range(c.lo, c.hi);
            if (c.hi <= c.lo) {
                ASSERT_EQ(v, c.lo);
            } else {
                ASSERT_GE(v, c.lo);
                ASSERT_LT(v, c.hi);
            }
        }
    }
    for (int i = 0; i < 2000; ++i) {
        // Float limits may come in either order, and both ends are allowed.
        const float f = r.Range(25.0f, -25.0f);
        ASSERT_GE(f, -25.0f);
        ASSERT_LE(f, 25.0f);
        const glm::vec3 p = r.InsideUnitSphere();
        ASSERT_LE(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f);
    }
}

TEST(Random, DistributionsHaveTheirShape) {
    Random r(2024);
    std::map<int, int> counts;
    constexpr int kN = 60000;
    for (int i = 0; i < kN; ++i) ++counts[r.Range(0, 6)];
    ASSERT_EQ(counts.size(), 6u);
    // About 10000 hits per face, give or take 1000.
    for (auto [v, n] : counts) EXPECT_NEAR(n, kN / 6, kN / 60) << v;
    double sum = 0, sq = 0;
    for (int i = 0; i < kN; ++i) {
        const double x = r.Normal(3.0f, 2.0f);
        sum += x;
        sq += x * x;
    }
    const double mean = sum / kN;
    EXPECT_NEAR(mean, 3.0, 0.05);
    // The deviation is the root of the mean square less the squared mean.
    EXPECT_NEAR(std::sqrt(sq / kN - mean * mean), 2.0, 0.05);
}

}  // namespace
}  // namespace rieles
