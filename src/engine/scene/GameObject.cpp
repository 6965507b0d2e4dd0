/*
 * Implements objects and components mostly as a thin layer over the current World. Without a
 * world, calls log an error, quietly do nothing, or write the enabled or active flag straight to
 * the object, so callers must expect null or empty results. The searches by name and tag share one
 * depth-first walk over the live scenes, and routines reach the engine's scheduler only after a
 * series of checks.
 */
#include "engine/scene/GameObject.h"

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace rieles {
namespace {

World* RequireWorld(const char* what) {
    World* w = World::Current();
    if (w == nullptr) Log::Error("{} needs a running engine", what);
    return w;
}

// Depth first over the live scenes; stops when `f` returns true.
template <typename F>
bool VisitTree(GameObject* go, F& f) {
    // A destroyed object hides its whole subtree from the walk, but one whose destruction is only
    // pending is still visited.
    if (go->IsDestroyed()) return false;
    if (f(go)) return true;
    for (Transform* child : go->transform().Children())
        if (VisitTree(child->gameObject(), f)) return true;
    return false;
}

// ForEachLiveScene gets no stop signal, so `done` makes the remaining scenes skip their roots. `f`
// must not add or remove objects, as the child lists are being iterated.
template <typename F>
void VisitLive(F&& f) {
    World* w = World::Current();
    if (w == nullptr) return;
    bool done = false;
    w->ForEachLiveScene([&](const Scene& s) {
        for (std::size_t i = 0; !done && i < s.RootObjects().size(); ++i) done = VisitTree(s.RootObjects()[i], f);
    });
}

}  // namespace

// --- Component ---------------------------------------------------------------------------------------

Transform& Component::transform() const { return owner_->transform(); }
const std::string& Component::name() const { return owner_->name(); }

void Component::SetEnabled(bool on) {
    if (World* w = World::Current(); w != nullptr && !destroyed_)
        w->SetComponentEnabled(*this, on);
    else
        enabled_ = on;
}

// The routine is moved on only after the last check; a refused one is dropped together with the
// parameter.
RoutineHandle Component::StartRoutine(Routine routine) {
    Engine* engine = Engine::Current();
    if (engine == nullptr) {
        Log::Error("Routine not started on \"{}\": no engine is running", name());
        return {};
    }
    if (destroyed_ || !owner_->ActiveInHierarchy()) {
        Log::Warning("Routine not started on \"{}\": the object is inactive", name());
        return {};
    }
    if (owner_->scene() == nullptr || !owner_->scene()->IsLoaded()) {
        Log::Warning("Routine not started on \"{}\": its scene is not loaded yet", name());
        return {};
    }
    return engine->routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle h) {
    if (Engine* e = Engine::Current()) e->routines().Stop(h);
}

void Component::StopAllRoutines() {
    if (Engine* e = Engine::Current()) e->routines().StopAll(this);
}

bool Component::IsRoutineRunning(RoutineHandle h) const {
    Engine* e = Engine::Current();
    return e != nullptr && e->routines().IsRunning(h);
}

// --- GameObject --------------------------------------------------------------------------------------

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() {
    // Refs must read null before the component destructors run; the base destructor would mark the
    // object dead only after its members are gone.
    MarkDead();
    // Components go first, while the object they point at still exists.
    components_.clear();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    World* w = RequireWorld("Creating an object");
    if (w == nullptr) return nullptr;
    return w->NewObject(std::move(name), nullptr, parent, true);
}

GameObject* GameObject::Instantiate(const Prefab& prefab, Transform* parent) {
    return Instantiate(prefab, parent, prefab.active);
}

GameObject* GameObject::Instantiate(const Prefab& prefab, Transform* parent, bool active) {
    World* w = RequireWorld("Instantiating an object");
    if (w == nullptr) return nullptr;
    // Made inactive so that the builder can add components and set fields before any Awake;
    // SetActive below then wakes the finished object.
    GameObject* go = w->NewObject(prefab.name, nullptr, parent, false);
    if (prefab.build) {
        try {
            prefab.build(*go);
        } catch (const std::exception& ex) {
            // A builder that throws leaves a partly built object, which is still kept, activated
            // if asked, and returned.
            Log::Error("Building object \"{}\" threw: {}", prefab.name, ex.what());
        }
    }
    if (active) go->SetActive(true);
    return go;
}

// Without a world only the object's own flag changes; activeInHierarchy_ and the children stay as
// they were.
void GameObject::SetActive(bool active) {
    if (World* w = World::Current(); w != nullptr)
        w->SetObjectActive(*this, active);
    else
        activeSelf_ = active;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    World* w = RequireWorld("Adding a component");
    if (w == nullptr) {
        // With no world to do it, the owner link is set here. The vector takes ownership, so the
        // raw pointer AddComponent returns stays valid.
        c->owner_ = this;
        components_.push_back(std::move(c));
        return;
    }
    w->AttachComponent(*this, std::move(c));
}

// Matches the first path segment against active objects at any depth, then resolves the rest below
// the match. For "Ship/Gun", a Ship without an active Gun returns false, so the walk goes on to
// the next Ship.
GameObject* GameObject::Find(std::string_view name) {
    const auto slash = name.find('/');
    const std::string_view first = name.substr(0, slash);
    GameObject* found = nullptr;
    VisitLive([&](GameObject* go) {
        if (!go->ActiveInHierarchy() || go->name() != first) return false;
        if (slash == std::string_view::npos) {
            found = go;
            return true;
        }
        Transform* t = go->transform().Find(name.substr(slash + 1));
        if (t == nullptr || !t->gameObject()->ActiveInHierarchy()) return false;
        found = t->gameObject();
        return true;
    });
    return found;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    GameObject* found = nullptr;
    VisitLive([&](GameObject* go) {
        if (!go->ActiveInHierarchy() || go->tag() != tag) return false;
        found = go;
        return true;
    });
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    VisitLive([&](GameObject* go) {
        if (go->ActiveInHierarchy() && go->tag() == tag) out.push_back(go);
        // False keeps the walk going, so the result lists parents before their children, scene by
        // scene.
        return false;
    });
    return out;
}

// --- free functions ----------------------------------------------------------------------------------

void Destroy(GameObject* obj, float delay) {
    if (World* w = World::Current()) w->QueueDestroy(obj, delay);
}

void Destroy(Component* c, float delay) {
    if (World* w = World::Current()) w->QueueDestroy(c, delay);
}

void DestroyImmediate(GameObject* obj) {
    if (World* w = World::Current()) w->DestroyImmediateObject(obj);
}

void DontDestroyOnLoad(GameObject* obj) {
    if (World* w = World::Current()) w->KeepAcrossLoads(obj);
}

void VisitComponents(bool includeInactive, ComponentVisitor visit, void* context) {
    if (World* w = World::Current()) w->VisitComponents(includeInactive, visit, context);
}

std::vector<Component*> FindAllComponents(bool includeInactive) {
    std::vector<Component*> out;
    // Only a lambda without captures converts to the plain function pointer, so the vector travels
    // through `ctx`.
    VisitComponents(
        includeInactive,
        [](Component* c, void* ctx) {
            static_cast<std::vector<Component*>*>(ctx)->push_back(c);
            return false;
        },
        &out);
    return out;
}

}  // namespace rieles
