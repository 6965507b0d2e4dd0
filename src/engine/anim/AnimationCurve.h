#pragma once
// A curve of keys (time, value, in and out tangents) evaluated with cubic Hermite segments. Outside its keys
// the curve holds the first or last key's value. An infinite tangent makes the segment a step (it holds the
// earlier key's value up to the next key).

#include <vector>

namespace rieles {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys are kept in time order.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1), with both tangents along it.
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);

    // Inserts in time order; a key at an existing key's time replaces it. Returns its index.
    int AddKey(Keyframe key);
    const std::vector<Keyframe>& Keys() const { return keys_; }
    int Length() const { return static_cast<int>(keys_.size()); }

    // 0 for a curve without keys.
    float Evaluate(float time) const;

private:
    std::vector<Keyframe> keys_;
};

}  // namespace rieles
