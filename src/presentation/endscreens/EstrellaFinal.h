#pragma once
// A star of the win screen: empty until its "porcentaje" reaches 1, then full with a short pop.

#include "presentation/hud/ComponentesHud.h"

namespace rieles {

class EstrellaFinal : public AnimatorUI {
public:
    std::string parametro = "porcentaje";
    Image* relleno = nullptr;
    float escala = 1.35f;
    float duracion = 0.25f;

protected:
    void LateUpdate() override;

private:
    bool llena_ = false;
    float t_ = -1.0f;
};

}  // namespace rieles
