/*
 * Turns bursts, a rate and an emitter shape into particles for the simulation in `particulas`.
 * Play fires the bursts due at time zero; Update then advances the clock, lets Rafagas fire what
 * came due and adds the rate's share, and both paths end in Emitir, which can also be called
 * directly. Emitir reads `forma` as it stands, so the shape has to be moved before emitting.
 */
#include "presentation/effects/SistemaDeParticulas.h"

#include "engine/core/Time.h"
#include "engine/render/Camera.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace rieles {

glm::mat3 RotacionDeEuler(const glm::vec3& grados) { return glm::mat3_cast(glm::quat(glm::radians(grados))); }

glm::vec3 EulerDeMatriz(const glm::mat4& m) {
    glm::mat3 r(m);
    for (int i = 0; i < 3; ++i) {
        // Scale is taken out of the columns first, because the quaternion conversion needs a pure
        // rotation; a zero column stays as it is to avoid dividing by zero.
        const float l = glm::length(r[i]);
        if (l > 0.0f) r[i] /= l;
    }
    return glm::degrees(glm::eulerAngles(glm::quat_cast(r)));
}

float SistemaDeParticulas::DeltaTiempo() const { return tiempoSinEscala ? Time::UnscaledDeltaTime() : Time::DeltaTime(); }

void SistemaDeParticulas::Emitir(int cantidad) {
    // Update passes 0 on frames without a whole particle; returning here keeps `ultimaPosicion`
    // and the counters at the last real emission.
    if (cantidad <= 0) return;
    const glm::mat3 rot = RotacionDeEuler(forma.rotacion);
    const glm::mat4 aMundo = espacioLocal ? transform().LocalToWorldMatrix() : glm::mat4(1.0f);
    for (int i = 0; i < cantidad; ++i) {
        glm::vec3 local{0.0f};
        switch (forma.tipo) {
            case TipoDeForma::Esfera:
                local = random_.InsideUnitSphere() * forma.radio;
                break;
            case TipoDeForma::Malla:
                break;  // a mesh shape emits from its own place
            case TipoDeForma::Cono:
            case TipoDeForma::Circulo: {
                float angulo = 0.0f;
                switch (forma.modoDeArco) {
                    case ModoDeArco::Aleatorio:
                        angulo = random_.Range(0.0f, glm::two_pi<float>());
                        break;
                    case ModoDeArco::RepartidoEnBurst:
                        angulo = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(cantidad);
                        break;
                    case ModoDeArco::PingPong:
                        // The phase survives between calls and folds back at 1: 0.74 gives 0.74 of
                        // a half turn, the next value, 1.11, gives 0.89.
                        fasePingPong_ = std::fmod(fasePingPong_ + 0.37f, 2.0f);
                        angulo = glm::pi<float>() * (fasePingPong_ < 1.0f ? fasePingPong_ : 2.0f - fasePingPong_);
                        break;
                }
                local = glm::vec3(std::cos(angulo), std::sin(angulo), 0.0f) * forma.radio;
                break;
            }
        }
        const glm::vec3 punto = forma.posicion + rot * (forma.escala * local);
        particulas.Emit(glm::vec3(aMundo * glm::vec4(punto, 1.0f)), 1);
    }
    ultimaPosicion = glm::vec3(aMundo * glm::vec4(forma.posicion, 1.0f));
    ++emisiones;
    particulasEmitidas += cantidad;
}

void SistemaDeParticulas::Play() {
    reproduciendo_ = true;
    tiempoReproducido_ = 0.0f;
    restoRate_ = 0.0f;
    // The lower bound of -1 lets a burst at time 0 fire now; the next Update starts just above 0,
    // so it is not fired twice.
    Rafagas(-1.0f, 0.0f);
}

// Fires every burst cycle whose time falls in (desde, hasta] of the current play.
void SistemaDeParticulas::Rafagas(float desde, float hasta) {
    for (const auto& b : emision.bursts)
        for (int c = 0; c < b.ciclos; ++c) {
            const float t = b.tiempo + b.intervalo * static_cast<float>(c);
            if (t > desde && t <= hasta && random_.Value() <= b.probabilidad)
                Emitir(static_cast<int>(std::lround(b.maximo)));
        }
}

void SistemaDeParticulas::Update() {
    const float dt = DeltaTiempo();
    if (reproduciendo_) {
        float desde = tiempoReproducido_;
        tiempoReproducido_ += dt;
        if (loop && duracion > 0.0f && tiempoReproducido_ >= duracion) {
            // On a wrap the tail goes first: from 0.95 with dt 0.1 and duration 1, (0.95, 1] fires
            // here and (-1, 0.05] below.
            Rafagas(desde, duracion);
            tiempoReproducido_ = std::fmod(tiempoReproducido_, duracion);
            desde = -1.0f;
        } else if (!loop && tiempoReproducido_ >= duracion) {
            reproduciendo_ = false;
        }
        Rafagas(desde, tiempoReproducido_);
        // Fractions carry over: at 30 per second and 0.016 s a frame, 0.48, 0.96 and 1.44 emit 0,
        // 0 and 1, leaving 0.44.
        restoRate_ += emision.rateOverTime * dt;
        const int n = static_cast<int>(restoRate_);
        restoRate_ -= static_cast<float>(n);
        Emitir(n);
    }
    // Runs when stopped too, so live particles finish their lives.
    particulas.Update(dt);
}

void SistemaDeParticulas::LateUpdate() {
    if (!material || particulas.AliveCount() == 0) return;
    glm::vec3 derecha{1, 0, 0}, arriba{0, 1, 0};
    if (const Camera* cam = Camera::Main()) {
        derecha = cam->rotation * glm::vec3(1, 0, 0);
        arriba = cam->rotation * glm::vec3(0, 1, 0);
    }
    particulas.Draw(*material, derecha, arriba, capaDeDibujo);
}

}  // namespace rieles
