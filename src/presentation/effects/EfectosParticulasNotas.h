#pragma once
// Particles where a note is hit, missed or lost, a stream while a long note is held, and a lost long note
// streaming at the late-window line until its end and then bursting. Effects reuse a fixed set of particle
// systems: each event moves the emitter shape and emits into the same system.
#include "engine/core/Event.h"
#include "engine/routine/Routine.h"
#include "engine/scene/GameObject.h"
#include "level/DefinicionDePuntajesCombosEtc.h"
#include "level/Nota.h"
#include "presentation/GameRielesRenderer.h"
#include "presentation/effects/ControladorParticulasPorNotas.h"

#include <glm/glm.hpp>

#include <map>
#include <optional>
#include <vector>

namespace rieles {

class MngGameplay;

class EfectosParticulasNotas final : public Component {
public:
    MngGameplay* gameplay = nullptr;                           // MngGameplay::Singleton() when not set
    GameRielesRenderer<NotaPtr>* gameRielesRenderer = nullptr;  // found in the scene when not set
    SistemaDeParticulas* efectosNotaTocada = nullptr;
    float factorEmitTocadaLarga = 0.5f;
    SistemaDeParticulas* efectosNotaPerdida = nullptr;
    float factorEmitPerdidaLarga = 0.5f;
    std::vector<SistemaDeParticulas*> efectosSegunPrecision = std::vector<SistemaDeParticulas*>(3, nullptr);

    std::optional<ControladorParticulasPorNotas> controladorEfectoTocada;
    std::optional<ControladorParticulasPorNotas> controladorEfectoPerdida;
    std::map<const ValorDePrecision*, ControladorParticulasPorNotas> controladorParticulasPorPrecision;

    MngGameplay* Gameplay() const;
    GameRielesRenderer<NotaPtr>* Renderer();  // gameRielesRenderer, looked up on first use
    std::vector<SistemaDeParticulas*> ArrayDeParticulas() const;

    void InicializarPartSys();

    void AlTocarNota(Nota* nota);
    void AlFallarNota(int32_t riel);
    void AlCargarNotaLarga(Nota* nota, double suma);
    void AlPerderNota(Nota* nota);
    Routine ReventandoNotaLarga(Nota* nota);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    struct Lugar {
        glm::vec3 pos;
        glm::vec3 rot;
    };
    // The place of a world matrix in the hit system's frame.
    Lugar LugarDe(const glm::mat4& m) const;
    bool Listo();
    const DefinicionDePuntajesCombosEtc* Definicion() const;

    std::vector<Subscription> suscripciones_;
};

}  // namespace rieles
