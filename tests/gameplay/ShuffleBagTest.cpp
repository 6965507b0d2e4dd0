/*
 * Checks that a shuffle bag hands out each added copy once per cycle, whatever the seed, and that
 * adding copies, a single-copy bag and an empty bag behave. A helper gathers a run of draws into a
 * string. Results are sorted before comparing, since the order within a cycle depends on the seed.
 */
#include "gameplay/ShuffleBag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace rieles {
namespace {

std::u16string Draw(ShuffleBag& bag, int n) {
    std::u16string out;
    for (int i = 0; i < n; ++i) out.push_back(bag.Next());
    return out;
}

TEST(ShuffleBag, EveryCopyOncePerCycle) {
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        Random r(seed);
        ShuffleBag bag(8, &r);
        bag.Add(u'a', 1);
        bag.Add(u'b', 1);
        bag.Add(u'c', 1);
        // Adding leaves the position on the last slot, index 2 for three copies, so draws start
        // from the end of the data.
        EXPECT_EQ(bag.currentPosition, 2);
        for (int cycle = 0; cycle < 3; ++cycle) {
            std::u16string got = Draw(bag, 3);
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, u"abc") << "seed " << seed << " cycle " << cycle;
            // The third draw returned the first slot and started the next cycle.
            EXPECT_EQ(bag.currentPosition, 2);
            EXPECT_EQ(bag.currentItem, bag.data[0]);
        }
    }
}

TEST(ShuffleBag, CopiesCapacityAndSmallBags) {
    Random r(5);
    ShuffleBag bag(16, &r);
    EXPECT_GE(bag.Capacity(), 16);
    EXPECT_EQ(bag.Size(), 0);
    EXPECT_EQ(bag.Next(), u'\0');  // an empty bag draws nothing and does not fail
    bag.Add(u'x', 1);
    EXPECT_EQ(Draw(bag, 3), u"xxx");
    bag.Add(u'y', 3);
    EXPECT_EQ(bag.Size(), 4);
    // With a single copy each draw ends a cycle, so y joins at a cycle boundary and the next four
    // draws cover one whole cycle.
    std::u16string got = Draw(bag, 4);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, u"xyyy");
}

}  // namespace
}  // namespace rieles
