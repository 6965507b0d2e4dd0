#pragma once
// Where the rails lie on the screen: points of a rail at a local depth projected through the camera that
// draws, and the screen box of the rails' far end. The display places its texts from these (precision texts
// over the hit line, the bonus banner away from where notes appear).

#include <glm/glm.hpp>

#include "engine/render/Camera.h"
#include "gameplay/MngGameplay.h"

namespace rieles::RielesEnPantalla {

// The local point of rail `riel`'s centre at local depth z (x across the rails, as touches map them).
inline glm::vec3 LocalDeRiel(const MngGameplay& g, int riel, float z) {
    const int n = std::max(1, const_cast<MngGameplay&>(g).CantidadSeccionesRiel());
    const float w = g.anchoTotal;
    return {(static_cast<float>(riel) + 0.5f) * w / static_cast<float>(n) - w * 0.5f, 0.0f, z};
}

// A local point of the playfield (zero-line marker space) on the screen: pixels from the bottom left, and the
// depth in front of the camera (negative: behind it).
inline glm::vec3 APantalla(const MngGameplay& g, const Camera& cam, glm::vec3 local) {
    const glm::mat4 destino = g.posicionTiempoCero.value_or(glm::mat4(1.0f));
    return cam.WorldToScreenPoint(glm::vec3(destino * glm::vec4(local, 1.0f)));
}

// The screen box (pixels from the bottom left) of the rails between local depths z0 and z1, corners only (the
// rails are straight strips, so their box is that of the four corners).
struct Caja {
    glm::vec2 min{0.0f}, max{0.0f};
    bool Contiene(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    bool Corta(const Caja& o) const { return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y; }
};
inline Caja CajaDeRieles(const MngGameplay& g, const Camera& cam, float z0, float z1) {
    const float w = g.anchoTotal * 0.5f;
    Caja c{glm::vec2(1e9f), glm::vec2(-1e9f)};
    for (float x : {-w, w})
        for (float z : {z0, z1}) {
            const glm::vec2 p(APantalla(g, cam, {x, 0.0f, z}));
            c.min = glm::min(c.min, p);
            c.max = glm::max(c.max, p);
        }
    return c;
}

}  // namespace rieles::RielesEnPantalla
