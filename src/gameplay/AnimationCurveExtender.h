#pragma once
// Evaluates a curve beyond its ends by continuing along the end keys' tangents.

#include "engine/anim/AnimationCurve.h"

namespace rieles {

class AnimationCurveExtender {
public:
    // Before the first key: first value + (t - first time) × its out-tangent; after the last key: last value
    // + (t - last time) × its in-tangent; otherwise the curve's own value. 0 for a curve without keys.
    static float EvaluateExtrapolando(const AnimationCurve& curva, float t);
};

}  // namespace rieles
