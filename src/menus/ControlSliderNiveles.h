#pragma once
// The level carousel: a short row of level buttons on a line, the current campaign level in the middle, its
// neighbours beside it and one hidden buffer button at each end. Tapping a side button or dragging steps one
// level (with a slide animation); tapping the focused button starts its level when it is playable. The
// buttons are reused in a ring: a step rotates which button shows which position.
//
// BotonDeNivel is one button: number, song title, difficulty line, stars, lock, prize chest and play icon;
// its animator parameters ("estado", "estrellas", "jugable") drive its look.

#include "engine/anim/Animator.h"
#include "engine/core/Event.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Ui.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace rieles {

class NivelDeCampania;

class BotonDeNivel final : public Component {
public:
    enum class Estado : int { Oculto = 0, Desenfocado = 1, Enfocado = 2 };

    // --- Scene data.
    std::vector<std::string> difNames;
    std::vector<Color> difColors;
    std::string intEstado = "estado";
    std::string intEstrellas = "estrellas";
    std::string boolJugable = "jugable";
    Image* bloqueadoRenderer = nullptr;
    Text *numeroRenderer = nullptr, *tituloRenderer = nullptr, *dificultadRenderer = nullptr,
         *sombraDificultadRenderer = nullptr;
    Image* imgCofre = nullptr;
    Text* textoCofre = nullptr;
    GameObject* contCofre = nullptr;
    Image* imgPlay = nullptr;
    Color colorTextCofre{1.0f, 0.78f, 0.30f, 1.0f};
    std::array<Image*, 5> estrellasUI{};
    Color colorEstrellaActiva{1.0f, 0.82f, 0.22f, 1.0f};
    Color colorEstrellaInactiva{1.0f, 1.0f, 1.0f, 0.22f};
    bool conAnimator = true;  // false: the button has no animator (its state reads back as Oculto)
    Animator animator;
    Button* boton = nullptr;
    CanvasGroup* grupo = nullptr;   // fades the whole button
    Image* fondo = nullptr;         // the card
    Image* anilloFoco = nullptr;    // the focus ring
    // The menu character (optional): plays its shot when the level starts.
    std::function<void()> animarDisparo;
    // Starts the scene change (default: the transition manager).
    std::function<void(const std::string& escena, float delay)> iniciarTransicion;

    static constexpr float kRetardoTransicion = 2.0f;

    Estado EstadoActual() const;
    void EstadoActual(Estado e);
    int Estrellas() const { return estrellas_; }
    void Estrellas(int v);
    bool Jugable() const { return jugable_; }
    void Jugable(bool v);
    NivelDeCampania* Nivel() const { return nivel_; }
    void Nivel(NivelDeCampania* n);
    void IniciarNivel();
    void UpdateDificultadRenderer();
    void ChangeText();
    RectTransform* Rect() const;
    glm::vec2 Posicion() const;
    void Posicion(glm::vec2 p);

protected:
    void Start() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    NivelDeCampania* nivel_ = nullptr;
    int estrellas_ = 0;
    bool jugable_ = false;
    float elevacion_ = 0.0f;  // the drawn lift and alpha follow the state smoothly
    float alfa_ = 0.0f;
    bool vista_ = false;
    Subscription cambioIdioma_;
};

class ControlSliderNiveles final : public Component {
public:
    // --- Scene data.
    int nivelesExtraPorLado = 1;
    float velocidadScroll = 3.0f;   // slots per second
    float umbralDeltaScroll = 1.0f; // fraction of the screen width one drag event must move to step
    BotonDeNivel* templateBoton = nullptr;
    // Makes a copy of the template under the same parent (the builder's recipe).
    std::function<BotonDeNivel*(Transform* padre)> copiarTemplate;
    std::vector<BotonDeNivel*> slotsBotones;
    int posicionCero = 0;
    bool navegando = false;
    GameObject* lineaFondo = nullptr;
    Animator lineaAnimator;
    // The menu character's cheer when the carousel steps on by itself after a first win (optional).
    std::function<void()> festejar;
    // Width of the screen in pixels (for the drag threshold); 0: the canvas's.
    float anchoPantalla = 0.0f;

    int NivelesMostradosTotal() const { return 2 * nivelesExtraPorLado + 3; }
    int PosicionEnfocada() const { return NivelesMostradosTotal() / 2; }
    // The button at a display position.
    BotonDeNivel* BotonEn(int posicion) const;
    BotonDeNivel* BotonEnfocado() const { return BotonEn(PosicionEnfocada()); }

    void Navegar(int dir);
    void NavegarSegunOffet(int botonTocado);
    void ActualizarPosiciones(float offset);
    // Display position i (fractional while stepping) in the carousel's rectangle, from its lower-left corner.
    glm::vec2 PosEnSlider(float i) const;
    // One drag event's horizontal movement in pixels.
    void OnDrag(float deltaX);
    // The keyboard: Left / Right step, Return starts the focused level.
    void Teclas();
    // Gives the keyboard focus to the focused card.
    void EnfocarBoton();

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

private:
    bool EsBoton(const Selectable* s) const;
    bool focoEnCarrusel_ = true;  // at the end of the last frame the focus was on a card (or nowhere)
    Routine Paso(int dir);
    RectTransform* rect_ = nullptr;
    bool deshabilitado_ = false;  // after the focused level has been started
    bool creado_ = false;
};

}  // namespace rieles
