#pragma once
// The level carousel: the ring carousel of the menus (CarruselEnAnillo) over the campaign, the current level in
// the middle. It stops at the first and the last level; tapping the focused button starts its level when it is
// playable.
//
// BotonDeNivel is one button: number, song title, difficulty line, stars, lock, prize chest and play icon;
// its animator parameters ("estado", "estrellas", "jugable") drive its look.

#include "engine/anim/Animator.h"
#include "engine/core/Event.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Ui.h"
#include "menus/CarruselEnAnillo.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace rieles {

class NivelDeCampania;

class BotonDeNivel final : public BotonEnCarrusel {
public:
    using Estado = EstadoDeBoton;

    // --- Scene data.
    std::vector<std::string> difNames;
    // The language table's keys of those names: set, a name follows every change of language (the name
    // given stays as the fallback).
    std::vector<std::string> difClaves;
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
    Image* fondo = nullptr;         // the card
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

protected:
    void Start() override;
    void OnDestroy() override;
    void LateUpdate() override { SeguirAspecto(EstadoActual()); }

private:
    NivelDeCampania* nivel_ = nullptr;
    int estrellas_ = 0;
    bool jugable_ = false;
    Subscription cambioIdioma_;
};

class ControlSliderNiveles final : public CarruselDeBotones<BotonDeNivel> {
public:
    // --- Scene data (and the ring's own: templateBoton, copiarTemplate, extraPorLado, velocidadScroll,
    // umbralDeltaScroll, lineaFondo).
    // The menu character's cheer when the carousel steps on by itself after a first win (optional).
    std::function<void()> festejar;

    int NivelesMostradosTotal() const { return MostradosTotal(); }
    // Plays the focused level (when playable) in practice: it opens with the practice pop-up, so rate and
    // loop are chosen before its clock starts.
    void PracticarEnfocado();

    void ActualizarPosiciones(float offset) override;

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override { SeguirFoco(); }

    bool Avanzar(int dir) override;
    void TocarEnfocado(int slot) override;

private:
    bool creado_ = false;
};

}  // namespace rieles
