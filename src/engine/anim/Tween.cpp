#include "engine/anim/Tween.h"

namespace rieles {

TweenManager& TweenManager::Instance() {
    static TweenManager instance;
    return instance;
}

void TweenManager::Update(float, float) {}

}  // namespace rieles
