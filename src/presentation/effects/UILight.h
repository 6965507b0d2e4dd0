#pragma once
// A light made of interface images: its alpha is set on every image of the object and below it.
#include "engine/scene/GameObject.h"

namespace rieles {

class UILight final : public Component {
public:
    // Every image keeps its colour and takes this alpha.
    void SetAlpha(float alpha);
};

}  // namespace rieles
