#pragma once
// The frame loop, shared by every backend. A backend queues the input that happened (InputInjector), then
// steps the engine with the real time that passed:
//
//     Engine engine;
//     ... InputInjector::TouchBegin(0, {x, y}, stamp);
//     engine.RunFrame(1.0 / 60.0);
//
// One frame, in order:
//   1. the clock advances (Time); input stamped up to the frame's time is applied;
//   2. Start of every component switched on since the last frame;
//   3. FixedUpdate for each fixed step that fell due;
//   4. Update;
//   5. routines waiting for a frame, game or real seconds, or a condition;
//   6. tweens;
//   7. LateUpdate;
//   7b. the user-interface canvases draw, lowest sorting order first (after every LateUpdate, so what a
//      LateUpdate changed shows in this frame, and a canvas of a higher order covers the lower ones whatever
//      order they were made in);
//   8. background scene loads advance;
//   9. the backend draws (render callback);
//  10. routines waiting for the end of the frame;
//  11. deferred destroys, then a scene load asked for during the frame.
// Only one Engine exists at a time; the static facades (Time, Input, SceneManager, GameObject::Find, ...)
// talk to it.

#include <cstdint>
#include <functional>
#include <memory>

namespace rieles {

class World;
class RoutineScheduler;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine in use, or nullptr.
    static Engine* Current();

    void RunFrame(double unscaledDt);
    bool InFrame() const { return inFrame_; }

    // Application quit: OnApplicationQuit to every component, then everything is destroyed. Runs once;
    // the destructor calls it if nobody did.
    void Quit();
    bool HasQuit() const { return quit_; }
    // Game code asks to close the application; the backend's loop stops.
    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // Called in the drawing phase of every frame.
    void SetRenderCallback(std::function<void()> cb) { render_ = std::move(cb); }
    // Called in the tween phase of every frame with the scaled and unscaled steps (the tween manager's
    // update by default, when it is linked in).
    void SetTweenCallback(std::function<void(float, float)> cb) { tweens_ = std::move(cb); }

    // What draws the user interface in step 7b (the UI installs it when its first canvas is switched on).
    static void SetUiDraw(void (*draw)());

    World& world() { return *world_; }
    RoutineScheduler& routines() { return *routines_; }

private:
    std::unique_ptr<World> world_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::function<void()> render_;
    std::function<void(float, float)> tweens_;
    bool inFrame_ = false;
    bool quit_ = false;
    bool quitRequested_ = false;
};

}  // namespace rieles
