/*
 * Draws a curved slab whose shape can change every frame while its triangle list stays the same.
 * Dibujar runs the chain: Start drops arrays that no longer fit the segment count, the angles
 * become radians, then the vertices are recomputed and copied into the mesh, which gets new bounds
 * and normals. The indices from GenerarMalla rely on the vertex order laid down by
 * ActualizarVertices, so the two must change together.
 */
#include "presentation/ArcoRenderer.h"

#include <cmath>

namespace rieles {
namespace {
constexpr float kGradosARadianes = 0.017453292f;
}

void ArcoRenderer::Start() {
    // ActualizarVertices divides by this count, so it must be at least one before any vertices are
    // made.
    if (cantSegmentos <= 0) cantSegmentos = 1;
    if (static_cast<int>(vertices_.size()) != verticesParaMalla()) vertices_.clear();
    // triangulosParaMalla counts indices, three to a triangle: 24 segments give 588, which is 196
    // triangles.
    if (malla_ && static_cast<int>(malla_->indices.size()) != triangulosParaMalla()) malla_.reset();
}

std::vector<glm::vec3> ArcoRenderer::GenerarVertices() {
    std::vector<glm::vec3> v(static_cast<std::size_t>(verticesParaMalla()));
    ActualizarVertices(v);
    return v;
}

void ArcoRenderer::ActualizarVertices(std::vector<glm::vec3>& v) const {
    const int n = cantSegmentos;
    const std::size_t k = static_cast<std::size_t>(n) + 1;
    v.resize(static_cast<std::size_t>(verticesParaMalla()));
    const float h = alto * 0.5f;
    auto punto = [](float r, float a, float z) { return glm::vec3(r * std::cos(a), r * std::sin(a), z); };
    // Four strips of 2k vertices follow one another: the +z face, the -z face, the inner wall and
    // the outer wall. With 24 segments k is 25, so they start at 0, 50, 100 and 150, and the eight
    // end vertices at 200. The order within each pair is chosen so that one index pattern serves
    // all four strips.
    for (std::size_t j = 0; j < k; ++j) {
        const float a = angIni_ + (angFin_ - angIni_) * static_cast<float>(j) / static_cast<float>(n);
        v[2 * j] = punto(radioMenor, a, h);
        v[2 * j + 1] = punto(radioMayor, a, h);
        v[2 * k + 2 * j] = punto(radioMayor, a, -h);
        v[2 * k + 2 * j + 1] = punto(radioMenor, a, -h);
        v[4 * k + 2 * j] = punto(radioMenor, a, -h);
        v[4 * k + 2 * j + 1] = punto(radioMenor, a, h);
        v[6 * k + 2 * j] = punto(radioMayor, a, h);
        v[6 * k + 2 * j + 1] = punto(radioMayor, a, -h);
    }
    const std::size_t c = 8 * k;
    std::size_t i = c;
    for (float a : {angIni_, angFin_}) {
        v[i++] = punto(radioMenor, a, h);
        v[i++] = punto(radioMayor, a, h);
        v[i++] = punto(radioMenor, a, -h);
        v[i++] = punto(radioMayor, a, -h);
    }
}

std::unique_ptr<Mesh> ArcoRenderer::GenerarMalla() {
    if (vertices_.empty()) vertices_ = GenerarVertices();
    auto m = std::make_unique<Mesh>("Arco");
    const auto n = static_cast<std::uint32_t>(cantSegmentos);
    const std::uint32_t k = n + 1;
    m->indices.resize(static_cast<std::size_t>(triangulosParaMalla()));
    for (std::uint32_t s = 0; s < 4; ++s) {
        for (std::uint32_t j = 0; j < n; ++j) {
            const std::uint32_t b = 2 * k * s + 2 * j;
            const std::size_t at = 6 * (static_cast<std::size_t>(s) * n + j);
            const std::uint32_t six[6] = {b, b + 1, b + 2, b + 3, b + 2, b + 1};
            std::copy(six, six + 6, m->indices.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    const std::uint32_t c = 8 * k;
    // The two ends face opposite ways, so the second one winds its corners in the reverse order.
    const std::uint32_t caps[12] = {c + 2, c + 1, c, c + 1, c + 2, c + 3, c + 4, c + 5, c + 6, c + 7, c + 6, c + 5};
    std::copy(caps, caps + 12, m->indices.begin() + 24 * static_cast<std::ptrdiff_t>(n));
    ActualizarMalla(*m);
    return m;
}

void ArcoRenderer::ActualizarMalla(Mesh& m) const {
    m.vertices = vertices_;
    // Colours already in the mesh are kept, so a changed `color` shows only after
    // ActualizarColores has emptied them.
    if (colorearVertices && m.colors.empty()) m.colors.assign(m.vertices.size(), color);
    if (!colorearVertices && !m.colors.empty()) m.colors.clear();
    if (!m.colors.empty() && m.colors.size() != m.vertices.size()) m.colors.resize(m.vertices.size(), color);
    m.RecalculateBounds();
    m.RecalculateNormals();
}

void ArcoRenderer::ActualizarColores() {
    if (malla_) {
        malla_->colors.clear();
        malla_->MarkChanged();
    }
}

void ArcoRenderer::Dibujar(const glm::mat4& localToWorld, int layer) {
    Start();  // a changed segment count rebuilds at once
    // The vertex code reads these cached radians, so they are set before the mesh is made or
    // refreshed.
    angIni_ = anguloInicial * kGradosARadianes;
    angFin_ = anguloFinal * kGradosARadianes;
    if (vertices_.empty()) malla_.reset();
    if (!malla_) malla_ = GenerarMalla();
    ActualizarVertices(vertices_);
    ActualizarMalla(*malla_);
    // Without a material the mesh is still refreshed, just not submitted.
    if (material) Graphics::DrawMesh(*malla_, localToWorld, *material, nullptr, layer);
}

void ArcoRenderer::Update() {
    if (GameObject* o = gameObject()) Dibujar(o->transform().LocalToWorldMatrix(), o->layer());
}

}  // namespace rieles
