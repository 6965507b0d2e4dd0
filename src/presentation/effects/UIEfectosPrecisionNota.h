#pragma once
// The precision pop-ups: a short text with the name of a note's precision level just above its rail's hit
// line, in the level's colour. Each rail has one text (a new judgement replaces the rail's old one and
// restarts its pop); the texts of neighbouring rails sit in two staggered rows, each in a box no wider than
// twice the rails' spacing on screen, so that they never overlap, and every box stays inside the screen at
// any window shape. A text switches itself off when its pop animation ends (OnCompleteAnimHit).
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
    glm::vec2 caja{0.0f};  // the box in canvas units (0: the object's own)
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
    std::vector<TextoEmergente*> textsUI;  // textsUI[riel] is the rail's text
    Camera* mainCamera = nullptr;
    float zTexto = 1.3f;          // local depth just beyond the hit line (clear of the buttons) the texts stand on
    float margen = 10.0f;         // canvas units between that line and the first row
    float altoCaja = 64.0f;       // a row's height, canvas units
    float anchoMaximo = 320.0f;   // the widest box, canvas units
    float avanceLetra = 0.8f;     // a capital's width as a fraction of the font size (kept on the safe side)

    void AlTocarNota(Nota* nota);
    void AlPerderNota(Nota* nota);
    // The rail's text (none before its first judgement).
    TextoEmergente* TextoDeRiel(int32_t riel) const {
        return riel >= 0 && static_cast<std::size_t>(riel) < textsUI.size() ? textsUI[static_cast<std::size_t>(riel)] : nullptr;
    }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void Mostrar(int32_t riel, const ValorDePrecision* nivel);
    void Colocar(TextoEmergente& t, int32_t riel, std::size_t letras);
    MngGameplay* Gameplay() const;

    std::vector<Subscription> suscripciones_;
};

}  // namespace rieles
