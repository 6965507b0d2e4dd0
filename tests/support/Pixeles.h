#pragma once
// Counting the pixels of a saved window picture that pass a test, for the window tests' checks.

#include "engine/render/Material.h"

#include <glm/glm.hpp>

#include <cstddef>

namespace rieles::test {

// Pixels of a picture region (fractions of the picture, from the top left) for which pasa(r, g, b) holds.
template <typename F>
int ContarPixeles(const Texture& t, glm::vec2 desde, glm::vec2 hasta, F&& pasa) {
    const auto& px = t.pixels();
    const auto w = static_cast<float>(t.width()), h = static_cast<float>(t.height());
    int n = 0;
    for (int y = static_cast<int>(desde.y * h); y < static_cast<int>(hasta.y * h); ++y)
        for (int x = static_cast<int>(desde.x * w); x < static_cast<int>(hasta.x * w); ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width()) + static_cast<std::size_t>(x)) * 4;
            n += pasa(int{px[i]}, int{px[i + 1]}, int{px[i + 2]}) ? 1 : 0;
        }
    return n;
}

}  // namespace rieles::test
