/*
 * Maps progress to eased progress with one closed formula per curve. EaseValue clamps its input
 * first, and the formulas rely on that range. The InOut curves use a separate formula for each
 * half, meeting at 0.5, except for the sine, which needs just one.
 */
#include "engine/anim/Ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rieles {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// A larger value makes the Back curves swing further outside 0..1.
constexpr float kBack = 1.70158f;

// Four parabolas of the same steepness, joined where they reach 1. The low points between bounces
// are 0.75, 0.9375 and 0.984375, so each bounce is a quarter as deep as the one before.
float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        // Shifts t to be 0 at the middle of this bounce: t = 1.5 / 2.75 gives exactly the low
        // point, 0.75.
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

}  // namespace

float EaseValue(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.0f - std::cos(t * kPi * 0.5f);
        case Ease::OutSine: return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1.0f);
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2.0f - t);
        case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::InOutCubic: {
            // At 0.25 this gives 0.0625, and the other half mirrors it: 0.75 gives 0.9375.
            if (t < 0.5f) return 4.0f * t * t * t;
            const float u = 1.0f - t;
            return 1.0f - 4.0f * u * u * u;
        }
        case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc: {
            const float u = t - 1.0f;
            return std::sqrt(1.0f - u * u);
        }
        case Ease::InOutCirc: {
            // Below 0.5, 4t² stays under 1, so the root is real.
            if (t < 0.5f) return 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * t * t));
            const float u = 2.0f * t - 2.0f;
            return 0.5f * (std::sqrt(1.0f - u * u) + 1.0f);
        }
        // Negative until t reaches kBack / (kBack + 1), about 0.63.
        case Ease::InBack: return t * t * ((kBack + 1.0f) * t - kBack);
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return u * u * ((kBack + 1.0f) * u + kBack) + 1.0f;
        }
        case Ease::InOutBack: {
            // The halving below would shrink the swing; the larger constant brings it back to
            // about 0.1, as in InBack.
            constexpr float s = kBack * 1.525f;
            if (t < 0.5f) {
                const float u = 2.0f * t;
                return 0.5f * (u * u * ((s + 1.0f) * u - s));
            }
            const float u = 2.0f * t - 2.0f;
            return 0.5f * (u * u * ((s + 1.0f) * u + s) + 2.0f);
        }
        case Ease::OutBounce: return OutBounce(t);
    }
    // Reached only by a value that is not one of the named eases, which is then treated as linear.
    return t;
}

}  // namespace rieles
