#pragma once
// The headless backend: no window and no sound; a fixed step per frame (60 Hz unless set), so a run is
// reproducible; input injected with times inside a frame; frames run as fast as the processor allows.
// Nothing is drawn: a frame's draw submissions reach the draw recorder (Graphics::Recorder()) when the next
// frame begins submitting; sound goes to the silent audio device, which follows the same frame clock.
//
//     Engine engine;
//     HeadlessBackend headless(engine);
//     headless.TouchBegin(0, {100, 200}, 0.004);  // 4 ms into the next frame
//     headless.RunFrames(10);

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>

#include "engine/input/Input.h"

namespace rieles {

class Engine;

class HeadlessBackend {
public:
    explicit HeadlessBackend(Engine& engine, double stepSeconds = 1.0 / 60.0);
    ~HeadlessBackend();
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    double StepSeconds() const { return step_; }
    void SetStepSeconds(double seconds);  // values <= 0 are ignored

    void RunFrame();
    // Stops early when the game asks to quit. Returns the frames run.
    int RunFrames(int frames);
    // Runs frames until `done` holds after a frame (checked first before any frame), at most maxFrames.
    // Returns whether it held.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 100000);
    std::uint64_t FramesRun() const { return frames_; }

    // The stamp of a moment `offset` seconds into the next frame (0 .. StepSeconds()).
    double StampInNextFrame(double offset) const;

    // Input for the next frame, `offset` seconds into it.
    void TouchBegin(int fingerId, glm::vec2 position, double offset = 0.0);
    void TouchMove(int fingerId, glm::vec2 position, double offset = 0.0);
    void TouchEnd(int fingerId, glm::vec2 position, double offset = 0.0);
    void TouchCancel(int fingerId, double offset = 0.0);
    // Down in the next frame and up in the one after.
    void Tap(int fingerId, glm::vec2 position, double offset = 0.0);
    void MouseMove(glm::vec2 position, double offset = 0.0);
    void MouseButtonDown(int button, double offset = 0.0);
    void MouseButtonUp(int button, double offset = 0.0);
    void KeyDown(KeyCode key, double offset = 0.0);
    void KeyUp(KeyCode key, double offset = 0.0);
    // Down in this frame and up in the next.
    void KeyPress(KeyCode key, double offset = 0.0);
    void Text(std::string_view utf8, double offset = 0.0);
    void DropFile(std::string_view path, double offset = 0.0);

private:
    Engine& engine_;
    double step_;
    std::uint64_t frames_ = 0;
};

}  // namespace rieles
