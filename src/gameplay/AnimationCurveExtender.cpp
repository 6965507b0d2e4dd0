/*
 * Extends a curve in a straight line past either end and leaves times from the first key to the
 * last, both included, to Evaluate.
 */
#include "gameplay/AnimationCurveExtender.h"

namespace rieles {

float AnimationCurveExtender::EvaluateExtrapolando(const AnimationCurve& curva, float t) {
    const auto& keys = curva.Keys();
    if (keys.empty()) return 0.0f;
    const Keyframe& first = keys.front();
    const Keyframe& last = keys.back();
    if (t < first.time) return first.value + (t - first.time) * first.outTangent;
    // With a last key at time 2, value 5 and in-tangent 3, t = 3 gives 5 + 1 × 3 = 8.
    if (t > last.time) return last.value + (t - last.time) * last.inTangent;
    return curva.Evaluate(t);
}

}  // namespace rieles
