#pragma once
// A fresh engine on the headless backend, and a component that writes down every call it gets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/scene/GameObject.h"

namespace rieles::test {

class CallLog {
public:
    void Add(const std::string& who, const char* what) { lines_.push_back(who + ":" + what); }
    std::vector<std::string> Take() { return std::exchange(lines_, {}); }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

// Records its calls as "<label>:<Call>". Update and LateUpdate are recorded only when asked.
class Recorder : public Component {
public:
    Recorder(CallLog& log, std::string label, bool frames = false) : log_(log), label_(std::move(label)), frames_(frames) {}

protected:
    void Awake() override { log_.Add(label_, "Awake"); }
    void OnEnable() override { log_.Add(label_, "OnEnable"); }
    void Start() override { log_.Add(label_, "Start"); }
    void Update() override {
        if (frames_) log_.Add(label_, "Update");
    }
    void LateUpdate() override {
        if (frames_) log_.Add(label_, "LateUpdate");
    }
    void OnDisable() override { log_.Add(label_, "OnDisable"); }
    void OnDestroy() override { log_.Add(label_, "OnDestroy"); }
    void OnApplicationQuit() override { log_.Add(label_, "OnApplicationQuit"); }

private:
    CallLog& log_;
    std::string label_;
    bool frames_;
};

class EngineTest : public ::testing::Test {
protected:
    CallLog log;  // first, so that it outlives the engine's shutdown calls
    Engine engine;
    HeadlessBackend headless{engine};

    GameObject* Make(const std::string& name, Transform* parent = nullptr, bool frames = false) {
        GameObject* go = GameObject::Create(name, parent);
        go->AddComponent<Recorder>(log, name, frames);
        return go;
    }
};

}  // namespace rieles::test
