#pragma once
// Small components that turn the keeper's combo and life changes into animation parameters and events, and
// place effect objects in space, so that the character, the lights and the effects react without code of
// their own. What a scene connects to their events is scene data.
#include "engine/anim/Animator.h"
#include "engine/core/Event.h"
#include "engine/core/Random.h"
#include "engine/scene/GameObject.h"
#include "gameplay/Puertos.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>

namespace rieles {

class MngGameplay;
class MngVidaYPuntos;

// An animator carried by a scene object: its states advance with the frame time.
class ComponenteAnimator final : public Component {
public:
    Animator animator;

protected:
    void Update() override;
};

// Combo → a float animation parameter (combo / comboMaximo, not capped) and rise / fall events.
class ControlAnimPorCombo final : public Component {
public:
    MngGameplay* gameplay = nullptr;  // MngGameplay::Singleton() when not set
    int32_t comboMaximo = 30;
    std::string floatValorCombo;
    std::string animEjecutada;
    Event<> AlSubir;
    Event<> AlPerder;
    int32_t ultimoCombo = 0;
    Animator* animator = nullptr;  // the object's own animator when not set

    // Plays animEjecutada from its start on the default layer.
    void EjecutarAnimacion();
    // One combo value from the keeper.
    void AlVariarCombo(int32_t combo);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Subscription combo_;
};

// Life change → heal, hurt (a loss no larger than an empty tap's damage) or hard-hurt events.
class EventoPorVida final : public Component {
public:
    MngGameplay* gameplay = nullptr;  // MngGameplay::Singleton() when not set
    Event<> AlCurar;
    Event<> AlLastimar;
    Event<> AlLastimarFull;
    float ultimaVida = 1.0f;

    void AlVariarVida(float vida);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    MngVidaYPuntos* Keeper() const;
    Subscription vida_;
};

// Puts the object on the line of sight through `proyeccion`, as far from the camera as `origen` is, pushed
// `distancia` further.
class ExtrapoladorDePosicion final : public Component {
public:
    Transform* origen = nullptr;
    Transform* proyeccion = nullptr;
    float distancia = 15.0f;

    void ActualizarManual();

protected:
    void LateUpdate() override { ActualizarManual(); }
};

// Follows the target across the floor: (target x, own y, target z).
class Kaioken_VFX final : public Component {
public:
    Transform* target = nullptr;

protected:
    void LateUpdate() override;
};

// Shakes a transform for a time. It is the gameplay manager's camera shake, whose strength the manager sets
// (0 on pause, win and loss keeps the camera at rest while the time runs out).
class CameraShakeDeCamara final : public Component, public CameraShake {
public:
    CameraShakeDeCamara() { shakeAmount = 0.7f; }
    Transform* camTransform = nullptr;  // its own transform when not set
    float shakeDuration = 0.0f;
    float decreaseFactor = 1.0f;
    glm::vec3 originalPos{0.0f};
    // The shake's own source when not set: seeded alike in every scene, so a run and its replay shake the
    // camera alike (touches are mapped through the camera, so a shake changes where a touch lands).
    Random* random = nullptr;

    void Shake(float tiempo) { shakeDuration = tiempo; }
    // Moves the place the transform rests at and shakes around (the camera's framing, when the window is
    // framed anew): from now on every shake is around it, and it is where the shake leaves the transform.
    void Reposar(glm::vec3 posicionLocal);

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    Random propio_{0x5a6bu};
};

}  // namespace rieles

namespace rieles {

class EscenaGameplay;
class Camera;

// Puts a camera where the object is (after the shake of this frame moved it).
class CamaraEnTransform final : public Component {
public:
    Camera* camara = nullptr;

protected:
    void LateUpdate() override;
};

// The strength of the song scene's shake on a hard hurt: a jolt of the camera, a few pixels at the hit
// line (the component's own default, 0.7, moves the whole playfield at a wide window).
inline constexpr float kFuerzaDeSacudida = 0.04f;

struct FeedbackDeJuego {
    GameObject* camara = nullptr;
    CameraShakeDeCamara* shake = nullptr;
    GameObject* personaje = nullptr;
    ComponenteAnimator* animator = nullptr;
    ControlAnimPorCombo* combo = nullptr;
    EventoPorVida* vida = nullptr;
};

// The feedback of a gameplay scene in one call: the scene camera on a shaking object (its CameraShakeDeCamara is
// the scene's camera shake door: hand it in when the scene is built), and the character's animator driven by
// the combo ("combo" float, "celebrar" state) and the life (a short shake on a hard hurt).
FeedbackDeJuego ConstruirFeedback(EscenaGameplay& escena);

}  // namespace rieles
