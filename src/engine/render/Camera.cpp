/*
 * Turns world positions into screen pixels and screen pixels back into world rays, and intersects
 * rays with planes. Position and rotation give the camera-to-world matrix; its inverse, a z flip
 * and a perspective projection take points to the screen, while the ray path works directly from
 * the field of view. Matrices are rebuilt on every call, so changes to the public fields show at
 * once.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace rieles {
namespace {
// Not owned: whoever sets it must clear or replace it before that camera is destroyed.
Camera* mainCamera = nullptr;
// Camera space looks along +z while glm::perspective expects an eye looking down -z, so a point 5
// ahead must reach it at z = -5. Without the flip, points in front would get a negative clip w.
const glm::mat4 kFlipZ = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f));
}  // namespace

Plane::Plane(glm::vec3 inNormal, glm::vec3 point) {
    const float len = glm::length(inNormal);
    normal = len > 0.0f ? inNormal / len : glm::vec3(0.0f, 1.0f, 0.0f);
    distance = -glm::dot(normal, point);
}

// Solves dot(normal, origin + t * direction) + distance = 0 for t. From height 10 straight down
// onto the ground plane, denom is -1 and num is -10, so enter is 10. For a plane behind the ray,
// enter still receives the negative distance; a ray starting on the plane returns false.
bool Plane::Raycast(const Ray& ray, float& enter) const {
    const float denom = glm::dot(normal, ray.direction);
    const float num = -glm::dot(normal, ray.origin) - distance;
    if (std::abs(denom) < 1e-12f) {
        enter = 0.0f;
        return false;
    }
    enter = num / denom;
    return enter > 0.0f;
}

void Camera::LookAt(glm::vec3 target, glm::vec3 up) {
    const glm::vec3 f = glm::normalize(target - position);
    glm::vec3 r = glm::cross(up, f);  // left-handed: right = up × forward
    // Looking straight along up leaves the cross product near zero, and normalising that would
    // give garbage, so world x stands in as right.
    if (glm::length(r) < 1e-6f) r = glm::vec3(1.0f, 0.0f, 0.0f);
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    rotation = glm::quat_cast(glm::mat3(r, u, f));
}

float Camera::Aspect() const {
    return pixelHeight > 0 ? static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight) : 1.0f;
}

glm::mat4 Camera::LocalToWorld() const {
    return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
}

glm::mat4 Camera::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

glm::vec3 Camera::WorldToCameraLocal(glm::vec3 p) const { return glm::vec3(WorldToLocal() * glm::vec4(p, 1.0f)); }

glm::mat4 Camera::ViewMatrix() const { return kFlipZ * WorldToLocal(); }

glm::mat4 Camera::ProjectionMatrix() const {
    return glm::perspective(glm::radians(fieldOfView), Aspect(), nearClipPlane, farClipPlane);
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 p) const {
    const glm::vec4 clip = ViewProjection() * glm::vec4(p, 1.0f);
    const float depth = WorldToCameraLocal(p).z;
    // In this projection w equals the depth, so a point level with the camera has no screen
    // position. Points behind it still get x and y, mirrored; callers must check that z is
    // positive.
    if (std::abs(clip.w) < 1e-12f) return {0.0f, 0.0f, depth};
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return {(ndc.x + 1.0f) * 0.5f * static_cast<float>(pixelWidth), (ndc.y + 1.0f) * 0.5f * static_cast<float>(pixelHeight),
            depth};
}

Ray Camera::ScreenPointToRay(glm::vec2 screen) const {
    const float w = pixelWidth > 0 ? static_cast<float>(pixelWidth) : 1.0f;
    const float h = pixelHeight > 0 ? static_cast<float>(pixelHeight) : 1.0f;
    const glm::vec2 ndc{screen.x / w * 2.0f - 1.0f, screen.y / h * 2.0f - 1.0f};
    // A point on the far side of the near plane, in camera space (+z forward).
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    // At depth 1 the view reaches tan(fov / 2) up and down, about 0.577 for 60 degrees. The centre
    // pixel of a 1280 by 720 view gives (0, 0, 1), the forward direction.
    const glm::vec3 local{ndc.x * tanHalf * Aspect(), ndc.y * tanHalf, 1.0f};
    Ray ray;
    ray.origin = position;
    ray.direction = glm::normalize(rotation * local);
    return ray;
}

Camera* Camera::Main() { return mainCamera; }
void Camera::SetMain(Camera* camera) { mainCamera = camera; }

}  // namespace rieles
