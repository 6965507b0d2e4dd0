#pragma once
// The precision pop-ups: a short text with the name of a note's precision level over its rail's button, in
// the level's colour, taken from a pool of text objects that grows by one when every text is busy. A text
// returns to the pool when its pop animation deactivates it (OnCompleteAnimHit).
#include "engine/core/Event.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "gameplay/feedback/Feedback.h"
#include "level/DefinicionDePuntajesCombosEtc.h"
#include "level/Nota.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace rieles {

class MngGameplay;

// A text placed at a screen point (x, y in pixels from the bottom left, depth), with a colour, drawn by the
// object's interface text when it has one. Switched on, it plays its pop animation from the start on the
// object's animator, when there is one.
class TextoEmergente final : public Component {
public:
    std::string texto;
    Color color = Colors::White;
    glm::vec3 posicionPantalla{0.0f};
    float tamanio = 48.0f;
    std::string estadoPop = "pop";

    // Shows the text, colour and place on the object's interface text, when it has one.
    void Aplicar();
    // A copy of this text's object (its text, animator and end-of-animation hook) under `padre`, inactive.
    TextoEmergente* Clonar(Transform* padre) const;

protected:
    void OnEnable() override;
};

// Deactivates the animated object when the animator leaves the state it watches (the state ends or another
// one is played), so pooled pop-ups and markers return to their pool.
class OnCompleteAnimHit final : public Component {
public:
    std::string estado = "pop";

protected:
    void OnEnable() override { entro_ = false; }
    void LateUpdate() override;

private:
    bool entro_ = false;
};

// Fires the animation trigger "note_<name>" on an object's animator.
class NoteHit final : public Component {
public:
    ComponenteAnimator* noteAnim = nullptr;
    void Animate(const std::string& nombre);
};

class UIEfectosPrecisionNota final : public Component {
public:
    MngGameplay* gameplay = nullptr;  // MngGameplay::Singleton() when not set
    TextoEmergente* templateTexto = nullptr;
    int32_t cantPool = 10;
    std::vector<TextoEmergente*> textsUI;
    Camera* mainCamera = nullptr;

    void AlTocarNota(Nota* nota);
    void AlPerderNota(Nota* nota);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void Mostrar(int32_t riel, const ValorDePrecision* nivel);
    TextoEmergente* Libre();
    MngGameplay* Gameplay() const;

    std::vector<Subscription> suscripciones_;
};

}  // namespace rieles
