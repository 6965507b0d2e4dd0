#pragma once
// A particle system as a scene component, with the settings the hit effects play with: bursts (delay, count,
// cycles, interval, probability), a constant rate over time, an emitter shape that can be moved, turned and
// scaled before each emission, a start colour, simulation in local or world space and game or real time.
// It draws late in every frame when it has a material.
#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "engine/render/Particles.h"
#include "engine/scene/GameObject.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace rieles {

struct BurstDeParticulas {
    float tiempo = 0.0f;  // delay from the start of the burst, seconds
    float minimo = 10.0f;
    float maximo = 10.0f;  // the count emitted (rounded)
    int ciclos = 1;
    float intervalo = 0.01f;  // seconds between cycles
    float probabilidad = 1.0f;
};

enum class TipoDeForma { Esfera, Cono, Circulo, Malla };
// How the emission points go round the emitter's arc.
enum class ModoDeArco { Aleatorio, RepartidoEnBurst, PingPong };

struct FormaDeEmisor {
    TipoDeForma tipo = TipoDeForma::Cono;
    float radio = 0.5f;
    ModoDeArco modoDeArco = ModoDeArco::Aleatorio;
    glm::vec3 posicion{0.0f};
    glm::vec3 rotacion{0.0f};  // Euler angles, degrees
    glm::vec3 escala{1.0f};
};

struct EmisionDeParticulas {
    float rateOverTime = 0.0f;  // particles per second while emitting continuously
    std::vector<BurstDeParticulas> bursts;
};

// Euler angles in degrees (x, then y, then z) to a rotation and back; the pair the emitter shapes use.
glm::mat3 RotacionDeEuler(const glm::vec3& grados);
glm::vec3 EulerDeMatriz(const glm::mat4& m);

class SistemaDeParticulas final : public Component {
public:
    explicit SistemaDeParticulas(ParticleSettings ajustes = {}, std::uint32_t semilla = 1)
        : particulas(ajustes, semilla) {}

    ParticleSystem particulas;
    EmisionDeParticulas emision;
    FormaDeEmisor forma;
    bool loop = true;
    bool tiempoSinEscala = false;
    bool espacioLocal = false;  // shape places are in the object's space
    const Material* material = nullptr;
    int capaDeDibujo = 0;

    // A new start colour; with finConElColor the particles also fade out in that hue (instead of toward the
    // configured end colour).
    bool finConElColor = true;
    Color ColorInicial() const { return particulas.settings.startColor; }
    void ColorInicial(const Color& c) {
        particulas.settings.startColor = c;
        if (finConElColor) particulas.settings.endColor = Color(glm::vec3(c), 0.0f);
    }
    float DeltaTiempo() const;

    // Playing on its own: its bursts once from the start, then its rate every frame (and the bursts again
    // every `duracion` seconds while looping). Stopping ends the emission; live particles fade out.
    void Play();
    void Stop() { reproduciendo_ = false; }
    bool IsPlaying() const { return reproduciendo_; }
    float duracion = 1.0f;

    // Emits `cantidad` particles from the shape as it is placed now.
    void Emitir(int cantidad);

    // What was emitted, for the effects' checks.
    std::int64_t emisiones = 0;
    std::int64_t particulasEmitidas = 0;
    glm::vec3 ultimaPosicion{0.0f};  // world place of the shape at the last emission

protected:
    void Update() override;
    void LateUpdate() override;

private:
    void Rafagas(float desde, float hasta);
    Random random_{17};
    bool reproduciendo_ = false;
    float tiempoReproducido_ = 0.0f;
    float restoRate_ = 0.0f;
    float fasePingPong_ = 0.0f;
};

}  // namespace rieles
