// `rieles demo`: boots the engine on the headless backend, runs a short scene chain and reports what
// happened: a loading scene loads the next one in the background with its activation held back, a kept
// object survives the change, routines wait on game and real time, a tap is read with its time stamp and
// an object pool hands out copies.
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SingleInstance.h"
#include "services/Pool.h"

namespace rieles::app {
namespace {

// The kept object: collects the report lines and outlives every scene.
class DemoBitacora : public SingleInstance<DemoBitacora> {
public:
    std::vector<std::string> lines;
    bool finished = false;
    void Note(std::string line) {
        lines.push_back(fmt::format("[frame {:3}, {:6.3f} s] {}", Time::FrameCount(), Time::UnscaledTime(), line));
    }

protected:
    void Awake() override { Note("kept object awake"); }
};

class DemoCarga : public Component {
protected:
    void Start() override { StartRoutine(Cargar()); }

private:
    Routine Cargar() {
        DemoBitacora* log = DemoBitacora::Instance();
        log->Note("loading scene started");
        co_await NextFrame{};
        auto op = SceneManager::LoadSceneAsync("DemoJuego");
        op->SetAllowSceneActivation(false);
        co_await WaitUntil{[o = op.get()] { return o->Progress() >= 0.9f; }};
        log->Note(fmt::format("background load held at {:.0f} %", op->Progress() * 100.0f));
        co_await WaitForSecondsRealtime{0.5f};
        log->Note("activation allowed after 0.5 real seconds");
        op->SetAllowSceneActivation(true);
        co_await WaitUntil{[o = op.get()] { return o->IsDone(); }};
        // Never reached: this component went with its scene when the new one was activated.
        log->Note("unexpected: the loading routine outlived its scene");
    }
    void OnDestroy() override {
        if (DemoBitacora* log = DemoBitacora::Instance()) log->Note("loading scene destroyed, its routine with it");
    }
};

class DemoJuego : public Component {
protected:
    void Start() override {
        DemoBitacora::Instance()->Note(fmt::format("game scene started; kept object still here: {}",
                                                   GameObject::Find("DemoBitacora") != nullptr ? "yes" : "no"));
        StartRoutine(Jugar());
    }
    void Update() override {
        for (const Touch& t : Input::Touches()) {
            if (t.phase != TouchPhase::Began) continue;
            DemoBitacora::Instance()->Note(fmt::format("tap of finger {} at ({:g}, {:g}), stamped {:.4f} s", t.fingerId,
                                                       t.position.x, t.position.y, t.time));
        }
    }

private:
    Routine Jugar() {
        DemoBitacora* log = DemoBitacora::Instance();
        Pool* pool = GetComponent<Pool>();
        int handed = 0;
        while (pool->GetObj() != nullptr) ++handed;
        log->Note(fmt::format("pool of {} without growth handed out {} copies, then none", pool->startSize, handed));
        Time::SetTimeScale(0.0f);
        log->Note("time scale 0: game time stops");
        co_await WaitForSecondsRealtime{0.25f};
        log->Note(fmt::format("0.25 real seconds later game time is still {:.3f} s", Time::GameTime()));
        Time::SetTimeScale(1.0f);
        co_await WaitForSeconds{0.25f};
        log->Note(fmt::format("0.25 game seconds later, game time {:.3f} s", Time::GameTime()));
        log->finished = true;
    }
};

void RegisterDemoScenes() {
    SceneManager::Register("DemoCarga", [](Scene& s) {
        s.CreateObject("DemoBitacora")->AddComponent<DemoBitacora>();
        s.CreateObject("MngLoad")->AddComponent<DemoCarga>();
    });
    SceneManager::Register("DemoJuego", [](Scene& s) {
        GameObject* go = s.CreateObject("MngDemo");
        go->AddComponent<Pool>(Prefab{"Nota", nullptr}, 3, false);
        go->AddComponent<DemoJuego>();
        // A second copy of the kept object: it destroys itself.
        s.CreateObject("DemoBitacora")->AddComponent<DemoBitacora>();
    });
}

int RunDemo() {
    Engine engine;
    HeadlessBackend headless(engine);
    RegisterDemoScenes();
    SceneManager::LoadScene("DemoCarga");
    bool tapped = false;
    const bool finished = headless.RunUntil(
        [&] {
            DemoBitacora* log = DemoBitacora::Instance();
            if (!tapped && FindObjectOfType<DemoJuego>() != nullptr) {
                headless.TouchBegin(0, {120.0f, 340.0f}, 0.004);  // 4 ms into the next frame
                tapped = true;
            }
            return log != nullptr && log->finished;
        },
        600);
    DemoBitacora* log = DemoBitacora::Instance();
    const std::size_t copies = FindObjectsOfType<DemoBitacora>().size();
    if (log != nullptr) {
        log->Note(fmt::format("single instance copies alive: {}", copies));
        for (const std::string& line : log->lines) std::puts(line.c_str());
    }
    const auto frames = headless.FramesRun();
    engine.Quit();
    if (!finished || copies != 1) {
        std::puts("rieles demo: the scene chain did not finish as expected");
        return 1;
    }
    std::printf("rieles demo: %llu headless frames at 60 Hz, done\n", static_cast<unsigned long long>(frames));
    return 0;
}

CommandRegistrar demo(900, [](CLI::App& cli, int* exitCode) {
    auto* cmd = cli.add_subcommand("demo", "Boot the engine on the headless backend, run a short scene chain, report");
    cmd->callback([exitCode] { *exitCode = RunDemo(); });
});

}  // namespace
}  // namespace rieles::app
