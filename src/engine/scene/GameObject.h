#pragma once
// Scene objects and their components.
//
// A GameObject has a name, a tag, a layer, an active flag, a Transform and components. The engine calls a
// component, in this order:
//   Awake        once, when its object is first active in the scene (even if the component is disabled);
//   OnEnable     each time it is switched on (object active in the hierarchy and component enabled);
//   Start        once, just before its first Update (or FixedUpdate), in a later frame phase than Awake;
//   FixedUpdate  on the fixed step, before Update;
//   Update       every frame;
//   LateUpdate   every frame after every Update;
//   OnDisable    each time it is switched off, and before OnDestroy;
//   OnDestroy    once, when it is destroyed (only if it was ever awoken);
//   OnApplicationQuit  once, when the application quits, before everything is destroyed.
// Deactivating an object switches off its whole subtree and ends the routines of its components;
// disabling one component switches off only that component. Objects created while a scene is being built
// wake up together once the scene is activated, so Awake can find the rest of the scene.
//
// Destroy is deferred to the end of the frame (or to a later frame, with a delay). Until then the object
// still exists and is still updated. Afterwards its memory lingers through one more frame, where
// IsDestroyed() answers true; after that a plain pointer to it dangles. Hold a Ref (obj->ref()) to learn
// at any time that an object is gone.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/routine/Routine.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace rieles {

class GameObject;
class Scene;
class World;

class Component : public RefTarget {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    GameObject* gameObject() const { return owner_; }
    Transform& transform() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Switched on: awoken, enabled, and its object active in the hierarchy of a live scene.
    bool IsActiveAndEnabled() const { return on_; }
    // Destroyed (its memory lingers only until the end of the next frame).
    bool IsDestroyed() const { return destroyed_; }
    // Destroy was asked for; it happens at the end of the frame (or after its delay).
    bool IsDestroyPending() const { return destroyPending_ && !destroyed_; }

    // Starts a routine owned by this component. Refused (empty handle, warning) when the object is not
    // active, its scene is still being built or held, or the component has been destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle h);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineHandle h) const;

    template <typename T>
    T* GetComponent() const;

    Ref<Component> ref() const { return MakeRef(const_cast<Component*>(this)); }

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}

    // Engine hooks for base classes of the engine (SingleInstance). Return false from WillAwake to keep
    // this component asleep for good (no user callback is ever called); it is then destroyed.
    virtual bool WillAwake() { return true; }
    virtual void WasDestroyed() {}

private:
    friend class GameObject;
    friend class World;
    friend class RoutineScheduler;
    GameObject* owner_ = nullptr;
    std::size_t slot_ = 0;  // index in the world's update list
    std::uint32_t routines_ = 0;  // routines running on it
    bool enabled_ = true;
    bool awoken_ = false;
    bool asleep_ = false;  // refused to wake (WillAwake returned false)
    bool on_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyPending_ = false;
    bool destroyed_ = false;
};

// A recipe for making objects: what Instantiate copies. The builder adds the components and children; it
// runs while the new object is asleep, so Awake sees every field the builder set.
struct Prefab {
    std::string name;
    std::function<void(GameObject&)> build;
    bool active = true;  // whether the made object starts active
};

class GameObject : public RefTarget {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    // A new active object, under `parent` or as a root of the scene now being built (during a scene
    // build), else of the active scene.
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    // Made from a recipe, under `parent`.
    static GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
    // The same, starting active or inactive whatever the recipe says.
    static GameObject* Instantiate(const Prefab& prefab, Transform* parent, bool active);

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l) { layer_ = l; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    // Destroyed (its memory lingers only until the end of the next frame).
    bool IsDestroyed() const { return destroyed_; }
    // Destroy was asked for (for it or an ancestor); it happens at the end of the frame.
    bool IsDestroyPending() const { return destroyPending_ && !destroyed_; }

    // Adds a component built from `args`. On an object awake in a live scene it gets Awake (and OnEnable)
    // at once; Start comes before its first Update.
    template <typename T, typename... A>
    T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }

    template <typename T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its subtree depth first.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : transform_.Children())
            if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->Parent())
            if (T* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    Ref<GameObject> ref() const { return MakeRef(const_cast<GameObject*>(this)); }

    // --- finding, across every loaded scene (kept objects included); active objects only ------------
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

private:
    friend class World;
    friend class Scene;
    friend class Transform;
    explicit GameObject(std::string name);
    void Attach(std::unique_ptr<Component> c);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
    bool destroyed_ = false;
    Scene* scene_ = nullptr;
    std::size_t slot_ = 0;  // index in the world's object list
    Transform transform_{this};
    std::vector<std::unique_ptr<Component>> components_;
};

template <typename T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

// Destroys an object (with its subtree) or a component at the end of this frame, or after `delay` seconds
// of game time.
void Destroy(GameObject* obj, float delay = 0.0f);
void Destroy(Component* c, float delay = 0.0f);
// Destroys at once; for teardown code that cannot wait for the frame's end.
void DestroyImmediate(GameObject* obj);
// Keeps the object's whole tree (from its root) alive across scene loads.
void DontDestroyOnLoad(GameObject* obj);

// Visits the components of the loaded scenes in creation order (with includeInactive, also those of
// inactive objects) until `visit` returns true. Allocates nothing.
using ComponentVisitor = bool (*)(Component* c, void* context);
void VisitComponents(bool includeInactive, ComponentVisitor visit, void* context);
// Every component of the loaded scenes (see VisitComponents).
std::vector<Component*> FindAllComponents(bool includeInactive);

// The first component of type T on an active object (with includeInactive, on any object), or nullptr.
template <typename T>
T* FindObjectOfType(bool includeInactive = false) {
    T* found = nullptr;
    VisitComponents(
        includeInactive,
        [](Component* c, void* ctx) {
            auto* t = dynamic_cast<T*>(c);
            if (t != nullptr) *static_cast<T**>(ctx) = t;
            return t != nullptr;
        },
        &found);
    return found;
}
template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    VisitComponents(
        includeInactive,
        [](Component* c, void* ctx) {
            if (auto* t = dynamic_cast<T*>(c)) static_cast<std::vector<T*>*>(ctx)->push_back(t);
            return false;
        },
        &out);
    return out;
}

}  // namespace rieles
