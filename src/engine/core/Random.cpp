/*
 * Produces random numbers from four 32-bit words of state, which SetSeed fills and NextUInt
 * advances. The ranges, fractions, points and normal values are all derived from NextUInt, so each
 * draw shifts what later calls get. There is no lock, so threads must not draw from the same
 * object at once.
 */
#include "engine/core/Random.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <utility>

namespace rieles {
namespace {

std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// k must lie in 1 to 31, since a shift by 32 is undefined.
std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

Random::Random() {
    SetSeed(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

Random& Random::Global() {
    static Random global;
    return global;
}

void Random::SetSeed(std::uint64_t seed) {
    std::uint64_t x = seed;
    // Each call advances x, so a and b differ in their input.
    const std::uint64_t a = SplitMix(x), b = SplitMix(x);
    s_[0] = static_cast<std::uint32_t>(a);
    s_[1] = static_cast<std::uint32_t>(a >> 32);
    s_[2] = static_cast<std::uint32_t>(b);
    s_[3] = static_cast<std::uint32_t>(b >> 32);
    // An all-zero state would yield zero for ever.
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
    // A spare normal value left from the old seed would spoil a replay.
    hasSpare_ = false;
}

// xoshiro128**.
std::uint32_t Random::NextUInt() {
    const std::uint32_t result = Rotl(s_[1] * 5, 7) * 9;
    // Taken before s_[1] changes; the order of the steps below is part of the generator.
    const std::uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 11);
    return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened first because the difference can exceed an int; the full range gives a span of
    // 4294967295.
    const std::uint32_t span =
        static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - static_cast<std::int64_t>(minInclusive));
    // Lemire's unbiased bounded integers.
    std::uint64_t m = static_cast<std::uint64_t>(NextUInt()) * span;
    auto low = static_cast<std::uint32_t>(m);
    if (low < span) {
        // This is 2^32 mod span. For a span of 6 it is 4, so a low half of 0 to 3 is drawn again,
        // leaving each result equally many draws. It is below span, so the outer test avoids the
        // division in most cases.
        const std::uint32_t threshold = static_cast<std::uint32_t>(-span) % span;
        while (low < threshold) {
            m = static_cast<std::uint64_t>(NextUInt()) * span;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(m >> 32));
}

// 24 bits fit a float exactly, and dividing by 2^24 - 1 makes 1.0 reachable.
float Random::Value() { return static_cast<float>(NextUInt() >> 8) / static_cast<float>((1u << 24) - 1); }

double Random::NextDouble() {
    const std::uint64_t hi = NextUInt() >> 5, lo = NextUInt() >> 6;  // 27 + 26 bits
    // 53 bits over 2^53: the largest result is just below 1.
    return static_cast<double>((hi << 26) | lo) / 9007199254740992.0;
}

float Random::Range(float min, float max) {
    if (max < min) std::swap(min, max);
    const float v = min + (max - min) * Value();
    // Rounding in the line above can land past max.
    return v > max ? max : v;
}

glm::vec3 Random::InsideUnitSphere() {
    // Points of the cube outside the ball are thrown away, which keeps the rest uniform; about 52%
    // are kept, so the number of draws varies.
    for (;;) {
        const glm::vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
    }
}

glm::vec2 Random::InsideUnitCircle() {
    for (;;) {
        const glm::vec2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.x * p.x + p.y * p.y <= 1.0f) return p;
    }
}

float Random::Normal(float mean, float standardDeviation) {
    double z;
    if (hasSpare_) {
        hasSpare_ = false;
        z = spare_;
    } else {
        // Box-Muller; 1 - u keeps the logarithm finite.
        const double u = 1.0 - NextDouble();
        const double v = NextDouble();
        const double r = std::sqrt(-2.0 * std::log(u));
        const double a = 2.0 * std::numbers::pi * v;
        z = r * std::cos(a);
        // Each pair of draws gives two values. The spare is kept unscaled, so the next call can
        // apply its own mean and deviation.
        spare_ = r * std::sin(a);
        hasSpare_ = true;
    }
    return mean + standardDeviation * static_cast<float>(z);
}

}  // namespace rieles
