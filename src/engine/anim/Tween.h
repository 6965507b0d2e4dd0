#pragma once
// Tweens: values animated over time through getter/setter pairs.

namespace rieles {

class TweenManager {
public:
    static TweenManager& Instance();
    // Advances every running tween: game-time tweens by scaledDt, real-time tweens by unscaledDt.
    void Update(float scaledDt, float unscaledDt);
};

}  // namespace rieles
