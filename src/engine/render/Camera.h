#pragma once
// Perspective cameras with screen rays and world-to-screen, plus rays and planes.
//
// World and camera spaces follow the game's convention: x to the right, y up, z forward (away from the
// viewer). A camera looks along its local +z. Screen points are in pixels with the origin at the bottom left;
// their z is the depth in front of the camera.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/Material.h"

namespace rieles {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct Plane {
    Plane() = default;
    // The plane through `point` with the given normal (normalised here).
    Plane(glm::vec3 inNormal, glm::vec3 point);
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;  // dot(normal, p) + distance = 0 on the plane

    // Distance along the ray to the plane; false when the ray is parallel or the plane lies behind it.
    bool Raycast(const Ray& ray, float& enter) const;
    float GetDistanceToPoint(glm::vec3 p) const { return glm::dot(normal, p) + distance; }
};

class Camera {
public:
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    int pixelWidth = 1280;
    int pixelHeight = 720;
    Color backgroundColor{0.08f, 0.07f, 0.12f, 1.0f};

    // Turns the camera to look at `target` with `up` as the upward hint.
    void LookAt(glm::vec3 target, glm::vec3 up = {0.0f, 1.0f, 0.0f});
    glm::vec3 Forward() const { return rotation * glm::vec3(0.0f, 0.0f, 1.0f); }

    float Aspect() const;
    glm::mat4 LocalToWorld() const;
    glm::mat4 WorldToLocal() const;
    glm::vec3 WorldToCameraLocal(glm::vec3 p) const;
    // Matrices for a GL-style clip space (right-handed eye space looking down -z).
    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix() const;
    glm::mat4 ViewProjection() const { return ProjectionMatrix() * ViewMatrix(); }

    glm::vec3 WorldToScreenPoint(glm::vec3 p) const;
    Ray ScreenPointToRay(glm::vec2 screen) const;

    // The scene's main camera (none by default).
    static Camera* Main();
    static void SetMain(Camera* camera);
};

}  // namespace rieles
