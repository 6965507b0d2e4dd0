#pragma once
// Scenes: named sets of objects made by a builder function, loaded at once or in the background.
//
// Loading a scene (single mode) destroys the objects of every loaded scene except the kept ones
// (DontDestroyOnLoad), builds the new scene and makes it the active one. A load asked for during a frame
// happens at the end of that frame; one asked for between frames happens at once.
//
// A background load advances over frames: its progress climbs to 0.9 while the builder runs; there it
// stops until activation is allowed; then the scene is activated, progress becomes 1 and it is done.
// Background loads run one at a time, in the order asked.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"

namespace rieles {

class GameObject;

class Scene {
public:
    const std::string& name() const { return name_; }
    // Loaded and activated (its objects are live).
    bool IsLoaded() const { return live_; }
    const std::vector<GameObject*>& RootObjects() const { return roots_; }
    // A new root object of this scene.
    GameObject* CreateObject(std::string name);

private:
    friend class World;
    friend class GameObject;
    friend class Transform;
    friend class SceneManager;
    explicit Scene(std::string name) : name_(std::move(name)) {}

    std::string name_;
    bool live_ = false;
    bool kept_ = false;  // the scene of objects kept across loads
    std::vector<GameObject*> roots_;
    std::vector<GameObject*> keep_;  // to move to the kept scene when activated
};

using SceneBuilder = std::function<void(Scene&)>;

enum class LoadSceneMode { Single, Additive };

class AsyncOperation {
public:
    float Progress() const { return progress_; }
    bool IsDone() const { return done_; }
    bool AllowSceneActivation() const { return allowSceneActivation_; }
    void SetAllowSceneActivation(bool allow) { allowSceneActivation_ = allow; }
    const std::string& SceneName() const { return sceneName_; }
    // Raised once when the scene has been activated.
    Event<> completed;

private:
    friend class World;
    std::string sceneName_;
    LoadSceneMode mode_ = LoadSceneMode::Single;
    float progress_ = 0.0f;
    bool done_ = false;
    bool allowSceneActivation_ = true;
    int step_ = 0;
    Scene* built_ = nullptr;
};

class SceneManager {
public:
    // Registers (or replaces) the builder of a scene. Registrations last for the whole process.
    static void Register(std::string name, SceneBuilder builder);
    static bool IsRegistered(std::string_view name);

    // Loads at once (at the end of the current frame when called during one). Returns false, with an
    // error line, for a scene that is not registered.
    static bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // Starts a background load; nullptr (and an error line) for a scene that is not registered.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    // Frames a background load spends before it reaches 0.9 (at least 1; default 2).
    static void SetBackgroundLoadFrames(int frames);

    static Scene* GetActiveScene();
    static bool SetActiveScene(Scene* scene);
    static Scene* GetSceneByName(std::string_view name);
    // Loaded scenes in load order; the scene of kept objects is not among them.
    static std::vector<Scene*> LoadedScenes();
    static std::size_t SceneCount();

    // Raised after a scene has been loaded and activated (with the scene).
    static Event<Scene*>& SceneLoaded();
    // Raised after a scene's objects have been destroyed, with its name (the scene itself is going away).
    static Event<const std::string&>& SceneUnloaded();
};

}  // namespace rieles
