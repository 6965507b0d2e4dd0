/*
 * Builds the 18-joint bind-pose skeleton and turns a few shape parameters into skinned triangle
 * lists. The round shapes lay their vertices out row by row and let Grid join neighbouring rows
 * into triangles; the flat-faced ones write their own indices. Whatever the shape, Weigh sets the
 * bone weights of each vertex from a position t between 0 and 1. The joint numbers in those
 * weights are positions in the skeleton list, which is built once on first use and then shared.
 */
#include "character/Geometry.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace rieles::tools {
namespace {

constexpr float kPi = glm::pi<float>();

// Arms hang 55 degrees below the horizontal in the bind pose.
const glm::vec3 kArmDir{0.5736f, -0.8192f, 0.0f};

// A parent is given by its position in this list, so inserting or moving a joint means renumbering
// the parents that refer past it. kArmDir has length 1, which makes 0.27 and 0.25 bone lengths in
// metres: the elbow lands near (0.345, 1.179, 0) and the wrist near (0.488, 0.974, 0).
std::vector<Joint> MakeSkeleton() {
    const glm::vec3 shoulderL{0.19f, 1.40f, 0.0f};
    const glm::vec3 elbowL = shoulderL + kArmDir * 0.27f;
    const glm::vec3 wristL = elbowL + kArmDir * 0.25f;
    auto mirror = [](glm::vec3 p) { return glm::vec3(-p.x, p.y, p.z); };
    return {
        {"root", -1, {0.0f, 0.0f, 0.0f}},
        {"hips", 0, {0.0f, 0.90f, 0.0f}},
        {"spine", 1, {0.0f, 1.06f, 0.0f}},
        {"chest", 2, {0.0f, 1.24f, 0.0f}},
        {"neck", 3, {0.0f, 1.46f, 0.0f}},
        {"head", 4, {0.0f, 1.54f, 0.0f}},
        {"upperarm_L", 3, shoulderL},
        {"forearm_L", 6, elbowL},
        {"hand_L", 7, wristL},
        {"upperarm_R", 3, mirror(shoulderL)},
        {"forearm_R", 9, mirror(elbowL)},
        {"hand_R", 10, mirror(wristL)},
        {"thigh_L", 1, {0.105f, 0.88f, 0.0f}},
        {"shin_L", 12, {0.105f, 0.49f, 0.0f}},
        {"foot_L", 13, {0.105f, 0.10f, 0.0f}},
        {"thigh_R", 1, {-0.105f, 0.88f, 0.0f}},
        {"shin_R", 15, {-0.105f, 0.49f, 0.0f}},
        {"foot_R", 16, {-0.105f, 0.10f, 0.0f}},
    };
}

// Eases from 0 at e0 to 1 at e1, flat at both ends. The two edges must differ, since their
// distance is the divisor.
float Smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A neighbour bone gets at most half the weight, reached right at the end of the shape. Two shapes
// that meet at a joint and name each other's bones therefore both end at 0.5/0.5 there and move
// together. With blend 0.22, t = 0.89 is halfway through the last stretch: toBone gets 0.25 and
// the shape's own bone 0.75. The weights sum to 1; blend must be above 0 when a neighbour is set.
void Weigh(Vertex& v, const Binding& b, float t) {
    float wTo = b.toBone >= 0 ? 0.5f * Smooth(1.0f - b.blend, 1.0f, t) : 0.0f;
    float wFrom = b.fromBone >= 0 ? 0.5f * (1.0f - Smooth(0.0f, b.blend, t)) : 0.0f;
    // Joint numbers are unsigned, so an absent bone (-1) is stored as joint 0, where its zero
    // weight gives it no pull.
    v.joints = {static_cast<std::uint16_t>(b.bone), static_cast<std::uint16_t>(std::max(b.toBone, 0)),
                static_cast<std::uint16_t>(std::max(b.fromBone, 0)), 0};
    v.weights = {1.0f - wTo - wFrom, wTo, wFrom, 0.0f};
}

// An orthonormal frame whose y axis is `axis`.
void Frame(glm::vec3 axis, glm::vec3& x, glm::vec3& z) {
    // The helper direction must not be parallel to the axis, or the cross product would be zero
    // and could not be normalised. An upright axis (+y) gives x = +x and z = +z.
    const glm::vec3 ref = std::abs(axis.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
    x = glm::normalize(glm::cross(axis, ref));
    z = glm::normalize(glm::cross(x, axis));
}

// Expects rows + 1 rows of cols + 1 vertices, starting at `base`. The extra column repeats the
// first position with texture coordinate 1, so the texture does not run backwards across the seam.
// With 20 columns, the vertex one row further on is 21 indices away.
void Grid(MeshPart& m, int cols, int rows, std::size_t base) {
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const auto i0 = static_cast<std::uint32_t>(base + static_cast<std::size_t>(r * (cols + 1) + c));
            const auto i1 = i0 + 1;
            const auto i2 = i0 + static_cast<std::uint32_t>(cols + 1);
            const auto i3 = i2 + 1;
            m.indices.insert(m.indices.end(), {i0, i2, i1, i1, i2, i3});
        }
}

}  // namespace

const std::vector<Joint>& Skeleton() {
    static const std::vector<Joint> joints = MakeSkeleton();
    return joints;
}

// Searches by exact name and throws on an unknown one, so a misspelt joint cannot turn into a
// wrong index.
int JointIndex(const std::string& name) {
    const auto& s = Skeleton();
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i].name == name) return static_cast<int>(i);
    throw std::invalid_argument("no joint named " + name);
}

void MeshPart::Append(const MeshPart& other) {
    // The count has to be taken before the insert: after 100 existing vertices, index 0 of the
    // other part becomes 100. The other part must not be this one, because its lists are read
    // while these grow.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (auto i : other.indices) indices.push_back(base + i);
}

MeshPart Tube(glm::vec3 a, glm::vec3 b, float ra, float rb, const Binding& bind, glm::vec4 color, int caps,
              glm::vec2 squash, int around, int along) {
    MeshPart m;
    // The two ends must differ, or there is no direction to normalise.
    const glm::vec3 axis = glm::normalize(b - a);
    const float len = glm::length(b - a);
    glm::vec3 fx, fz;
    Frame(axis, fx, fz);
    const int capRowsA = (caps & kCapA) ? 5 : 0, capRowsB = (caps & kCapB) ? 5 : 0;
    // Rows: the cap at a (from its pole), the side, the cap at b (to its pole).
    struct Row {
        float t;       // along the axis, 0..1 (caps clamp)
        glm::vec3 c;   // centre
        float r;       // radius
        float nAxis;   // axial share of the normal
    };
    std::vector<Row> rows;
    // Runs from the pole (radius 0) in steps of 18 degrees and stops at 72, because the first side
    // row already is the cap's rim. t stays 0, so the whole cap is weighted like the tube's end.
    for (int i = 0; i < capRowsA; ++i) {
        const float ang = (kPi / 2.0f) * static_cast<float>(i) / static_cast<float>(capRowsA);
        rows.push_back({0.0f, a - axis * (ra * std::cos(ang)), ra * std::sin(ang), -std::cos(ang)});
    }
    for (int i = 0; i <= along; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(along);
        // The radius changes linearly from ra to rb, while the normals of the side stay square to
        // the axis.
        rows.push_back({t, a + axis * (len * t), ra + (rb - ra) * t, 0.0f});
    }
    // Counts down, so the rows go on from the rim to the pole at b and the row order stays
    // continuous for Grid.
    for (int i = capRowsB - 1; i >= 0; --i) {
        const float ang = (kPi / 2.0f) * static_cast<float>(i) / static_cast<float>(capRowsB);
        rows.push_back({1.0f, b + axis * (rb * std::cos(ang)), rb * std::sin(ang), std::cos(ang)});
    }
    const std::size_t base = m.vertices.size();
    for (std::size_t ri = 0; ri < rows.size(); ++ri) {
        const Row& row = rows[ri];
        for (int c = 0; c <= around; ++c) {
            const float ang = 2.0f * kPi * static_cast<float>(c) / static_cast<float>(around);
            const glm::vec3 radial = fx * (std::cos(ang) * squash.x) + fz * (std::sin(ang) * squash.y);
            Vertex v;
            v.position = row.c + radial * row.r;
            // Keeps the radial and axial shares of the normal on a unit circle. The tiny offset
            // below guards the normalisation against a zero vector.
            const float side = std::sqrt(std::max(0.0f, 1.0f - row.nAxis * row.nAxis));
            v.normal = glm::normalize(radial * side + axis * row.nAxis + glm::vec3(1e-6f));
            // v counts rows, not distance: with both caps and 10 side steps there are 21 rows, and
            // the side begins at v = 5/20 = 0.25.
            v.uv = {static_cast<float>(c) / static_cast<float>(around),
                    static_cast<float>(ri) / static_cast<float>(rows.size() - 1)};
            v.color = color;
            Weigh(v, bind, row.t);
            m.vertices.push_back(v);
        }
    }
    Grid(m, around, static_cast<int>(rows.size()) - 1, base);
    return m;
}

MeshPart Ellipsoid(glm::vec3 center, glm::vec3 radii, const Binding& bind, glm::vec4 color, int around, int rings,
                   float vFrom, float vTo) {
    MeshPart m;
    for (int r = 0; r <= rings; ++r) {
        // A narrower vFrom..vTo gives an open band, for example 0.5 to 1 for the upper half. The
        // texture v and the weights use this same value unscaled, so a band keeps its place in the
        // full ellipsoid's texture.
        const float v = vFrom + (vTo - vFrom) * static_cast<float>(r) / static_cast<float>(rings);
        const float phi = kPi * (v - 0.5f);  // -pi/2 at the bottom
        for (int c = 0; c <= around; ++c) {
            const float theta = 2.0f * kPi * static_cast<float>(c) / static_cast<float>(around);
            const glm::vec3 unit{std::cos(phi) * std::sin(theta), std::sin(phi), std::cos(phi) * std::cos(theta)};
            Vertex vx;
            vx.position = center + unit * radii;
            // Dividing by the radii gives the direction square to a stretched surface, which the
            // unit direction would not be. No radius may be zero.
            vx.normal = glm::normalize(unit / radii + glm::vec3(1e-6f));
            vx.uv = {static_cast<float>(c) / static_cast<float>(around), v};
            vx.color = color;
            Weigh(vx, bind, v);
            m.vertices.push_back(vx);
        }
    }
    Grid(m, around, rings, 0);
    return m;
}

MeshPart Ring(glm::vec3 center, glm::vec3 axis, float radius, float thickness, const Binding& bind, glm::vec4 color,
              int around, int tube) {
    MeshPart m;
    glm::vec3 fx, fz;
    const glm::vec3 ax = glm::normalize(axis);
    Frame(ax, fx, fz);
    for (int i = 0; i <= around; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(around);
        const glm::vec3 dir = fx * std::cos(a) + fz * std::sin(a);
        for (int j = 0; j <= tube; ++j) {
            const float b = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(tube);
            const glm::vec3 n = dir * std::cos(b) + ax * std::sin(b);
            Vertex v;
            v.position = center + dir * radius + n * thickness;
            v.normal = n;
            v.uv = {static_cast<float>(i) / static_cast<float>(around), static_cast<float>(j) / static_cast<float>(tube)};
            v.color = color;
            // The middle position keeps the ring wholly on its own bone for any blend up to 0.5.
            Weigh(v, bind, 0.5f);
            m.vertices.push_back(v);
        }
    }
    // The inner loop runs around the tube's section, so `tube` is the column count here and
    // `around` the row count.
    Grid(m, tube, around, 0);
    return m;
}

// The outline must be non-empty and run counter-clockwise seen from +z; an edge towards +x then
// gets a side normal towards -y, out of the shape. The faces are fans around the mean of the
// corners, so each edge must be visible from that point.
MeshPart Extruded(const std::vector<glm::vec2>& outline, glm::vec3 center, float depth, const Binding& bind,
                  glm::vec4 color) {
    MeshPart m;
    const auto n = static_cast<std::uint32_t>(outline.size());
    glm::vec2 mid{0.0f};
    for (auto p : outline) mid += p;
    mid /= static_cast<float>(n);
    glm::vec2 lo = outline[0], hi = outline[0];
    for (auto p : outline) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    auto addV = [&](glm::vec2 p, float z, glm::vec3 normal) {
        Vertex v;
        v.position = center + glm::vec3(p, z);
        v.normal = normal;
        // Stretches the outline's bounding box over the whole texture; the lower limit avoids
        // dividing by zero when the outline has no width or height.
        v.uv = (p - lo) / glm::max(hi - lo, glm::vec2(1e-4f));
        v.color = color;
        Weigh(v, bind, 0.5f);
        m.vertices.push_back(v);
        return static_cast<std::uint32_t>(m.vertices.size() - 1);
    };
    for (float side : {1.0f, -1.0f}) {
        const std::uint32_t c = addV(mid, side * depth * 0.5f, {0, 0, side});
        std::vector<std::uint32_t> ring;
        for (auto p : outline) ring.push_back(addV(p, side * depth * 0.5f, {0, 0, side}));
        for (std::uint32_t i = 0; i < n; ++i) {
            const auto j = (i + 1) % n;
            // The back face is seen from the other side, so its corners are taken in reverse
            // order.
            if (side > 0)
                m.indices.insert(m.indices.end(), {c, ring[i], ring[j]});
            else
                m.indices.insert(m.indices.end(), {c, ring[j], ring[i]});
        }
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto j = (i + 1) % n;
        const glm::vec2 e = outline[j] - outline[i];
        const glm::vec3 normal = glm::normalize(glm::vec3(e.y, -e.x, 0.0f) + glm::vec3(1e-6f));
        // The corners are added again because a side needs its own normals for a hard edge. A
        // diamond has 2 · 5 face vertices and 4 · 4 side vertices, 26 in all.
        const auto a0 = addV(outline[i], depth * 0.5f, normal), a1 = addV(outline[j], depth * 0.5f, normal);
        const auto b0 = addV(outline[i], -depth * 0.5f, normal), b1 = addV(outline[j], -depth * 0.5f, normal);
        m.indices.insert(m.indices.end(), {a0, b0, a1, a1, b0, b1});
    }
    return m;
}

MeshPart Box(glm::vec3 center, glm::vec3 half, const Binding& bind, glm::vec4 color) {
    MeshPart m;
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& n : normals) {
        // u must lie in the face, so the top and bottom use x instead of y. The cross product
        // makes w the third direction, with u, w and n right-handed, which turns the triangles
        // below outwards.
        glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        glm::vec3 w = glm::cross(n, u);
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        for (int k = 0; k < 4; ++k) {
            const float su = (k & 1) ? 1.0f : -1.0f, sw = (k & 2) ? 1.0f : -1.0f;
            Vertex v;
            // n, u and w are axis directions, so the product with `half` scales each axis by its
            // own half size: 0.1 gives a side of 0.2.
            v.position = center + (n + u * su + w * sw) * half;
            v.normal = n;
            v.uv = {(su + 1) * 0.5f, (sw + 1) * 0.5f};
            v.color = color;
            Weigh(v, bind, 0.5f);
            m.vertices.push_back(v);
        }
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
    }
    return m;
}

}  // namespace rieles::tools
