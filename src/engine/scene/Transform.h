#pragma once
// Position, rotation and scale of a scene object, relative to its parent.
//
// Geometry: x across, y up, z away from the viewer; column vectors, so a point goes to world space as
// LocalToWorldMatrix() * p. Rotations are unit quaternions; Euler angles are degrees applied z, then x,
// then y. World values are computed from the parent chain when read.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstddef>
#include <string_view>
#include <vector>

namespace rieles {

class GameObject;

class Transform {
public:
    GameObject* gameObject() const { return owner_; }

    // Local values (relative to the parent).
    const glm::vec3& LocalPosition() const { return localPosition_; }
    void SetLocalPosition(const glm::vec3& p) { localPosition_ = p; }
    const glm::quat& LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const glm::quat& q) { localRotation_ = glm::normalize(q); }
    glm::vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);
    const glm::vec3& LocalScale() const { return localScale_; }
    void SetLocalScale(const glm::vec3& s) { localScale_ = s; }

    // World values.
    glm::vec3 Position() const;
    void SetPosition(const glm::vec3& world);
    glm::quat Rotation() const;
    void SetRotation(const glm::quat& world);
    glm::vec3 EulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    // World scale, ignoring any skew of the parents.
    glm::vec3 LossyScale() const;

    glm::mat4 LocalMatrix() const;
    glm::mat4 LocalToWorldMatrix() const;
    glm::mat4 WorldToLocalMatrix() const;

    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const;  // rotation only
    glm::vec3 InverseTransformDirection(const glm::vec3& world) const;
    glm::vec3 TransformVector(const glm::vec3& local) const;  // rotation and scale
    glm::vec3 Right() const { return TransformDirection({1, 0, 0}); }
    glm::vec3 Up() const { return TransformDirection({0, 1, 0}); }
    glm::vec3 Forward() const { return TransformDirection({0, 0, 1}); }

    void Translate(const glm::vec3& delta, bool inWorldSpace = false);
    void Rotate(const glm::vec3& eulerDegrees, bool inWorldSpace = false);

    // Hierarchy.
    Transform* Parent() const { return parent_; }
    Transform* Root();
    // Moves this object under `parent` (nullptr: a root of the parent's scene, or of its own). With
    // worldPositionStays the world position, rotation and scale are kept. Refused (returns false) when it
    // would make a cycle or `parent` is being destroyed.
    bool SetParent(Transform* parent, bool worldPositionStays = true);
    std::size_t ChildCount() const { return children_.size(); }
    Transform* GetChild(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    const std::vector<Transform*>& Children() const { return children_; }
    std::size_t SiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    void SetAsLastSibling();
    // Direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;

private:
    friend class GameObject;
    friend class Scene;
    friend class World;
    explicit Transform(GameObject* owner) : owner_(owner) {}

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
};

}  // namespace rieles
