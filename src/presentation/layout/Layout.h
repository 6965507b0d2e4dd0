#pragma once
// Interface layout and animation utilities placed on interface and decoration objects: two layout
// controllers (children lined up along an axis; a rectangle sized as a fraction of its parent), a multi-state
// icon, an interactivity switch for a group of controls, animator setters for interface events, a transform
// follower, a sprite-sheet offset animation, two rotators and two event utilities.
#include "engine/core/Event.h"
#include "engine/render/Material.h"
#include "engine/routine/Routine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Ui.h"
#include "gameplay/feedback/Feedback.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rieles {

// --- Lining up children -----------------------------------------------------------------------------------

enum class Relacion : int32_t { Proporcional = 0, ValorAbsoluto = 1, DistribucionAutomatica = 2 };

// Marks a child that the layout controllers leave alone.
class LayoutIgnorar final : public Component {
public:
    bool ignoreLayout = true;
};

struct ParametrosDistribucion {
    Relacion tipo = Relacion::Proporcional;
    float factor = 0.5f;      // alignment along the axis: 0 start, 0.5 middle, 1 end
    float absoluto = 0.0f;    // gap for ValorAbsoluto
    float proporcional = 0.0f;  // gap factor for Proporcional (of the parent's size across the axis)
};

// The inset of every child from the parent's start edge along the axis, given the children's sizes along
// the axis, the parent's size along it (P) and across it.
std::vector<float> InsetsDistribuidos(const std::vector<float>& tamanios, float P, float cruz,
                                      const ParametrosDistribucion& p);

class LayoutDistribuyeAlineados final : public Component {
public:
    int32_t ejeDeDistribucion = 0;  // 0 horizontal, 1 vertical
    float alineacionHorizontal = 0.5f;
    float alineacionVertical = 0.5f;
    Relacion tipoDeSeparacion = Relacion::Proporcional;
    float separacionValorAbsoluto = 0.0f;
    float separacionProporcional = 0.0f;

    int32_t EjeInt() const { return ejeDeDistribucion; }
    int32_t AntiEjeInt() const { return 1 - ejeDeDistribucion; }
    float FactorOffsetInicialSobreEje() const {
        return alineacionVertical * static_cast<float>(EjeInt()) + alineacionHorizontal * static_cast<float>(1 - EjeInt());
    }
    float FactorOffsetInicialSobreAntiEje() const {
        return alineacionVertical * static_cast<float>(AntiEjeInt()) +
               alineacionHorizontal * static_cast<float>(1 - AntiEjeInt());
    }

    std::vector<RectTransform*> JuntarHijosValidos() const;
    void Repartir();
    // Asks for a new layout at the next late update (the layout also follows the parent's size by itself).
    void MarcarParaReconstruir() { sucio_ = true; }

protected:
    void OnEnable() override { sucio_ = true; }
    void OnDisable() override { sucio_ = true; }
    void LateUpdate() override;

private:
    bool sucio_ = true;
    glm::vec2 ultimoTamanio_{-1.0f};
    std::size_t ultimosHijos_ = 0;
};

// Places a rectangle at the inset from its parent's start edge on an axis with a size on that axis (anchors
// on that axis at the start edge; the extent across the axis is left alone).
void ColocarDesdeBorde(RectTransform& r, int eje, float inset, float tamanio);

// --- Sizing as a fraction of the parent -------------------------------------------------------------------

enum class VerticalAlignment : int32_t { Bottom = 0, Center = 1, Top = 2 };

// Anchors (minimum, maximum) that span the fraction p of the parent at the start (align 0), centred (1) or
// at the end (2).
glm::vec2 AnchorsProporcionales(float p, float align);

class LayoutTamPorcentualRapida final : public Component {
public:
    bool controlaHorizontal = false;
    bool controlaVertical = false;
    float proporcionHorizontal = 1.0f;
    float proporcionVertical = 1.0f;
    VerticalAlignment alineacionHorizontal = VerticalAlignment::Center;
    VerticalAlignment alineacionVertical = VerticalAlignment::Center;

    static void ProporcionAnchor(RectTransform& rectT, int eje, float proporcion, VerticalAlignment align);
    void Aplicar();

protected:
    void OnEnable() override { Aplicar(); }
    void LateUpdate() override { Aplicar(); }
};

// --- States, groups and animator setters ------------------------------------------------------------------

class UIEstadoGenerico final : public Component {
public:
    Image* icono = nullptr;
    bool modoBoolean = false;
    std::string parametroAnimator = "estado";
    bool cambioDeColor = false;
    std::vector<Color> colorEstados{Colors::White, Colors::Black};
    bool cambioDeSprite = false;
    std::vector<std::shared_ptr<Texture>> spritesEstados = std::vector<std::shared_ptr<Texture>>(2);
    int32_t estado = 0;

    int32_t EstadoInt() const { return estado; }
    void EstadoInt(int32_t v);
    bool EstadoBool() const { return estado > 0; }
    void EstadoBool(bool v) { EstadoInt(v ? 1 : 0); }
    Animator* GetAnimator();

private:
    ComponenteAnimator* animator_ = nullptr;
    bool buscado_ = false;
};

// Switches a whole group of controls (and its canvas's pointer routing) on and off with this component.
class AgrupadorDeEstadoUI final : public Component {
public:
    bool buscarEnHijosAutomaticamente = true;
    std::vector<Selectable*> elementosUIInteractivos;
    Canvas* raycaster = nullptr;

    void Aplicar();

protected:
    void Awake() override;
    void OnEnable() override { Aplicar(); }
    void OnDisable() override { Aplicar(); }
};

class AnimatorEntradaDeDatos : public Component {
public:
    Animator* animator = nullptr;  // the object's own animator when not set
    std::string parametro;

    void Set(float nuevo);
    void Set(bool nuevo);
    void Set(int32_t nuevo);
    void SetTrigger(const std::string& strTrigger);
    Animator* GetAnimator();
};

class AnimatorEntradaDeDatosSpray final : public AnimatorEntradaDeDatos {
public:
    // Plays the graffiti title sound and fires "animar_spray_title".
    void Animar();
};

// --- Transforms and materials -----------------------------------------------------------------------------

enum class ModoUpdate : int32_t { Update = 0, FixedUpdate = 1, LateUpdate = 2 };

namespace BloqueoTransform {
inline constexpr int32_t PosX = 2, PosY = 4, PosZ = 8, Pos = 14;
inline constexpr int32_t RotX = 16, RotY = 32, RotZ = 64, Rot = 112;
}  // namespace BloqueoTransform

// Follows another transform's world position and Euler angles, axis by axis, except the locked axes.
class CopiarTransform final : public Component {
public:
    Transform* queTransform = nullptr;
    ModoUpdate modo = ModoUpdate::Update;
    int32_t limites = 126;

    void Actualizar();

protected:
    void Update() override {
        if (modo == ModoUpdate::Update) Actualizar();
    }
    void FixedUpdate() override {
        if (modo == ModoUpdate::FixedUpdate) Actualizar();
    }
    void LateUpdate() override {
        if (modo == ModoUpdate::LateUpdate) Actualizar();
    }
};

// Walks an 8-frame cycle over a 4 × 2 sprite sheet, one frame every 0.08 s, through the material's main
// texture offset ("_MainTex_ST" z, w).
class AnimatedMaterial final : public Component {
public:
    Material* myMaterial = nullptr;
    float xPOS = 0.0f;
    float yPOS = 0.0f;
    static constexpr float kPaso = 0.08f;

    // One step of the cycle.
    void Avanzar();

protected:
    void Start() override { StartRoutine(Ciclo()); }
    void Update() override;

private:
    Routine Ciclo();
};

// Turns by a fixed angle every frame about its own z axis.
class BgSpinning final : public Component {
public:
    float rotationSpeed = 0.0f;  // degrees per frame
    glm::vec3 rotationSpeedVector{0.0f};

protected:
    void Start() override { rotationSpeedVector = {0.0f, 0.0f, rotationSpeed}; }
    void Update() override { transform().Rotate(rotationSpeedVector); }
};

// Dragging over its interface object turns the character shown in the menus.
class RotateOnTouch final : public PointerHandler {
public:
    Transform* voskCont = nullptr;
    float rotateSpeed = 0.4f;  // degrees per pixel dragged

    void OnDrag(const PointerEvent& e) override;
};

// --- Ink on a fill ------------------------------------------------------------------------------------------

// The contrast ratio of two opaque colours (1 to 21), from their relative luminance in sRGB.
float Contraste(Color a, Color b);
// The ink for a label or icon on a button of colour `fondo`: white, or a near-black violet where that reads
// clearly better (a light green or blue takes dark ink: white on it stays near 2:1).
Color TintaSobre(Color fondo);
// Whether that ink is the dark one (dark ink gets no drop shadow).
bool TintaOscura(Color fondo);

// --- Event utilities --------------------------------------------------------------------------------------

class EventosAlEnable final : public Component {
public:
    Event<> AlEnable;
    Event<> AlDisable;

protected:
    void OnEnable() override { AlEnable.Invoke(); }
    void OnDisable() override { AlDisable.Invoke(); }
};

class DeactivateObject final : public Component {
public:
    void Deactivate() { gameObject()->SetActive(false); }
    void Activate() { gameObject()->SetActive(true); }
};

}  // namespace rieles
