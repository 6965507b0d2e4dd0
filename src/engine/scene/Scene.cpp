/*
 * Gives game code a static front to the current world for loading, finding and activating scenes.
 * The builder registry is reached without a world, so scenes can be registered before the engine
 * runs, and a name must be registered before it is loaded. Lookups by name and the list of loaded
 * scenes skip those not yet live, and return pointers to scenes the world keeps owning.
 */
#include "engine/scene/Scene.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace rieles {

GameObject* Scene::CreateObject(std::string name) {
    World* w = World::Current();
    if (w == nullptr) {
        Log::Error("Creating an object needs a running engine");
        return nullptr;
    }
    // Passing this scene fixes where the object goes; GameObject::Create passes null and leaves
    // the choice to the world.
    return w->NewObject(std::move(name), this, nullptr, true);
}

void SceneManager::Register(std::string name, SceneBuilder builder) {
    World::Builders()[std::move(name)] = std::move(builder);
}

bool SceneManager::IsRegistered(std::string_view name) {
    return World::Builders().find(name) != World::Builders().end();
}

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    World* w = World::Current();
    if (w == nullptr) {
        Log::Error("Loading scene \"{}\" needs a running engine", name);
        return false;
    }
    return w->RequestLoad(name, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    World* w = World::Current();
    if (w == nullptr) {
        Log::Error("Loading scene \"{}\" needs a running engine", name);
        return nullptr;
    }
    return w->RequestLoadAsync(name, mode);
}

void SceneManager::SetBackgroundLoadFrames(int frames) {
    if (World* w = World::Current()) w->SetBackgroundLoadFrames(frames);
}

Scene* SceneManager::GetActiveScene() {
    World* w = World::Current();
    return w != nullptr ? w->ActiveScene() : nullptr;
}

bool SceneManager::SetActiveScene(Scene* scene) {
    World* w = World::Current();
    return w != nullptr && w->SetActiveScene(scene);
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
    World* w = World::Current();
    if (w == nullptr) return nullptr;
    // With two loaded scenes of the same name, the first in the world's list wins.
    for (const auto& s : w->Scenes())
        if (s->IsLoaded() && s->name() == name) return s.get();
    return nullptr;
}

std::vector<Scene*> SceneManager::LoadedScenes() {
    std::vector<Scene*> out;
    if (World* w = World::Current())
        for (const auto& s : w->Scenes())
            if (s->IsLoaded()) out.push_back(s.get());
    return out;
}

std::size_t SceneManager::SceneCount() { return LoadedScenes().size(); }

Event<Scene*>& SceneManager::SceneLoaded() {
    // Lets a reference be returned without a world. A handler added to it stays on this static,
    // not on the world's event, so subscribe once the engine runs.
    static Event<Scene*> none;
    World* w = World::Current();
    return w != nullptr ? w->SceneLoadedEvent() : none;
}

Event<const std::string&>& SceneManager::SceneUnloaded() {
    static Event<const std::string&> none;
    World* w = World::Current();
    return w != nullptr ? w->SceneUnloadedEvent() : none;
}

}  // namespace rieles
