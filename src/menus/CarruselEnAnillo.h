#pragma once
// The mechanics every button carousel of the menus shares (the level carousel and the wardrobe's garment
// carousel): a short row of buttons on a line, the focused one in the middle, `extraPorLado` neighbours on each
// side and one hidden buffer button at each end. The buttons are reused in a ring: a step rotates which
// button stands at which display position (`posicionCero`) and slides them one slot with the slide sounds;
// tapping a side button or dragging steps; the keyboard's Left and Right step while the focus is on the
// carousel. What the buttons show, and whether a step or a tap is allowed, is the concrete carousel's.
//
// BotonEnCarrusel is what both kinds of buttons share, with the look they take from their state (hidden, side,
// focused): hidden buttons fade out, side ones are dimmed and sit a little lower, the focused one is bright and
// ringed.

#include "engine/anim/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Ui.h"

#include <functional>
#include <vector>

namespace rieles {

// Display states of a carousel button (its animator's "estado").
enum class EstadoDeBoton : int { Oculto = 0, Desenfocado = 1, Enfocado = 2 };

class CarruselEnAnillo : public Component {
public:
    // --- Scene data.
    int extraPorLado = 1;           // visible neighbours on each side of the focused button
    float velocidadScroll = 3.0f;   // slots per second
    float umbralDeltaScroll = 1.0f; // fraction of the screen width one drag event must move to step
    GameObject* lineaFondo = nullptr;
    Animator lineaAnimator;         // the line behind the buttons: "animar1".."animar3" on every step
    float anchoPantalla = 0.0f;     // width of the screen in pixels (for the drag threshold); 0: the canvas's

    // --- State.
    int posicionCero = 0;  // rotation of the ring
    bool navegando = false;

    int MostradosTotal() const { return 2 * extraPorLado + 3; }
    int PosicionEnfocada() const { return MostradosTotal() / 2; }
    // The ring index of the button at a display position, and the display position of a ring index.
    int SlotEn(int posicion) const;
    int PosicionDeSlot(int slot) const;
    // Display position i (fractional while stepping) in the carousel's rectangle, from its lower-left corner.
    glm::vec2 PosEnSlider(float i) const;

    // One step left (-1) or right (+1), refused while a step runs or when the concrete carousel refuses it.
    void Navegar(int dir);
    // A tap on the button with this ring index: a side button steps toward it, the focused one is pressed.
    void NavegarSegunOffet(int botonTocado);
    // One drag event's horizontal movement in pixels.
    void OnDrag(float deltaX);
    // The keyboard and a controller's pad: Left / Right step, Return presses the focused button.
    void Teclas();
    // Gives the keyboard focus to the focused button.
    void EnfocarBoton();
    // Lays the buttons out with every position moved by `offset` slots.
    virtual void ActualizarPosiciones(float offset) = 0;

protected:
    // The concrete carousel's buttons, by ring index.
    virtual int CantidadDeSlots() const = 0;
    virtual Button* BotonDeSlot(int slot) const = 0;
    // Moves what the carousel shows by one step; false refuses the step (nothing changed).
    virtual bool Avanzar(int dir) = 0;
    // The focused button was tapped.
    virtual void TocarEnfocado(int slot) = 0;
    virtual bool AceptaToques() const { return IsActiveAndEnabled(); }

    // Call from the concrete carousel's Awake (or wherever it makes its buttons), Update and LateUpdate.
    void PrepararCarrusel();
    void ConectarClicks();
    void LeerArrastres();
    void SeguirFoco();

    RectTransform* rect_ = nullptr;

private:
    bool EsBoton(const Selectable* s) const;
    Routine Paso(int dir);
    bool focoEnCarrusel_ = true;  // at the end of the last frame the focus was on a button (or nowhere)
};

// What every carousel button has: its Button, the group that fades it, the focus ring, its place.
class BotonEnCarrusel : public Component {
public:
    Button* boton = nullptr;
    CanvasGroup* grupo = nullptr;
    Image* anilloFoco = nullptr;

    RectTransform* Rect() const { return gameObject()->GetComponent<RectTransform>(); }
    glm::vec2 Posicion() const;
    void Posicion(glm::vec2 p);

protected:
    // The look of a state, followed smoothly (call once a frame). Returns the drawn alpha.
    float SeguirAspecto(EstadoDeBoton e);

private:
    float elevacion_ = 0.0f;
    float alfa_ = 0.0f;
    bool visto_ = false;
};

// A ring carousel of one kind of button: the template and its copies, by ring index.
template <class Boton>
class CarruselDeBotones : public CarruselEnAnillo {
public:
    Boton* templateBoton = nullptr;
    // Makes a copy of the template under the same parent (the builder's recipe).
    std::function<Boton*(Transform* padre)> copiarTemplate;
    std::vector<Boton*> slotsBotones;

    // The button at a display position.
    Boton* BotonEn(int posicion) const {
        return slotsBotones.empty() ? nullptr : slotsBotones[static_cast<std::size_t>(SlotEn(posicion))];
    }
    Boton* BotonEnfocado() const { return BotonEn(PosicionEnfocada()); }

protected:
    int CantidadDeSlots() const override { return static_cast<int>(slotsBotones.size()); }
    Button* BotonDeSlot(int slot) const override {
        Boton* b = slotsBotones[static_cast<std::size_t>(slot)];
        return b ? b->boton : nullptr;
    }
    // The ring: the template in the middle and `extraPorLado + 1` copies on each side, each tap connected.
    // False without a template.
    bool CrearBotones() {
        if (!templateBoton) return false;
        slotsBotones = {templateBoton};
        Transform* padre = templateBoton->transform().Parent();
        for (int k = 0; k < extraPorLado + 1 && copiarTemplate; ++k) {
            slotsBotones.insert(slotsBotones.begin(), copiarTemplate(padre));
            slotsBotones.push_back(copiarTemplate(padre));
        }
        ConectarClicks();
        return true;
    }
};

}  // namespace rieles
