#pragma once
// Stands the 3D menu character in a rectangle of the interface: each frame its root moves along the main
// camera's ray through the rectangle's middle to the distance where the character's height fills the
// rectangle, turned to face the camera. It draws over the interface (an overlay), so it hides while a pop-up or
// a scene change covers the screen, and while its screen is not in view.
//
// The camera's framing follows the integer "posicion" of its animator: -1 (or no parameter) is the framing at
// rest; 0..3 move in on the top, the legs, the feet or the face (the wardrobe's categories), gliding from one
// framing to the next while the whole figure stays inside the rectangle.
//
// A finger or the mouse dragged across the character turns it (with a little inertia when let go); a few
// seconds after the last turn it turns back to face the camera. A tap without a drag is a touch (`tocado`).

#include "engine/anim/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Ui.h"

#include <array>
#include <functional>
#include <string>

namespace rieles {

class PersonajeVosk;

class PuestoDelPersonaje final : public Component {
public:
    PersonajeVosk* personaje = nullptr;
    RectTransform* puesto = nullptr;
    RectTransform* zonaDeGiro = nullptr;  // where a press turns the character (default: the whole rectangle)
    // The spot of light the figure stands on (optional; a child of the rectangle anchored at its bottom
    // middle): it follows the feet and grows with the figure.
    RectTransform* sombra = nullptr;
    glm::vec2 sombraEnReposo{340.0f, 70.0f};
    Canvas* canvas = nullptr;
    float altura = 2.3f;                 // world height the rectangle's height shows
    std::function<bool()> oculto;        // true while something covers the screen
    std::function<void()> tocado;        // a tap on the character
    Animator camara;                     // the camera's animator (its framing parameter)
    std::string intPosicionCamara = "posicion";
    bool girable = true;
    float gradosPorPunto = 0.55f;        // turn per canvas unit of horizontal drag
    float esperaParaVolver = 2.5f;       // seconds after the last turn before it faces the camera again

    // A framing: the figure's height as a fraction of the rectangle's, and the height of its feet in the
    // rectangle (0 its bottom edge, 1 its top).
    struct Encuadre {
        float alto = 1.0f;
        float pies = 0.0f;
    };
    Encuadre encuadreEnReposo{};
    std::array<Encuadre, 4> encuadres{};  // by category; the default frames like the rest
    Encuadre EncuadrePara(int posicion) const;
    float Giro() const { return giro_; }
    // Pointer events in screen pixels (the frame's touches and the mouse call these).
    void Presionar(int dedo, glm::vec2 pantalla);
    void Mover(int dedo, glm::vec2 pantalla);
    void Soltar(int dedo, glm::vec2 pantalla);

protected:
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    void LeerPunteros();
    Encuadre actual_{};
    bool encuadreVisto_ = false;
    float giro_ = 0.0f;       // degrees, around the vertical axis
    float velocidad_ = 0.0f;  // degrees per second after a drag
    float desdeGiro_ = 1e9f;  // seconds since the last turn
    int dedo_ = -2;           // the finger (or -1 the mouse) that turns it; -2 none
    glm::vec2 inicio_{0.0f}, ultimo_{0.0f};
    bool arrastrando_ = false;
};

}  // namespace rieles
