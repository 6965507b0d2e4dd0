/*
 * Simulates short-lived particles on the CPU and rebuilds one quad mesh from them at each draw.
 * Emit appends particles with a random upward direction, Update moves them and drops the expired
 * ones, and Draw turns the rest into vertices without changing them. Emit reads the active quality
 * settings on each call, so a new quality affects later bursts and leaves living particles alone.
 */
#include "engine/render/Particles.h"

#include "engine/render/Quality.h"

#include <algorithm>
#include <cmath>

namespace rieles {

ParticleSystem::ParticleSystem(ParticleSettings s, std::uint32_t seed) : settings(s), rng_(seed) {}

void ParticleSystem::Emit(glm::vec3 position, int count) { Emit(position, count, settings.startColor); }

std::size_t ParticleSystem::Cap() const {
    const float k = QualitySettings::Active().particleFraction;
    return static_cast<std::size_t>(std::floor(static_cast<double>(settings.maxParticles) * k));
}

void ParticleSystem::Emit(glm::vec3 position, int count, Color color) {
    if (count <= 0) return;
    // The quality level's share of the asked count; the fractions carry over, so a burst of 1 at a share of
    // one half makes a particle every other time.
    carry_ += static_cast<double>(count) * QualitySettings::Active().particleFraction;
    const int made = static_cast<int>(std::floor(carry_));
    // Taken off before the cap applies, so particles the cap refuses are lost, not owed. Five
    // asked at a share of 0.3 make 1 and carry about 0.5; the next five make 2.
    carry_ -= made;
    const std::size_t cap = Cap();
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < made && particles_.size() < cap; ++i) {
        const float azimuth = unit(rng_) * 6.2831853f;
        // A uniform height spreads directions evenly over the half sphere's area; `side` completes
        // the unit length, as in up 0.6 and side 0.8.
        const float up = unit(rng_);
        const float side = std::sqrt(std::max(0.0f, 1.0f - up * up));
        const glm::vec3 dir{side * std::cos(azimuth), up, side * std::sin(azimuth)};
        const float speed = settings.speed * (1.0f + settings.speedJitter * unit(rng_));
        particles_.push_back({position, dir * speed, color, 0.0f});
    }
}

void ParticleSystem::Update(float dt) {
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity += settings.gravity * dt;
        p.position += p.velocity * dt;
    }
    const float life = settings.lifetime;
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [life](const Particle& p) { return p.age >= life; }),
                     particles_.end());
}

void ParticleSystem::Draw(const Material& material, glm::vec3 viewRight, glm::vec3 viewUp, int layer) {
    mesh_.vertices.clear();
    mesh_.colors.clear();
    mesh_.uv.clear();
    mesh_.normals.clear();
    mesh_.indices.clear();
    // The two directions must not be zero or parallel, or the normal becomes NaN.
    const glm::vec3 normal = glm::normalize(glm::cross(viewUp, viewRight));
    for (const auto& p : particles_) {
        const float k = settings.lifetime > 0.0f ? std::clamp(p.age / settings.lifetime, 0.0f, 1.0f) : 1.0f;
        const float half = settings.size * (1.0f - k) * 0.5f;
        // Scales the particle's own colour towards end/start: start 0.5 and end 0.25 halve it by
        // the end of life. The 1e-6 floor avoids dividing by zero.
        const Color c = p.color * glm::mix(Colors::White, settings.endColor / glm::max(settings.startColor, Color(1e-6f)), k);
        const auto base = static_cast<std::uint32_t>(mesh_.vertices.size());
        const glm::vec3 r = viewRight * half, u = viewUp * half;
        mesh_.vertices.insert(mesh_.vertices.end(), {p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u});
        mesh_.uv.insert(mesh_.uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        mesh_.colors.insert(mesh_.colors.end(), 4, glm::clamp(c, Color(0.0f), Color(1.0f)));
        mesh_.normals.insert(mesh_.normals.end(), 4, normal);
        // Both triangles share the diagonal from corner 0 to corner 2; the second particle gives
        // 4, 5, 6, 4, 6, 7.
        mesh_.indices.insert(mesh_.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    mesh_.MarkChanged();
    if (!particles_.empty()) Graphics::DrawMesh(mesh_, glm::mat4(1.0f), material, nullptr, layer);
}

}  // namespace rieles
