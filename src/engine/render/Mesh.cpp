/*
 * Computes normals and bounds from a mesh's vertex and index arrays, and builds a unit quad and a
 * unit cube centred on the origin. Both shapes fill in their normals directly and compute their
 * bounds last, once the vertices are in place. Bounds do not follow later vertex edits by
 * themselves; RecalculateBounds must be called again.
 */
#include "engine/render/Mesh.h"

#include <atomic>

namespace rieles {
namespace {
std::atomic<std::uint64_t> nextMeshId{1};
}

Mesh::Mesh(std::string meshName) : name(std::move(meshName)), id_(nextMeshId++) {}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), glm::vec3(0.0f));
    // Indices are read in threes; one or two left over at the end are ignored, as is a triangle
    // naming a vertex that does not exist.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const auto a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // Left unnormalised on purpose: its length is twice the triangle's area, so larger
        // triangles weigh more in a shared vertex's normal.
        const glm::vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) {
        const float len = glm::length(n);
        // Vertices without a usable triangle sum to zero, which cannot be normalised, so they
        // point up.
        n = len > 0.0f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    MarkChanged();
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds_ = {};
        return;
    }
    // Starts from a real vertex; starting from zero would pull the origin into the box of a mesh
    // lying between 5 and 7.
    bounds_.min = bounds_.max = vertices.front();
    for (const auto& v : vertices) {
        bounds_.min = glm::min(bounds_.min, v);
        bounds_.max = glm::max(bounds_.max, v);
    }
}

namespace Meshes {

Mesh Quad() {
    Mesh m("Quad");
    m.vertices = {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}};
    m.uv = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    m.normals.assign(4, glm::vec3(0.0f, 0.0f, -1.0f));
    // This order makes (v2 - v0) × (v1 - v0) point to -z, matching the normals above, so
    // RecalculateNormals would give the same result.
    m.indices = {0, 2, 1, 0, 3, 2};
    m.RecalculateBounds();
    return m;
}

Mesh Cube() {
    Mesh m("Cube");
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            const glm::vec3 n = axes[axis] * sign;
            const glm::vec3 u = axes[(axis + 1) % 3] * 0.5f;
            // The sign keeps u × v pointing outward on both sides: y × z is +x for the right face,
            // and y × -z is -x for the left. One index pattern therefore winds all six faces
            // alike.
            const glm::vec3 v = axes[(axis + 2) % 3] * 0.5f * sign;
            // Taken before the insert, so the indices refer to this face's own four corners. Faces
            // share none, which keeps edges hard: 24 vertices and 36 indices in all.
            const auto base = static_cast<std::uint32_t>(m.vertices.size());
            const glm::vec3 c = n * 0.5f;
            m.vertices.insert(m.vertices.end(), {c - u - v, c + u - v, c + u + v, c - u + v});
            m.uv.insert(m.uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
            m.normals.insert(m.normals.end(), 4, n);
            m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
    m.RecalculateBounds();
    return m;
}

}  // namespace Meshes
}  // namespace rieles
