/*
 * Fires one shared particle system for many notes, in two ways. Bursts start one routine for each
 * configured burst, which waits, rolls its chance and emits; continuous emission puts out one
 * frame's share at once. Both go through Colocar just before emitting, because another note may
 * have moved the shape since.
 */
#include "presentation/effects/ControladorParticulasPorNotas.h"

#include "engine/core/Random.h"
#include "engine/routine/Routine.h"

#include <cmath>

namespace rieles {

namespace {

// An emitter set to a random arc keeps it; any other arc mode is replaced by the one that suits
// this kind of emission.
void Colocar(FormaDeEmisor& forma, glm::vec3 pos, glm::vec3 rot, glm::vec3 escala, ModoDeArco modo) {
    forma.posicion = pos;
    forma.rotacion = rot;
    forma.escala = escala;
    if (forma.modoDeArco != ModoDeArco::Aleatorio) forma.modoDeArco = modo;
}

Routine Rafaga(SistemaDeParticulas* sistema, BurstDeParticulas b, glm::vec3 pos, glm::vec3 rot, glm::vec3 escala) {
    const bool realTime = sistema->tiempoSinEscala;
    if (b.tiempo > 0.0f) {
        if (realTime)
            co_await WaitForSecondsRealtime{b.tiempo};
        else
            co_await WaitForSeconds{b.tiempo};
    }
    for (int ciclo = 0; ciclo < b.ciclos; ++ciclo) {
        if (Random::Global().Value() <= b.probabilidad) {
            Colocar(sistema->forma, pos, rot, escala, ModoDeArco::RepartidoEnBurst);
            sistema->Emitir(static_cast<int>(std::lround(b.maximo)));
        }
        // No wait after the last cycle, so the routine ends with its last try.
        if (ciclo + 1 < b.ciclos) {
            if (realTime)
                co_await WaitForSecondsRealtime{b.intervalo};
            else
                co_await WaitForSeconds{b.intervalo};
        }
    }
}

}  // namespace

ControladorParticulasPorNotas::ControladorParticulasPorNotas(SistemaDeParticulas* sistema, float factor, float radio)
    : particulasAsociadas(sistema), factorEmisionNotaLarga(factor) {
    // The system is itself a component of its object: the timed bursts run on it and die with it.
    host = sistema;
    moduloEmision = &sistema->emision;
    moduloForma = &sistema->forma;
    // A mesh emitter takes its extent from the mesh, so the note radius is left out for it.
    if (moduloForma->tipo != TipoDeForma::Malla) moduloForma->radio = radio;
    sistema->loop = false;
    // A copy: later changes to the system's own bursts don't reach this controller.
    burstsNormal = sistema->emision.bursts;
}

void ControladorParticulasPorNotas::EmitirPorBurst(glm::vec3 pos, glm::vec3 eulerRot, glm::vec3 escala, TipoDeNota) {
    if (moduloForma->tipo == TipoDeForma::Cono) eulerRot += rotacionOffPorCono;
    for (const auto& b : burstsNormal) host->StartRoutine(Rafaga(particulasAsociadas, b, pos, eulerRot, escala));
}

// Rate 90 at 1/60 s is 1.5 and gives 2 particles; a long note's tail with factor 0.5 is 0.75 and
// gives 1. Rounding up keeps a slow stream from vanishing at high frame rates, while a rate of 0
// still gives 0.
int ControladorParticulasPorNotas::CantidadPorTiempo(float rate, float dt, float factorLarga, TipoDeNota tipo) {
    const float f = tipo == TipoDeNota::ColaDeLarga ? factorLarga : 1.0f;
    // Rounded up, less a hair so that float noise (600 × 1/60 = 10.000001) adds no particle.
    return static_cast<int>(std::ceil(rate * dt * f - 1e-4f));
}

void ControladorParticulasPorNotas::EmitirPorTiempo(glm::vec3 pos, glm::vec3 eulerRot, glm::vec3 escala,
                                                    TipoDeNota tipoDeNota) {
    if (moduloForma->tipo == TipoDeForma::Cono) eulerRot += rotacionOffPorCono;
    Colocar(*moduloForma, pos, eulerRot, escala, ModoDeArco::PingPong);
    particulasAsociadas->Emitir(CantidadPorTiempo(moduloEmision->rateOverTime, particulasAsociadas->DeltaTiempo(),
                                                  factorEmisionNotaLarga, tipoDeNota));
}

}  // namespace rieles
