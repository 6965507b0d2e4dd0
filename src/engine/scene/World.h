/*
 * Holds the state behind the engine's objects and scenes and declares the calls that drive it from
 * frame to frame. Objects are owned by the world, components by their objects, and scenes only
 * list their roots. Each phase is a separate call: RunStarts has to come before an update phase
 * for new components to take part in it, and ProcessDestroys before EndFrame for queued objects to
 * be gone. Loads asked for during a frame wait in lists until RunPendingLoads or
 * AdvanceBackgroundLoads takes them up.
 */
#pragma once
// The engine's set of objects, components and scenes (internal to the engine: game code uses
// GameObject, Component, Scene and SceneManager).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace rieles {

class RoutineScheduler;

class World {
public:
    explicit World(RoutineScheduler& routines);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* Current();  // the world of the current engine, or nullptr

    // --- objects -----------------------------------------------------------------------------------
    GameObject* NewObject(std::string name, Scene* scene, Transform* parent, bool active);
    // Takes ownership and may run Awake and OnEnable before it returns.
    void AttachComponent(GameObject& go, std::unique_ptr<Component> c);
    void SetObjectActive(GameObject& go, bool active);
    void SetComponentEnabled(Component& c, bool on);
    // Moves `t` under `parent` (or to the roots of `scene` when parent is null).
    bool Reparent(Transform& t, Transform* parent, Scene* rootScene);

    // A delay of zero or less queues for the next ProcessDestroys; a positive one counts in game
    // time.
    void QueueDestroy(GameObject* go, float delay);
    void QueueDestroy(Component* c, float delay);
    // Runs the callbacks and unlinks the object before returning, but its memory still lasts until
    // EndFrame has freed it.
    void DestroyImmediateObject(GameObject* go);
    void ProcessDestroys();
    // Frees what was destroyed this frame; no callback may be running.
    void EndFrame();
    void KeepAcrossLoads(GameObject* go);

    // --- frame phases ------------------------------------------------------------------------------
    void RunStarts();
    void RunFixedUpdates();
    void RunUpdates();
    void RunLateUpdates();
    void ApplicationQuit();
    void DestroyEverything();

    // --- scenes ------------------------------------------------------------------------------------
    static std::map<std::string, SceneBuilder, std::less<>>& Builders();
    Scene* ActiveScene() const { return active_; }
    Scene* BuildTarget() const { return buildTarget_; }
    Scene* KeptScene() const { return kept_; }
    bool SetActiveScene(Scene* s);
    const std::vector<std::unique_ptr<Scene>>& Scenes() const { return scenes_; }
    // Live scenes in load order, then the kept scene.
    template <typename F>
    void ForEachLiveScene(F&& f) const {
        // The function must not load or unload scenes, as that would change scenes_ under this
        // loop.
        for (const auto& s : scenes_)
            if (s->live_) f(*s);
        f(*kept_);
    }

    bool LoadNow(std::string_view name, LoadSceneMode mode);
    bool RequestLoad(std::string_view name, LoadSceneMode mode);
    std::shared_ptr<AsyncOperation> RequestLoadAsync(std::string_view name, LoadSceneMode mode);
    void AdvanceBackgroundLoads();
    void RunPendingLoads();
    // Values below 1 become 1, which makes the first advance build the scene straight away.
    void SetBackgroundLoadFrames(int frames) { loadFrames_ = frames < 1 ? 1 : frames; }
    Event<Scene*>& SceneLoadedEvent() { return sceneLoaded_; }
    Event<const std::string&>& SceneUnloadedEvent() { return sceneUnloaded_; }

    std::size_t ObjectCount() const { return objects_.size(); }
    void VisitComponents(bool includeInactive, ComponentVisitor visit, void* context) const;
    bool InFrame() const { return inFrame_; }
    // While set, RequestLoad puts loads off instead of swapping scenes under running callbacks.
    void SetInFrame(bool f) { inFrame_ = f; }

private:
    void Refresh(Component& c);
    void RefreshTree(GameObject& go, bool parentActive, bool force);
    void CallSafely(Component& c, void (Component::*fn)(), const char* what);
    template <typename Call>
    void ForEachRunning(Call call, const char* what);
    void RetireComponent(Component& c, bool callbacks);
    void DestroyComponentNow(Component* c);
    void DestroyNow(GameObject* go);
    void FreeObject(GameObject* go);
    void DetachFromParent(GameObject& go);
    Scene* BuildScene(std::string_view name);
    void ActivateScene(Scene* s);
    void UnloadScene(Scene* s);
    void UnloadOthers(const Scene* keep);
    void CompactComponents();
    static void SetSceneOfTree(Transform& t, Scene* scene);
    static void MarkDoomed(GameObject& go);

    RoutineScheduler& routines_;
    // Order has no meaning here, because FreeObject fills gaps with the last entry; an object's
    // slot_ follows its position.
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;  // creation order; null holes until compacted
    bool componentHoles_ = false;
    std::vector<Component*> startQueue_;
    // The batch RunStarts is working through. It is a member so that RetireComponent can null
    // entries in it.
    std::vector<Component*> startBatch_;

    // A delayed request: one of the two references is filled, and `at` is the game time at which
    // it falls due.
    struct Doomed {
        Ref<GameObject> go;
        Ref<Component> component;
        double at;
    };
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<Doomed> delayed_;
    // Destroyed this frame, then lingering through the next one; freed after that, when no callback can
    // still be using them.
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    std::vector<std::unique_ptr<GameObject>> lingeringObjects_;
    // Not owning: these components still belong to their objects until EndFrame moves them to
    // lingeringComponents_.
    std::vector<Component*> componentGraveyard_;
    std::vector<std::unique_ptr<Component>> lingeringComponents_;
    std::vector<std::unique_ptr<Scene>> sceneGraveyard_;
    std::vector<std::unique_ptr<Scene>> lingeringScenes_;

    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> keptOwner_;
    Scene* kept_ = nullptr;
    // Null between the unloading of the active scene and the choice of the next one.
    Scene* active_ = nullptr;
    // Set only while a builder runs; new objects without a parent or scene go here.
    Scene* buildTarget_ = nullptr;

    struct PendingLoad {
        std::string name;
        LoadSceneMode mode;
    };
    std::vector<PendingLoad> pendingLoads_;
    std::vector<std::shared_ptr<AsyncOperation>> asyncLoads_;
    int loadFrames_ = 2;
    // A depth rather than a flag, so that nested loads leave it above zero until the outermost one
    // ends.
    int loading_ = 0;
    Event<Scene*> sceneLoaded_;
    Event<const std::string&> sceneUnloaded_;
    bool inFrame_ = false;
};

}  // namespace rieles
