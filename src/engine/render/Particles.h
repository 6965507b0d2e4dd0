#pragma once
// Simple particles: points that fly with a velocity under gravity, shrink and fade over their life, drawn as
// one mesh of camera-facing quads with vertex colours (a single submission however many are alive).

#include <glm/glm.hpp>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/render/Graphics.h"

namespace rieles {

struct ParticleSettings {
    float lifetime = 0.6f;       // seconds
    float speed = 2.0f;          // initial speed, in a random direction of the upper half sphere
    float speedJitter = 0.5f;    // fraction of `speed` added at random (0..1)
    float size = 0.08f;          // quad size at birth, shrinking to 0
    glm::vec3 gravity{0.0f, -4.0f, 0.0f};
    Color startColor = Colors::White;
    Color endColor{1.0f, 1.0f, 1.0f, 0.0f};
    std::size_t maxParticles = 2000;
};

class ParticleSystem {
public:
    explicit ParticleSystem(ParticleSettings settings = {}, std::uint32_t seed = 1);

    ParticleSettings settings;

    // Makes the graphics quality's share of `count` particles (QualitySettings::Active().particleFraction),
    // up to that share of `settings.maxParticles` alive.
    void Emit(glm::vec3 position, int count);
    void Emit(glm::vec3 position, int count, Color color);
    // Ages and moves every particle by dt seconds; dead ones are removed.
    void Update(float dt);
    std::size_t AliveCount() const { return particles_.size(); }
    // How many may be alive at once at the quality in force.
    std::size_t Cap() const;
    void Clear() { particles_.clear(); }

    // Rebuilds the quad mesh facing a viewer whose right and up directions are given, and submits it.
    void Draw(const Material& material, glm::vec3 viewRight = {1, 0, 0}, glm::vec3 viewUp = {0, 1, 0}, int layer = 0);
    const Mesh& mesh() const { return mesh_; }

private:
    struct Particle {
        glm::vec3 position;
        glm::vec3 velocity;
        Color color;
        float age;
    };
    std::vector<Particle> particles_;
    std::mt19937 rng_;
    double carry_ = 0.0;  // the part of a particle the quality's share left over
    Mesh mesh_{"Particles"};
};

}  // namespace rieles
