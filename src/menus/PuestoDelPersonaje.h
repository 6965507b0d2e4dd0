#pragma once
// Stands the 3D menu character in a rectangle of the interface: each frame its root moves along the main
// camera's ray through the rectangle's middle to the distance where the character's height fills the
// rectangle, turned to face the camera. It draws over the interface (an overlay), so it hides while a pop-up or
// a scene change covers the screen.

#include "engine/scene/GameObject.h"
#include "engine/ui/Ui.h"

#include <functional>

namespace rieles {

class PersonajeVosk;

class PuestoDelPersonaje final : public Component {
public:
    PersonajeVosk* personaje = nullptr;
    RectTransform* puesto = nullptr;
    Canvas* canvas = nullptr;
    float altura = 2.3f;                 // world height the rectangle's height shows
    std::function<bool()> oculto;        // true while something covers the screen

protected:
    void LateUpdate() override;
};

}  // namespace rieles
