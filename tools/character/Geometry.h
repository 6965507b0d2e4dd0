#pragma once
// The character's skeleton and the shapes its meshes are built from. Everything is made in code: capsules,
// ellipsoids, shells and rings placed on the bones of one skeleton, each vertex weighted to the bones it moves
// with. Coordinates follow glTF: metres, +y up, the character faces +z (its left is +x).

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rieles::tools {

struct Joint {
    std::string name;
    int parent;          // -1 for the root
    glm::vec3 position;  // bind pose, world space (bind rotations are identity)
};

// The skeleton every mesh of the character is skinned to.
const std::vector<Joint>& Skeleton();
int JointIndex(const std::string& name);

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
    glm::vec4 color{1.0f};
    std::array<std::uint16_t, 4> joints{0, 0, 0, 0};
    glm::vec4 weights{1.0f, 0.0f, 0.0f, 0.0f};
};

// One mesh part: a named triangle list.
struct MeshPart {
    std::string name;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;

    void Append(const MeshPart& other);
};

// How a shape's vertices follow the skeleton: fully `bone`, blending into `toBone` over the last part of the
// shape's length and from `fromBone` over the first part (either may be -1).
struct Binding {
    int bone = 0;
    int fromBone = -1;
    int toBone = -1;
    float blend = 0.22f;  // share of the length over which the ends blend
};

// Which ends of a tube get a half-sphere cap.
enum Caps : int { kNoCaps = 0, kCapA = 1, kCapB = 2, kBothCaps = 3 };

// A capsule-like tube from a to b with radii ra, rb, its cross-section scaled by `squash` (x, z of the tube's
// own frame), capped with half-spheres at the ends `caps` names. u goes around, v along the tube (0 at a).
MeshPart Tube(glm::vec3 a, glm::vec3 b, float ra, float rb, const Binding& bind, glm::vec4 color,
              int caps = kBothCaps, glm::vec2 squash = {1.0f, 1.0f}, int around = 20, int along = 10);
// An ellipsoid with these radii; v from bottom to top.
MeshPart Ellipsoid(glm::vec3 center, glm::vec3 radii, const Binding& bind, glm::vec4 color, int around = 20,
                   int rings = 12, float vFrom = 0.0f, float vTo = 1.0f);
// A ring (torus) around `axis`.
MeshPart Ring(glm::vec3 center, glm::vec3 axis, float radius, float thickness, const Binding& bind, glm::vec4 color,
              int around = 24, int tube = 8);
// An extruded flat polygon (a star, a diamond), facing +z, `depth` thick.
MeshPart Extruded(const std::vector<glm::vec2>& outline, glm::vec3 center, float depth, const Binding& bind,
                  glm::vec4 color);
// A box.
MeshPart Box(glm::vec3 center, glm::vec3 half, const Binding& bind, glm::vec4 color);

}  // namespace rieles::tools
