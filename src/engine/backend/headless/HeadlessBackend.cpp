/*
 * Drives the engine with a fixed time step and places injected input inside the frame about to
 * run. The frame loops go through RunFrame, which hands step_ to the engine and counts the frame,
 * while the input methods stamp their event with StampInNextFrame and pass it to InputInjector.
 * Input has to be injected before the RunFrame call meant to see it.
 */
#include "engine/backend/headless/HeadlessBackend.h"

#include "engine/audio/Audio.h"
#include "engine/Engine.h"
#include "engine/core/Time.h"

namespace rieles {

HeadlessBackend::HeadlessBackend(Engine& engine, double stepSeconds) : engine_(engine), step_(1.0 / 60.0) {
    // The setter ignores a step of 0 or less, which leaves the 1/60 set just above.
    SetStepSeconds(stepSeconds);
    // Sound goes nowhere: a device left installed by an earlier window run gives way to the silent one.
    if (auto device = Audio::Device(); device == nullptr || !device->IsSilent()) Audio::Install(nullptr);
}

HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::SetStepSeconds(double seconds) {
    if (seconds > 0.0) step_ = seconds;
}

void HeadlessBackend::RunFrame() {
    engine_.RunFrame(step_);
    ++frames_;
}

int HeadlessBackend::RunFrames(int frames) {
    int run = 0;
    // Quitting is tested before each frame: if the third of 10 frames asks to quit, it still
    // counts and 3 is returned.
    for (; run < frames && !engine_.QuitRequested() && !engine_.HasQuit(); ++run) RunFrame();
    return run;
}

bool HeadlessBackend::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        // Asked before the quit test, so a frame that both meets the condition and quits still
        // gives true.
        if (done()) return true;
        if (engine_.QuitRequested() || engine_.HasQuit()) return false;
        RunFrame();
    }
    // The last frame has not been judged yet; with maxFrames 0 this is the only check.
    return done();
}

double HeadlessBackend::StampInNextFrame(double offset) const {
    // With a step of 0.02, an offset of 0.5 becomes 0.02 and -1 becomes 0.
    if (offset < 0.0) offset = 0.0;
    if (offset > step_) offset = step_;
    return Time::RealtimeSinceStartup() + offset;
}

void HeadlessBackend::TouchBegin(int id, glm::vec2 p, double o) { InputInjector::TouchBegin(id, p, StampInNextFrame(o)); }
void HeadlessBackend::TouchMove(int id, glm::vec2 p, double o) { InputInjector::TouchMove(id, p, StampInNextFrame(o)); }
void HeadlessBackend::TouchEnd(int id, glm::vec2 p, double o) { InputInjector::TouchEnd(id, p, StampInNextFrame(o)); }
void HeadlessBackend::TouchCancel(int id, double o) { InputInjector::TouchCancel(id, StampInNextFrame(o)); }
void HeadlessBackend::MouseMove(glm::vec2 p, double o) { InputInjector::MouseMove(p, StampInNextFrame(o)); }
void HeadlessBackend::MouseButtonDown(int b, double o) { InputInjector::MouseButtonDown(b, StampInNextFrame(o)); }
void HeadlessBackend::MouseButtonUp(int b, double o) { InputInjector::MouseButtonUp(b, StampInNextFrame(o)); }
void HeadlessBackend::KeyDown(KeyCode k, double o) { InputInjector::KeyDown(k, StampInNextFrame(o)); }
void HeadlessBackend::KeyUp(KeyCode k, double o) { InputInjector::KeyUp(k, StampInNextFrame(o)); }
void HeadlessBackend::KeyPress(KeyCode k, double o) {
    KeyDown(k, o);
    KeyUp(k, o);
}
void HeadlessBackend::Tap(int id, glm::vec2 p, double o) {
    TouchBegin(id, p, o);
    TouchEnd(id, p, o);
}
void HeadlessBackend::Text(std::string_view utf8, double o) { InputInjector::Text(utf8, StampInNextFrame(o)); }
void HeadlessBackend::DropFile(std::string_view path, double o) { InputInjector::DropFile(path, StampInNextFrame(o)); }

}  // namespace rieles
