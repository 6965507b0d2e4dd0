/*
 * Checks how an AnimationCurve is evaluated between and beyond its keys, and how adding keys
 * changes it. One table covers linear, flat and stepped curves, then come a curve with no keys and
 * one with a single key.
 */
#include "engine/anim/AnimationCurve.h"

#include <gtest/gtest.h>

#include <limits>

namespace rieles {
namespace {

TEST(AnimationCurve, HermiteSegmentsAndHeldEnds) {
    const AnimationCurve line = AnimationCurve::Linear(0.0f, 0.0f, 2.0f, 4.0f);
    // Flat tangents: the smoothstep shape 3s² - 2s³.
    const AnimationCurve flat({Keyframe{1.0f, 10.0f, 0, 0}, Keyframe{0.0f, 0.0f, 0, 0}});  // given out of order
    // An infinite out tangent makes a step: the value holds at 1 until the next key's own time, so
    // 0.99 gives 1 and exactly 1.0 gives 5.
    AnimationCurve step({Keyframe{0.0f, 1.0f, 0, std::numeric_limits<float>::infinity()}, Keyframe{1.0f, 5.0f, 0, 0}});
    struct Case {
        const AnimationCurve* curve;
        float t, expected;
    };
    // The flat curve at 0.25 gives 3/16 - 2/64 = 0.15625 of the rise of 10, hence 1.5625.
    const Case cases[] = {
        {&line, 1.0f, 2.0f},    {&line, 0.5f, 1.0f},  {&line, -3.0f, 0.0f}, {&line, 9.0f, 4.0f},
        {&flat, 0.5f, 5.0f},    {&flat, 0.25f, 1.5625f}, {&flat, 1.0f, 10.0f},
        {&step, 0.99f, 1.0f},   {&step, 1.0f, 5.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.curve->Evaluate(c.t), c.expected, 1e-5f) << c.t;
    EXPECT_EQ(AnimationCurve().Evaluate(1.0f), 0.0f);
    EXPECT_EQ(AnimationCurve({Keyframe{2.0f, 7.0f, 1, 1}}).Evaluate(0.0f), 7.0f);
}

TEST(AnimationCurve, AddKeyKeepsTimeOrderAndReplacesSameTime) {
    AnimationCurve c;
    EXPECT_EQ(c.AddKey({1.0f, 1.0f, 0, 0}), 0);
    EXPECT_EQ(c.AddKey({0.0f, 0.0f, 0, 0}), 0);
    EXPECT_EQ(c.AddKey({1.0f, 3.0f, 0, 0}), 1);
    ASSERT_EQ(c.Length(), 2);
    EXPECT_EQ(c.Keys()[1].value, 3.0f);
}

}  // namespace
}  // namespace rieles
