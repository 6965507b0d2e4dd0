#pragma once
// A seedable random source with the same sequence on every platform (its own generator and distributions,
// not the standard library's, whose distributions differ between implementations).
//
// Random::Global() is the game's shared source, seeded from the clock at start; tests and bots reseed it
// (or make their own Random) to replay a run.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>

namespace rieles {

class Random {
public:
    Random();  // seeded from the clock
    explicit Random(std::uint64_t seed) { SetSeed(seed); }

    static Random& Global();

    void SetSeed(std::uint64_t seed);

    // Uniform in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Uniform in [min, max] (either order).
    float Range(float min, float max);
    // Uniform in [0, 1].
    float Value();
    // Uniform in [0, 1).
    double NextDouble();
    std::uint32_t NextUInt();

    // Uniform inside the ball / disc of radius 1.
    glm::vec3 InsideUnitSphere();
    glm::vec2 InsideUnitCircle();
    // Normal distribution.
    float Normal(float mean = 0.0f, float standardDeviation = 1.0f);

private:
    std::uint32_t s_[4] = {1, 2, 3, 4};
    bool hasSpare_ = false;
    double spare_ = 0.0;
};

}  // namespace rieles
