#pragma once
// Places and fires one particle system for a note: replays its configured bursts at a place (each burst on
// its own timed routine, with its probability and cycles), or emits one frame's share of its rate there.
// Every emission moves the emitter shape just before emitting, so several notes can share one system.
#include "level/Nota.h"
#include "presentation/effects/SistemaDeParticulas.h"

#include <glm/glm.hpp>

#include <vector>

namespace rieles {

class ControladorParticulasPorNotas {
public:
    ControladorParticulasPorNotas(SistemaDeParticulas* particulasAsociadas, float factorEmisionNotaLarga,
                                  float radioEmitter);

    SistemaDeParticulas* particulasAsociadas = nullptr;
    std::vector<BurstDeParticulas> burstsNormal;
    EmisionDeParticulas* moduloEmision = nullptr;
    FormaDeEmisor* moduloForma = nullptr;
    Component* host = nullptr;  // where the timed bursts run: the system itself
    glm::vec3 rotacionOffPorCono{-90.0f, 0.0f, 0.0f};
    float factorEmisionNotaLarga = 0.5f;

    rieles::Color Color() const { return particulasAsociadas->ColorInicial(); }
    void Color(const rieles::Color& c) { particulasAsociadas->ColorInicial(c); }

    void EmitirPorBurst(glm::vec3 pos, glm::vec3 eulerRot, glm::vec3 escala, TipoDeNota tipoDeNota);
    void EmitirPorTiempo(glm::vec3 pos, glm::vec3 eulerRot, glm::vec3 escala, TipoDeNota tipoDeNota);

    // How many particles one frame of continuous emission gives for a kind of note.
    static int CantidadPorTiempo(float rate, float dt, float factorLarga, TipoDeNota tipo);
};

}  // namespace rieles
