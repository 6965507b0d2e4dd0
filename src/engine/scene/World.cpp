/*
 * Keeps the registry of game objects, components and scenes, and turns changes of their state into
 * lifecycle callbacks. A component wakes once its object is active in a live scene; Refresh
 * compares the wanted state with the current one and calls Awake, OnEnable or OnDisable, while
 * RunStarts later calls Start from a queue and the update phases visit started components.
 * Destroying is split in three: requests are queued, ProcessDestroys runs the callbacks and
 * unlinks, and EndFrame frees the memory a frame later. Scenes are built while not live and then
 * activated, which wakes their objects together. Callbacks can re-enter nearly any of this, so
 * loops go by index or over copies and flags are set before calls.
 */
#include "engine/scene/World.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/routine/Routine.h"

namespace rieles {
namespace {

World* g_world = nullptr;

// Removes the first match and keeps the order of the others, which sibling and root lists depend
// on. A value that isn't in the list is ignored.
template <typename T>
void EraseValue(std::vector<T>& v, const T& value) {
    auto it = std::find(v.begin(), v.end(), value);
    if (it != v.end()) v.erase(it);
}

// Must be called from inside a catch handler: the bare throw below raises the exception being
// handled again to find its type, and without one the program would terminate.
void ReportEscaped(const GameObject* go, const char* what) {
    try {
        throw;
    } catch (const std::exception& ex) {
        Log::Error("{} of a component on \"{}\" threw: {}", what, go ? go->name() : std::string("?"), ex.what());
    } catch (...) {
        Log::Error("{} of a component on \"{}\" threw", what, go ? go->name() : std::string("?"));
    }
}

}  // namespace

World::World(RoutineScheduler& routines) : routines_(routines) {
    g_world = this;
    // The kept scene is owned apart from scenes_, so UnloadOthers, which walks scenes_, doesn't
    // reach it.
    keptOwner_.reset(new Scene("DontDestroyOnLoad"));
    kept_ = keptOwner_.get();
    kept_->kept_ = true;
    // Live from the start, so that objects moved here go on running and new ones can wake.
    kept_->live_ = true;
    scenes_.emplace_back(new Scene("Untitled"));
    active_ = scenes_.back().get();
    active_->live_ = true;
    objects_.reserve(256);
    components_.reserve(1024);
    startQueue_.reserve(128);
    startBatch_.reserve(128);
    destroyQueue_.reserve(64);
    componentDestroyQueue_.reserve(16);
    delayed_.reserve(16);
    graveyard_.reserve(64);
    lingeringObjects_.reserve(64);
    componentGraveyard_.reserve(16);
    lingeringComponents_.reserve(16);
    pendingLoads_.reserve(4);
    asyncLoads_.reserve(4);
}

World::~World() {
    // Runs while g_world still points here, so callbacks made during the teardown can still reach
    // this world through Current().
    DestroyEverything();
    if (g_world == this) g_world = nullptr;
}

World* World::Current() { return g_world; }

// A function-local static is created on first use, so scenes can be registered from other static
// initialisers. The transparent comparator lets find() take a string_view without making a string.
std::map<std::string, SceneBuilder, std::less<>>& World::Builders() {
    static std::map<std::string, SceneBuilder, std::less<>> builders;
    return builders;
}

// --- objects -----------------------------------------------------------------------------------------

GameObject* World::NewObject(std::string name, Scene* scene, Transform* parent, bool active) {
    std::unique_ptr<GameObject> owned(new GameObject(std::move(name)));
    GameObject* go = owned.get();
    // The slot is the object's index in objects_; FreeObject uses it to remove the object without
    // a search.
    go->slot_ = objects_.size();
    objects_.push_back(std::move(owned));
    go->activeSelf_ = active;
    // A parent that is already destroyed is ignored, and the new object becomes a root instead.
    if (parent != nullptr && !parent->gameObject()->destroyed_) {
        go->scene_ = parent->gameObject()->scene_;
        go->transform_.parent_ = parent;
        parent->children_.push_back(&go->transform_);
        go->activeInHierarchy_ = active && parent->gameObject()->activeInHierarchy_;
        // A child made under a doomed parent is doomed as well, so RunStarts won't start its
        // components before they go.
        go->destroyPending_ = parent->gameObject()->destroyPending_;
    } else {
        // Without an explicit scene the one being built comes first, then the active one. Both can
        // be null while scenes are being swapped, and then the kept scene takes the object.
        if (scene == nullptr) scene = buildTarget_ != nullptr ? buildTarget_ : active_;
        if (scene == nullptr) scene = kept_;
        go->scene_ = scene;
        scene->roots_.push_back(go);
        go->activeInHierarchy_ = active;
    }
    return go;
}

void World::AttachComponent(GameObject& go, std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = &go;
    raw->slot_ = components_.size();
    // Registered before it wakes, so that a component added from inside its Awake lands behind it
    // in creation order.
    components_.push_back(raw);
    go.components_.push_back(std::move(c));
    // The object died earlier but is still in memory. The component is retired without callbacks,
    // since it was never awake.
    if (go.destroyed_) {
        RetireComponent(*raw, false);
        return;
    }
    Refresh(*raw);
}

void World::CallSafely(Component& c, void (Component::*fn)(), const char* what) {
    try {
        (c.*fn)();
    } catch (...) {
        ReportEscaped(c.owner_, what);
    }
}

// Brings one component in line with its object, its scene and its own enabled flag. Calling it
// again without a change does nothing, so callers can use it after any switch.
void World::Refresh(Component& c) {
    if (c.destroyed_ || c.asleep_) return;
    GameObject& go = *c.owner_;
    auto objectOn = [&go] { return go.scene_ != nullptr && go.scene_->live_ && go.activeInHierarchy_ && !go.destroyed_; };
    if (!c.awoken_) {
        // Awake waits until the object is really on. A component on an inactive object, or in a
        // scene still being built, stays unawoken until a later Refresh.
        if (!objectOn()) return;
        // Set before the call, so that a nested Refresh out of Awake can't run Awake a second
        // time.
        c.awoken_ = true;
        if (!c.WillAwake()) {
            // A component that declines to wake is left out from here on: Refresh returns early
            // for it, VisitComponents skips it and it gets no OnDestroy.
            c.asleep_ = true;
            return;
        }
        CallSafely(c, &Component::Awake, "Awake");
        if (c.destroyed_) return;
    }
    // Worked out after Awake, which may have switched off the component, its object or a parent.
    const bool want = objectOn() && c.enabled_;
    if (want == c.on_) return;
    // Stored before the callback. If OnEnable disables the component, the nested Refresh sees on_
    // as true and calls OnDisable, which keeps the two calls paired.
    c.on_ = want;
    if (want) {
        // Start runs once in a component's life. The startQueued_ flag keeps quick off and on
        // switches from queueing it twice.
        if (!c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            startQueue_.push_back(&c);
        }
        CallSafely(c, &Component::OnEnable, "OnEnable");
    } else {
        CallSafely(c, &Component::OnDisable, "OnDisable");
    }
}

// Recomputes the active state down the tree and stops where nothing changed. With force it goes on
// regardless, for when the scene's live state has changed and the active flags have not.
void World::RefreshTree(GameObject& go, bool parentActive, bool force) {
    const bool now = parentActive && go.activeSelf_;
    if (!force && now == go.activeInHierarchy_) return;
    go.activeInHierarchy_ = now;
    // Callbacks may switch this object again; that nested switch then takes care of the rest.
    for (std::size_t i = 0; i < go.components_.size(); ++i) {
        if (go.activeInHierarchy_ != now || go.destroyed_) return;
        Component* c = go.components_[i].get();
        Refresh(*c);
        // Routines end when the object goes inactive. Disabling just the component goes through
        // Refresh alone, which leaves them running.
        if (!now) routines_.StopAll(c);
    }
    if (go.transform_.children_.empty()) return;
    // A copy: callbacks may move children elsewhere. Each is checked to still be a child when its turn comes.
    const std::vector<Transform*> children = go.transform_.children_;
    for (Transform* child : children) {
        if (go.activeInHierarchy_ != now || go.destroyed_) return;
        if (child->parent_ == &go.transform_ && !child->owner_->destroyed_) RefreshTree(*child->owner_, now, force);
    }
}

void World::SetObjectActive(GameObject& go, bool active) {
    if (go.destroyed_ || go.activeSelf_ == active) return;
    go.activeSelf_ = active;
    const Transform* parent = go.transform_.parent_;
    // Under an inactive parent the effective state stays false, so RefreshTree returns at once and
    // only activeSelf_ has changed.
    RefreshTree(go, parent == nullptr || parent->owner_->activeInHierarchy_, false);
}

void World::SetComponentEnabled(Component& c, bool on) {
    if (c.enabled_ == on) return;
    c.enabled_ = on;
    Refresh(c);
}

void World::SetSceneOfTree(Transform& t, Scene* scene) {
    t.gameObject()->scene_ = scene;
    for (Transform* child : t.children_) SetSceneOfTree(*child, scene);
}

// Takes the object out of the one list that holds it: the parent's children, or the scene's roots
// if it has no parent. Its scene_ is left as it was for the caller to compare.
void World::DetachFromParent(GameObject& go) {
    Transform& t = go.transform_;
    if (t.parent_ != nullptr) {
        EraseValue(t.parent_->children_, &t);
        t.parent_ = nullptr;
    } else if (go.scene_ != nullptr) {
        EraseValue(go.scene_->roots_, &go);
    }
}

bool World::Reparent(Transform& t, Transform* parent, Scene* rootScene) {
    GameObject& go = *t.owner_;
    if (go.destroyed_) return false;
    // Moving a transform under itself or one of its descendants would cut the branch off as a
    // loop, and the recursive walks would not end.
    if (parent != nullptr && (parent == &t || parent->IsChildOf(&t) || parent->owner_->destroyed_)) return false;
    // Nothing to move: the parent is the same and, for a root, the scene is too. Returning here
    // also keeps its place among its siblings.
    if (parent == t.parent_ && (parent != nullptr || rootScene == nullptr || rootScene == go.scene_)) return true;
    // Read before the tree gets its new scene, because the comparison below needs the old live
    // state.
    const bool wasLive = go.scene_ != nullptr && go.scene_->live_;
    DetachFromParent(go);
    Scene* scene = nullptr;
    if (parent != nullptr) {
        t.parent_ = parent;
        parent->children_.push_back(&t);
        scene = parent->owner_->scene_;
    } else {
        scene = rootScene != nullptr ? rootScene : go.scene_;
        if (scene == nullptr) scene = active_;
        scene->roots_.push_back(&go);
    }
    if (scene != go.scene_) SetSceneOfTree(t, scene);
    const bool isLive = scene != nullptr && scene->live_;
    // An object moved from a scene under construction into a live one may have the same active
    // flag on both sides. The forced refresh is what wakes it.
    RefreshTree(go, parent == nullptr || parent->owner_->activeInHierarchy_, wasLive != isLive);
    return true;
}

void World::KeepAcrossLoads(GameObject* go) {
    if (go == nullptr || go->destroyed_) return;
    // Scenes hold roots, so keeping a child means keeping the whole tree it belongs to.
    Transform* root = go->transform_.Root();
    Scene* scene = root->owner_->scene_;
    if (scene == kept_) return;
    if (scene != nullptr && !scene->live_) {
        // Asked for while its scene is still being built: it moves when the scene is activated, so that it
        // wakes together with the rest of the scene.
        if (std::find(scene->keep_.begin(), scene->keep_.end(), root->owner_) == scene->keep_.end())
            scene->keep_.push_back(root->owner_);
        return;
    }
    Reparent(*root, nullptr, kept_);
}

// --- destroying --------------------------------------------------------------------------------------

void World::MarkDoomed(GameObject& go) {
    go.destroyPending_ = true;
    for (Transform* child : go.transform_.children_) MarkDoomed(*child->owner_);
}

void World::QueueDestroy(GameObject* go, float delay) {
    if (go == nullptr || go->destroyed_) return;
    if (delay > 0.0f) {
        // Holds references rather than raw pointers, since the object may be destroyed and freed
        // by other means before its time comes.
        delayed_.push_back(Doomed{go->ref(), {}, Time::GameTime() + static_cast<double>(delay)});
        return;
    }
    // The flag alone doesn't prove that the object is queued, as MarkDoomed also sets it through
    // an ancestor. Only one found in the queue is skipped; being destroyed twice does no harm,
    // because DestroyNow returns for a destroyed object.
    if (go->destroyPending_ && std::find(destroyQueue_.begin(), destroyQueue_.end(), go) != destroyQueue_.end())
        return;
    MarkDoomed(*go);
    destroyQueue_.push_back(go);
}

void World::QueueDestroy(Component* c, float delay) {
    if (c == nullptr || c->destroyed_) return;
    if (delay > 0.0f) {
        delayed_.push_back(Doomed{{}, c->ref(), Time::GameTime() + static_cast<double>(delay)});
        return;
    }
    if (c->destroyPending_) return;
    c->destroyPending_ = true;
    componentDestroyQueue_.push_back(c);
}

// Ends a component's life but not its memory. The order is OnDisable if it was on, then OnDestroy
// if it had woken, then the dead marks, so the callbacks still see a component that isn't flagged
// destroyed.
void World::RetireComponent(Component& c, bool callbacks) {
    if (c.destroyed_) return;
    if (callbacks && c.on_) {
        c.on_ = false;
        CallSafely(c, &Component::OnDisable, "OnDisable");
    }
    c.on_ = false;
    routines_.StopAll(&c);
    if (callbacks && c.awoken_ && !c.asleep_) CallSafely(c, &Component::OnDestroy, "OnDestroy");
    c.WasDestroyed();
    c.destroyed_ = true;
    c.destroyPending_ = true;
    c.MarkDead();
    routines_.StopAll(&c);  // OnDestroy may have started one
    if (c.slot_ < components_.size() && components_[c.slot_] == &c) {
        // Leaves a hole instead of erasing: ForEachRunning may be walking this list by index, and
        // a shift would make it skip a component.
        components_[c.slot_] = nullptr;
        componentHoles_ = true;
    }
    if (c.startQueued_) {
        // RunStarts may be in the middle of startBatch_, so entries are nulled in place in both
        // lists and skipped when reached.
        std::replace(startQueue_.begin(), startQueue_.end(), &c, static_cast<Component*>(nullptr));
        std::replace(startBatch_.begin(), startBatch_.end(), &c, static_cast<Component*>(nullptr));
        c.startQueued_ = false;
    }
}

void World::DestroyComponentNow(Component* c) {
    if (c == nullptr || c->destroyed_) return;
    RetireComponent(*c, true);
    // Its object still owns it in components_; EndFrame takes it out once no loop over that list
    // can be running.
    componentGraveyard_.push_back(c);
}

void World::DestroyNow(GameObject* go) {
    if (go == nullptr || go->destroyed_) return;
    MarkDoomed(*go);
    // Switch the subtree off first, so nothing in it is switched on while its parts go away.
    for (std::size_t i = 0; i < go->components_.size(); ++i) {
        Component& c = *go->components_[i];
        if (c.on_ && !c.destroyed_) {
            c.on_ = false;
            CallSafely(c, &Component::OnDisable, "OnDisable");
        }
    }
    // From here on the object accepts no live parts: AttachComponent retires what it is given,
    // NewObject ignores it as a parent and Reparent refuses it.
    go->destroyed_ = true;
    go->activeInHierarchy_ = false;
    while (!go->transform_.children_.empty()) {
        GameObject* child = go->transform_.children_.back()->owner_;
        if (child->destroyed_) {  // already gone but still listed: unlink it
            go->transform_.children_.pop_back();
            continue;
        }
        // The call unlinks the child through DetachFromParent, which is how this loop shrinks.
        // Children therefore finish their OnDestroy before their parent's components get theirs.
        DestroyNow(child);
    }
    for (std::size_t i = 0; i < go->components_.size(); ++i) RetireComponent(*go->components_[i], true);
    // Comes after the callbacks, so OnDestroy can still look at the object's parent.
    DetachFromParent(*go);
    go->MarkDead();
    FreeObject(go);
}

void World::FreeObject(GameObject* go) {
    const std::size_t slot = go->slot_;
    if (slot >= objects_.size() || objects_[slot].get() != go) return;
    graveyard_.push_back(std::move(objects_[slot]));
    // Fills the gap with the last object, so removal takes constant time but doesn't keep order.
    // With five objects and slot 2 freed, the object at 4 moves to 2, its slot_ becomes 2 and the
    // list shrinks to four.
    if (slot + 1 != objects_.size()) {
        objects_[slot] = std::move(objects_.back());
        objects_[slot]->slot_ = slot;
    }
    objects_.pop_back();
}

void World::DestroyImmediateObject(GameObject* go) { DestroyNow(go); }

void World::ProcessDestroys() {
    if (!delayed_.empty()) {
        const double now = Time::GameTime();
        std::size_t w = 0;
        for (std::size_t r = 0; r < delayed_.size(); ++r) {
            Doomed& d = delayed_[r];
            // Entries that aren't due are packed to the front in order. At time 2, due times 1, 3
            // and 2 leave the 3 at index 0 with w at 1. The small tolerance keeps a rounding error
            // from putting off a due entry for another frame.
            if (d.at > now + 1e-9) {
                if (w != r) delayed_[w] = std::move(d);
                ++w;
                continue;
            }
            if (GameObject* go = d.go.Get()) QueueDestroy(go, 0.0f);
            if (Component* c = d.component.Get()) QueueDestroy(c, 0.0f);
        }
        delayed_.erase(delayed_.begin() + static_cast<std::ptrdiff_t>(w), delayed_.end());
    }
    // Callbacks may queue more while a list is being walked. Indexing picks up additions to the
    // same list, and the outer loop catches those made to the other one.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        for (std::size_t i = 0; i < componentDestroyQueue_.size(); ++i) DestroyComponentNow(componentDestroyQueue_[i]);
        componentDestroyQueue_.clear();
        for (std::size_t i = 0; i < destroyQueue_.size(); ++i) DestroyNow(destroyQueue_[i]);
        destroyQueue_.clear();
    }
}

void World::EndFrame() {
    // What died a frame ago is freed now. What died in this frame lingers for one more frame, so that a
    // pointer held across the end of the frame can still be asked IsDestroyed().
    lingeringObjects_.clear();
    // The order matters: the old lingering objects are freed first, then the freshly dead take
    // their place. The swap hands the emptied vector back with its capacity.
    lingeringObjects_.swap(graveyard_);
    lingeringComponents_.clear();
    lingeringScenes_.clear();
    lingeringScenes_.swap(sceneGraveyard_);
    // Components destroyed alone leave their object's list now that no callback is running.
    for (Component* c : componentGraveyard_) {
        GameObject* owner = c->owner_;
        // Reading the owner is still valid here: an object destroyed this frame has just moved to
        // the lingering list and is not freed yet.
        if (owner->destroyed_) continue;  // goes with its object
        auto& list = owner->components_;
        auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
        if (it == list.end()) continue;
        lingeringComponents_.push_back(std::move(*it));
        list.erase(it);
    }
    componentGraveyard_.clear();
    CompactComponents();
}

// Closes the holes while keeping creation order, which is also update order. From A, null, B it
// makes A, B, and B's slot_ goes from 2 to 1.
void World::CompactComponents() {
    if (!componentHoles_) return;
    std::size_t w = 0;
    for (std::size_t r = 0; r < components_.size(); ++r) {
        Component* c = components_[r];
        if (c == nullptr) continue;
        c->slot_ = w;
        components_[w++] = c;
    }
    components_.resize(w);
    componentHoles_ = false;
}

// --- frame phases ------------------------------------------------------------------------------------

void World::RunStarts() {
    while (!startQueue_.empty()) {
        // Swapping leaves an empty startQueue_ for components switched on by a Start call. The
        // outer loop takes them as the next batch, so they still start within this call.
        startBatch_.swap(startQueue_);
        for (std::size_t i = 0; i < startBatch_.size(); ++i) {
            Component* c = startBatch_[i];
            if (c == nullptr) continue;
            // Cleared before the checks below, so a component passed over here can be queued again
            // later.
            c->startQueued_ = false;
            // One that was switched off again before its first run is queued anew when switched on.
            if (c->started_ || c->destroyed_ || !c->on_) continue;
            if (c->destroyPending_ || c->owner_->destroyPending_) continue;
            c->started_ = true;
            CallSafely(*c, &Component::Start, "Start");
        }
        startBatch_.clear();
    }
}

// Calls `call` on every started, switched-on component in creation order. Components added meanwhile are
// appended (and not started yet); destroyed ones leave null holes. One try block covers the whole run, so
// the happy path costs no more than the loop; after an exception the run goes on with the next component.
template <typename Call>
void World::ForEachRunning(Call call, const char* what) {
    // Kept outside the try block so that the position survives an exception. If component 3
    // throws, the handler still sees 3 and the loop goes on at 4.
    std::size_t i = 0;
    while (i < components_.size()) {
        try {
            for (; i < components_.size(); ++i) {
                Component* c = components_[i];
                if (c != nullptr && c->on_ && c->started_) call(*c);
            }
        } catch (...) {
            // The entry may be null by now if the component was destroyed before the exception
            // escaped; the report then has no name to show.
            ReportEscaped(components_[i] != nullptr ? components_[i]->owner_ : nullptr, what);
            ++i;
        }
    }
}

void World::RunFixedUpdates() {
    ForEachRunning([](Component& c) { c.FixedUpdate(); }, "FixedUpdate");
}

void World::RunUpdates() {
    ForEachRunning([](Component& c) { c.Update(); }, "Update");
}

void World::RunLateUpdates() {
    ForEachRunning([](Component& c) { c.LateUpdate(); }, "LateUpdate");
}

void World::ApplicationQuit() {
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        // Being switched on is enough here; unlike the update phases, this doesn't ask whether
        // Start has run.
        if (c != nullptr && c->on_) CallSafely(*c, &Component::OnApplicationQuit, "OnApplicationQuit");
    }
}

void World::DestroyEverything() {
    routines_.StopEverything();
    auto destroyRoots = [this](Scene& s) {
        while (!s.roots_.empty()) {
            GameObject* go = s.roots_.back();
            if (go->destroyed_) {
                s.roots_.pop_back();
                continue;
            }
            DestroyNow(go);
        }
    };
    // Whatever the callbacks create meanwhile is destroyed too.
    for (int pass = 0; pass < 8 && !objects_.empty(); ++pass) {
        for (std::size_t i = 0; i < scenes_.size(); ++i) destroyRoots(*scenes_[i]);
        destroyRoots(*kept_);
    }
    routines_.StopEverything();
    destroyQueue_.clear();
    componentDestroyQueue_.clear();
    delayed_.clear();
    startQueue_.clear();
    startBatch_.clear();
    // The first call moves the dead to the lingering lists and the second one frees them.
    EndFrame();
    EndFrame();
    objects_.clear();
    // Callers share these operations and may hold them longer than the scene this raw pointer
    // refers to.
    for (auto& op : asyncLoads_) op->built_ = nullptr;
    asyncLoads_.clear();
    pendingLoads_.clear();
}

// --- scenes ------------------------------------------------------------------------------------------

bool World::SetActiveScene(Scene* s) {
    if (s == nullptr || !s->live_ || s->kept_) return false;
    active_ = s;
    return true;
}

// Runs the registered builder into a new scene that isn't live, so Refresh wakes nothing yet. An
// exception is logged and the scene is returned with whatever was made so far.
Scene* World::BuildScene(std::string_view name) {
    auto it = Builders().find(name);
    if (it == Builders().end()) {
        Log::Error("Scene \"{}\" is not registered", name);
        return nullptr;
    }
    scenes_.emplace_back(new Scene(std::string(name)));
    Scene* s = scenes_.back().get();
    // Restored afterwards, so a build nested inside another hands the default scene back to the
    // outer one.
    Scene* previous = buildTarget_;
    buildTarget_ = s;
    const SceneBuilder builder = it->second;  // a copy: the builder may register scenes
    try {
        builder(*s);
    } catch (const std::exception& ex) {
        Log::Error("Building scene \"{}\" threw: {}", name, ex.what());
    } catch (...) {
        Log::Error("Building scene \"{}\" threw", name);
    }
    buildTarget_ = previous;
    return s;
}

void World::UnloadScene(Scene* s) {
    while (!s->roots_.empty()) {
        GameObject* go = s->roots_.back();
        if (go->destroyed_) {
            s->roots_.pop_back();
            continue;
        }
        DestroyNow(go);
    }
    const bool wasLive = s->live_;
    s->live_ = false;
    // Left null on purpose for the moment; the load in progress sets a new active scene.
    if (active_ == s) active_ = nullptr;
    if (wasLive) sceneUnloaded_.Invoke(s->name_);
    for (auto it = scenes_.begin(); it != scenes_.end(); ++it) {
        if (it->get() == s) {
            // The scene is parked rather than freed, so pointers to it stay valid until EndFrame
            // has run twice.
            sceneGraveyard_.push_back(std::move(*it));
            scenes_.erase(it);
            break;
        }
    }
}

void World::UnloadOthers(const Scene* keep) {
    // Unloading erases from scenes_ and runs callbacks, either of which can invalidate the
    // iterator, so the scan starts over after each one. Scenes that aren't live, such as a
    // finished background build, are left alone.
    for (bool again = true; again;) {
        again = false;
        for (const auto& s : scenes_) {
            if (s.get() != keep && s->live_) {
                UnloadScene(s.get());
                again = true;
                break;
            }
        }
    }
}

void World::ActivateScene(Scene* s) {
    s->live_ = true;
    if (active_ == nullptr) active_ = s;
    // A copy taken first: objects kept by the builder move now but wake in their place with the rest, and
    // waking objects may move to the kept scene or make new roots (which wake by themselves).
    const std::vector<GameObject*> roots = s->roots_;
    // With the scene already live, moving to the kept scene changes neither the live state nor the
    // active flag, so Reparent wakes nothing and these objects wait for the loop below.
    for (GameObject* go : std::exchange(s->keep_, {}))
        if (!go->destroyed_ && go->scene_ == s && go->transform_.parent_ == nullptr) Reparent(go->transform_, nullptr, kept_);
    for (GameObject* go : roots)
        if (!go->destroyed_) {
            const Transform* parent = go->transform_.parent_;
            // Forced, because the active flags were set during the build and already hold their
            // final values. Without it RefreshTree would return early and nothing would wake.
            RefreshTree(*go, parent == nullptr || parent->owner_->activeInHierarchy_, true);
        }
    sceneLoaded_.Invoke(s);
}

bool World::LoadNow(std::string_view name, LoadSceneMode mode) {
    if (Builders().find(name) == Builders().end()) {
        Log::Error("Scene \"{}\" is not registered", name);
        return false;
    }
    // While this count is above zero, a load requested by a callback is put in pendingLoads_
    // instead of running inside this one.
    ++loading_;
    if (mode == LoadSceneMode::Single) UnloadOthers(nullptr);
    Scene* s = BuildScene(name);
    // Set before activation, so Awake and OnEnable already see the new scene as the active one. An
    // additive load changes it only if there was none.
    if (mode == LoadSceneMode::Single) active_ = s;
    ActivateScene(s);
    --loading_;
    return true;
}

bool World::RequestLoad(std::string_view name, LoadSceneMode mode) {
    if (Builders().find(name) == Builders().end()) {
        Log::Error("Scene \"{}\" is not registered", name);
        return false;
    }
    // Outside a frame and outside another load nothing can be disturbed by the swap, so it happens
    // at once. Otherwise it waits for RunPendingLoads.
    if (!inFrame_ && loading_ == 0) return LoadNow(name, mode);
    pendingLoads_.push_back(PendingLoad{std::string(name), mode});
    return true;
}

void World::RunPendingLoads() {
    for (std::size_t i = 0; i < pendingLoads_.size(); ++i) {
        // A copy, since callbacks of the load may append to pendingLoads_ and move its storage.
        // Requests added that way are run by this same loop.
        const PendingLoad load = pendingLoads_[i];
        LoadNow(load.name, load.mode);
    }
    pendingLoads_.clear();
}

std::shared_ptr<AsyncOperation> World::RequestLoadAsync(std::string_view name, LoadSceneMode mode) {
    if (Builders().find(name) == Builders().end()) {
        Log::Error("Scene \"{}\" is not registered", name);
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    op->sceneName_ = std::string(name);
    op->mode_ = mode;
    asyncLoads_.push_back(op);
    return op;
}

void World::AdvanceBackgroundLoads() {
    if (asyncLoads_.empty()) return;
    // Only the oldest operation advances, so one that is held back from activation also holds up
    // those behind it.
    std::shared_ptr<AsyncOperation> op = asyncLoads_.front();
    if (op->built_ == nullptr) {
        ++op->step_;
        // With loadFrames_ at 2 and step_ starting from 0, the first call sets progress to 0.45,
        // the second builds the scene and sets 0.9, and the third can activate it.
        if (op->step_ < loadFrames_) {
            op->progress_ = 0.9f * static_cast<float>(op->step_) / static_cast<float>(loadFrames_);
            return;
        }
        ++loading_;
        op->built_ = BuildScene(op->sceneName_);
        --loading_;
        op->progress_ = 0.9f;
        return;  // activation comes in a later frame at the earliest
    }
    if (!op->allowSceneActivation_) return;
    // Taken off the list before any callback runs; the local shared pointer keeps the operation
    // alive to the end.
    asyncLoads_.erase(asyncLoads_.begin());
    ++loading_;
    if (op->mode_ == LoadSceneMode::Single) {
        UnloadOthers(op->built_);
        active_ = op->built_;
    }
    ActivateScene(op->built_);
    --loading_;
    op->progress_ = 1.0f;
    // Marked done before listeners are told, so they find the operation complete.
    op->done_ = true;
    op->completed.Invoke();
}

void World::VisitComponents(bool includeInactive, ComponentVisitor visit, void* context) const {
    // By index: a visitor may add components (they are appended).
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c == nullptr || c->destroyed_ || c->asleep_) continue;
        const GameObject* go = c->owner_;
        // Objects of a scene still being built stay hidden from searches, even with
        // includeInactive.
        if (go->scene_ == nullptr || !go->scene_->live_) continue;
        if (!includeInactive && !go->activeInHierarchy_) continue;
        // A true result from the visitor ends the walk, which suits a search for the first match.
        if (visit(c, context)) return;
    }
}

}  // namespace rieles
