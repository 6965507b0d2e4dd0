#pragma once
// Easing curves: progress 0..1 in, eased progress out (0 at 0, 1 at 1; back and elastic overshoot).

namespace rieles {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    OutBounce,
};

// The ease a tween gets when none is chosen.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// t is clamped to 0..1 first.
float EaseValue(Ease ease, float t);

}  // namespace rieles
