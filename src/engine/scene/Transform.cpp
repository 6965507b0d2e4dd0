/*
 * Keeps position, rotation and scale relative to the parent and works out world values on demand
 * by recursing up the parent chain, with nothing cached. World setters go the other way, turning a
 * world value into a local one through the parent's inverse. Changing the parent goes through
 * World, while sibling order is edited directly in the parent's child list or the scene's root
 * list.
 */
#define GLM_ENABLE_EXPERIMENTAL
#include "engine/scene/Transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace rieles {
namespace {

// Euler angles in degrees, applied z, then x, then y: R = Ry * Rx * Rz.
glm::quat FromEuler(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return glm::normalize(glm::quat_cast(glm::eulerAngleYXZ(r.y, r.x, r.z)));
}

// The extraction yields y, x, z, which are put back in x, y, z order. Negative angles move up a
// full turn, so -90 reads back as 270.
glm::vec3 ToEuler(const glm::quat& q) {
    float y = 0, x = 0, z = 0;
    glm::extractEulerAngleYXZ(glm::mat4_cast(q), y, x, z);
    glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
    for (int i = 0; i < 3; ++i)
        if (deg[i] < 0.0f) deg[i] += 360.0f;
    return deg;
}

float SafeDiv(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

}  // namespace

glm::vec3 Transform::LocalEulerAngles() const { return ToEuler(localRotation_); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { localRotation_ = FromEuler(degrees); }

// Scale acts first, then rotation, then translation. With scale 2, a 90 degree turn about y and
// position (5, 0, 0), the point (1, 0, 0) goes to (2, 0, 0), then (0, 0, -2), and ends at (5, 0,
// -2).
glm::mat4 Transform::LocalMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

glm::mat4 Transform::LocalToWorldMatrix() const {
    return parent_ != nullptr ? parent_->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
}

// Needs a non-zero scale on every axis up the chain, or the matrix has no inverse; SetPosition
// under a parent relies on this too.
glm::mat4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

glm::vec3 Transform::Position() const {
    return parent_ != nullptr ? glm::vec3(parent_->LocalToWorldMatrix() * glm::vec4(localPosition_, 1.0f))
                              : localPosition_;
}

void Transform::SetPosition(const glm::vec3& world) {
    localPosition_ = parent_ != nullptr ? parent_->InverseTransformPoint(world) : world;
}

glm::quat Transform::Rotation() const {
    return parent_ != nullptr ? parent_->Rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(const glm::quat& world) {
    localRotation_ = glm::normalize(parent_ != nullptr ? glm::inverse(parent_->Rotation()) * world : world);
}

glm::vec3 Transform::EulerAngles() const { return ToEuler(Rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(FromEuler(degrees)); }

// A per-axis product that ignores rotation, so it is only approximate when a rotated child sits
// under an unevenly scaled parent.
glm::vec3 Transform::LossyScale() const {
    return parent_ != nullptr ? parent_->LossyScale() * localScale_ : localScale_;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(WorldToLocalMatrix() * glm::vec4(world, 1.0f));
}

glm::vec3 Transform::TransformDirection(const glm::vec3& local) const { return Rotation() * local; }

glm::vec3 Transform::InverseTransformDirection(const glm::vec3& world) const {
    return glm::inverse(Rotation()) * world;
}

glm::vec3 Transform::TransformVector(const glm::vec3& local) const {
    // A w of 0 drops the translation but keeps the scale, unlike TransformDirection, which only
    // rotates.
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(local, 0.0f));
}

void Transform::Translate(const glm::vec3& delta, bool inWorldSpace) {
    // A local delta is turned but not scaled: a step of 1 moves 1 world unit even under a parent
    // scaled by 2, where the local position changes by 0.5.
    SetPosition(Position() + (inWorldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(const glm::vec3& eulerDegrees, bool inWorldSpace) {
    const glm::quat q = FromEuler(eulerDegrees);
    if (inWorldSpace)
        SetRotation(q * Rotation());
    else
        localRotation_ = glm::normalize(localRotation_ * q);
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent_ != nullptr) t = t->parent_;
    return t;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t != nullptr; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
    World* w = World::Current();
    if (w == nullptr) return false;
    // World values are read before Reparent changes the chain they derive from.
    const glm::vec3 position = Position();
    const glm::quat rotation = Rotation();
    const glm::vec3 scale = LossyScale();
    if (!w->Reparent(*this, parent, nullptr)) return false;
    if (worldPositionStays) {
        SetPosition(position);
        SetRotation(rotation);
        if (parent_ != nullptr) {
            const glm::vec3 ps = parent_->LossyScale();
            // A world scale of 4 under a parent of 2 becomes 2 locally; a zero parent axis gives 0
            // instead of a division by zero.
            localScale_ = {SafeDiv(scale.x, ps.x), SafeDiv(scale.y, ps.y), SafeDiv(scale.z, ps.z)};
        } else {
            localScale_ = scale;
        }
    }
    return true;
}

std::size_t Transform::SiblingIndex() const {
    if (parent_ != nullptr) {
        const auto& c = parent_->children_;
        return static_cast<std::size_t>(std::find(c.begin(), c.end(), this) - c.begin());
    }
    const Scene* s = owner_->scene();
    if (s == nullptr) return 0;
    const auto& r = s->RootObjects();
    return static_cast<std::size_t>(std::find(r.begin(), r.end(), owner_) - r.begin());
}

namespace {
template <typename T>
void MoveTo(std::vector<T>& v, const T& item, std::size_t index) {
    auto it = std::find(v.begin(), v.end(), item);
    if (it == v.end()) return;
    v.erase(it);
    // The index is clamped after the erase: moving A to 2 in A B C leaves B C, then inserts at the
    // end. `item` must not refer into `v`, since the erase shifts its elements.
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(std::min(index, v.size())), item);
}
}  // namespace

void Transform::SetSiblingIndex(std::size_t index) {
    if (parent_ != nullptr)
        MoveTo(parent_->children_, this, index);
    else if (owner_->scene_ != nullptr)
        MoveTo(owner_->scene_->roots_, owner_, index);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(~std::size_t{0}); }

// Takes the first live child with the name at each level and does not go back to try a later
// namesake. Inactive children match too, and an empty path gives nullptr.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const Transform* c : t->children_)
            if (!c->owner_->IsDestroyed() && c->owner_->name() == part) {
                next = c;
                break;
            }
        if (next == nullptr) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return t == this ? nullptr : const_cast<Transform*>(t);
}

}  // namespace rieles
