/*
 * Builds the playfield's shapes in unit size, 1 wide around x = 0 and up to y = 1, so that the
 * renderer's matrices give them their real measures. The half-disc cap bulges towards -z and the
 * body runs from z = 0 to 1, so a note is a cap, a stretched body and a second cap turned by 180
 * degrees. Simpler discs serve distant notes; a picture and a quad serve the zero-line marker.
 */
#include "presentation/MallasPlayfield.h"

#include <algorithm>
#include <cmath>

namespace rieles::MallasPlayfield {
namespace {
// Corners must go round the outline, since both triangles share the diagonal a-c. The four
// vertices are new on each call, so neighbouring quads keep separate normals and a hard edge.
void AddQuad(Mesh& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {a, b, c, d});
    m.normals.insert(m.normals.end(), 4, n);
    m.uv.insert(m.uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}
}  // namespace

Mesh Tope(int segmentos) {
    // A single segment would leave just +x and -x on the rim, and the wall normal would come from
    // normalizing a midpoint of about zero.
    segmentos = std::max(segmentos, 2);
    Mesh m("TopeDeNota");
    const float pi = 3.14159265358979f;
    // Rim points from +x round through -z to -x.
    std::vector<glm::vec2> rim;
    for (int i = 0; i <= segmentos; ++i) {
        const float a = pi * static_cast<float>(i) / static_cast<float>(segmentos);
        rim.emplace_back(0.5f * std::cos(a), -0.5f * std::sin(a));
    }
    for (float y : {1.0f}) {  // the top; the bottom never faces the camera
        const glm::vec3 n{0.0f, y > 0.5f ? 1.0f : -1.0f, 0.0f};
        const auto centre = static_cast<std::uint32_t>(m.vertices.size());
        m.vertices.emplace_back(0.0f, y, 0.0f);
        m.normals.push_back(n);
        m.uv.emplace_back(0.5f, 0.5f);
        for (const auto& p : rim) {
            m.vertices.emplace_back(p.x, y, p.y);
            m.normals.push_back(n);
            m.uv.emplace_back(p.x + 0.5f, p.y + 0.5f);
        }
        // Not closed into a ring: the flat side at z = 0 is where the body joins.
        for (int i = 0; i < segmentos; ++i) {
            const auto a = centre + 1 + static_cast<std::uint32_t>(i);
            m.indices.insert(m.indices.end(), {centre, a, a + 1});
        }
    }
    for (int i = 0; i < segmentos; ++i) {
        const glm::vec2 p = rim[static_cast<std::size_t>(i)], q = rim[static_cast<std::size_t>(i) + 1];
        const glm::vec2 mid = glm::normalize((p + q) * 0.5f);
        AddQuad(m, {p.x, 0, p.y}, {q.x, 0, q.y}, {q.x, 1, q.y}, {p.x, 1, p.y}, {mid.x, 0, mid.y});
    }
    m.RecalculateBounds();
    return m;
}

// Has no bottom and no end faces, as the caps cover the ends. Length lies along z from 0, so a z
// scale of 12 gives a body 12 long that still starts at its origin.
Mesh Cuerpo() {
    Mesh m("CuerpoDeNota");
    AddQuad(m, {-0.5f, 1, 0}, {0.5f, 1, 0}, {0.5f, 1, 1}, {-0.5f, 1, 1}, {0, 1, 0});
    AddQuad(m, {0.5f, 0, 0}, {0.5f, 0, 1}, {0.5f, 1, 1}, {0.5f, 1, 0}, {1, 0, 0});
    AddQuad(m, {-0.5f, 0, 1}, {-0.5f, 0, 0}, {-0.5f, 1, 0}, {-0.5f, 1, 1}, {-1, 0, 0});
    m.RecalculateBounds();
    return m;
}

Mesh NotaLejana(int segmentos, bool completa, bool pared) {
    segmentos = std::max(segmentos, completa ? 4 : 2);
    if (completa) segmentos += segmentos % 2;  // a rim point at -x, where the wall ends
    Mesh m(completa ? "NotaLejana" : "TopeLejano");
    const float pi = 3.14159265358979f;
    const float arco = completa ? 2.0f * pi : pi;
    // Rim points from +x round through -z (towards the player) and, for the whole disc, on through +z.
    const int puntos = completa ? segmentos : segmentos + 1;
    m.vertices.emplace_back(0.0f, 1.0f, 0.0f);
    m.normals.emplace_back(0.0f, 1.0f, 0.0f);
    m.uv.emplace_back(0.5f, 0.5f);
    std::vector<float> angulos;
    for (int i = 0; i < puntos; ++i) {
        const float a = arco * static_cast<float>(i) / static_cast<float>(segmentos);
        angulos.push_back(a);
        m.vertices.emplace_back(0.5f * std::cos(a), 1.0f, -0.5f * std::sin(a));
        m.normals.emplace_back(0.0f, 1.0f, 0.0f);
        m.uv.emplace_back(0.5f + 0.5f * std::cos(a), 0.5f - 0.5f * std::sin(a));
    }
    for (int i = 0; i < segmentos; ++i) {
        const auto a = 1 + static_cast<std::uint32_t>(i);
        // A whole disc leaves out the last point, which would coincide with the first, and wraps
        // instead: with 6 segments, i = 5 joins vertex 6 to vertex 1. A half disc has one point
        // more than segments, so it never wraps.
        const auto b = 1 + static_cast<std::uint32_t>((i + 1) % puntos);
        m.indices.insert(m.indices.end(), {0u, a, b});
    }
    if (pared) {
        // The wall from +x round to -x through -z: a strip, each point a bottom and a top vertex.
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        std::uint32_t n = 0;
        for (float a : angulos) {
            // A whole disc's wall stops halfway, at -x; the tolerance keeps that point when
            // rounding puts it just above pi. With 6 segments the wall gets 4 points and 3 quads.
            if (a > pi + 1e-4f) break;
            const glm::vec3 normal{std::cos(a), 0.0f, -std::sin(a)};
            for (float y : {0.0f, 1.0f}) {
                m.vertices.emplace_back(0.5f * std::cos(a), y, -0.5f * std::sin(a));
                m.normals.push_back(normal);
                m.uv.emplace_back(a / pi, y);
            }
            ++n;
        }
        for (std::uint32_t i = 0; i + 1 < n; ++i) {
            const std::uint32_t b0 = base + 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
            m.indices.insert(m.indices.end(), {b0, b1, t1, b0, t1, t0});
        }
    }
    m.RecalculateBounds();
    return m;
}

std::shared_ptr<Texture> TexturaPuntoCero(int size) {
    // Keeps c above zero, as the distance is divided by it.
    size = std::max(size, 4);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(size * size) * 4);
    const float c = (static_cast<float>(size) - 1.0f) * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float r = std::hypot(static_cast<float>(x) - c, static_cast<float>(y) - c) / c;  // 0 centre, 1 edge
            // Full at r = 0.8, fading to nothing at 0.68 and 0.92; r = 0.74 gives about 0.5, which
            // beats the 0.25 fill and is stored as an alpha of about 128.
            const float ring = std::clamp(1.0f - std::abs(r - 0.8f) / 0.12f, 0.0f, 1.0f);
            const float fill = r < 0.8f ? 0.25f : 0.0f;
            const float a = std::max(ring, fill);
            auto* p = &px[static_cast<std::size_t>(y * size + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(a * 255.0f + 0.5f);
        }
    }
    return std::make_shared<Texture>(size, size, std::move(px), "PuntoCero");
}

Mesh SpritePuntoCero() {
    Mesh m = Meshes::Quad();
    m.name = "SpritePuntoCero";
    m.RecalculateNormals();
    return m;
}

}  // namespace rieles::MallasPlayfield
