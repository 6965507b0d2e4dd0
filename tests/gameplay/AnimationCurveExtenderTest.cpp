#include "gameplay/AnimationCurveExtender.h"

#include <gtest/gtest.h>

namespace rieles {
namespace {

TEST(AnimationCurveExtender, ContinuesAlongTheEndTangents) {
    const AnimationCurve curve({Keyframe{0.0f, 0.0f, 5.0f, 1.0f}, Keyframe{1.0f, 1.0f, 1.0f, -7.0f}});
    // Steep tangents on the outer sides show which tangent each end uses.
    const AnimationCurve lopsided({Keyframe{0.0f, 0.0f, 5.0f, 2.0f}, Keyframe{1.0f, 1.0f, 3.0f, -7.0f}});
    struct Case {
        const AnimationCurve* c;
        float t, expected;
    };
    const Case cases[] = {
        {&curve, 2.0f, 2.0f},      {&curve, -1.0f, -1.0f}, {&curve, 0.5f, 0.5f},
        {&curve, 0.0f, 0.0f},      {&curve, 1.0f, 1.0f},
        {&lopsided, -2.0f, -4.0f},  // first value + (t - first time) × out-tangent
        {&lopsided, 3.0f, 7.0f},    // last value + (t - last time) × in-tangent
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AnimationCurveExtender::EvaluateExtrapolando(*c.c, c.t), c.expected, 1e-5f) << c.t;
    EXPECT_EQ(AnimationCurveExtender::EvaluateExtrapolando(AnimationCurve(), 3.0f), 0.0f);
}

}  // namespace
}  // namespace rieles
