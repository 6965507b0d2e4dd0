#pragma once
// Meshes: vertex positions, normals, texture coordinates, optional vertex colours and one triangle list.
// A mesh made in code changes its data and calls MarkChanged(); a drawing backend re-uploads it when its
// version differs from the one it last saw.

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace rieles {

struct Bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    glm::vec3 Center() const { return (min + max) * 0.5f; }
    glm::vec3 Size() const { return max - min; }
};

class Mesh {
public:
    explicit Mesh(std::string name = {});

    std::string name;
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uv;
    std::vector<glm::vec4> colors;  // empty: no vertex colours (white)
    std::vector<std::uint32_t> indices;

    // Smooth normals: each vertex gets the normalised sum of the (area weighted) normals of its triangles.
    void RecalculateNormals();
    void RecalculateBounds();
    const Bounds& bounds() const { return bounds_; }

    // Call after changing any of the arrays so that backends upload the new data.
    void MarkChanged() { ++version_; }
    std::uint64_t version() const { return version_; }
    // Unique for the life of the program, never reused (backends key their buffers by it).
    std::uint64_t id() const { return id_; }

private:
    Bounds bounds_;
    std::uint64_t version_ = 1;
    std::uint64_t id_;
};

// Meshes made in code that several parts of the game use.
namespace Meshes {
// A unit quad in the x-y plane, centred on the origin, facing -z, texture coordinates 0..1.
Mesh Quad();
// A box of unit size centred on the origin.
Mesh Cube();
}  // namespace Meshes

}  // namespace rieles
