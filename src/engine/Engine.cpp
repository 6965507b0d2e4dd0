/*
 * Owns the world and the routine scheduler and drives them through each frame in a fixed order.
 * The constructor resets the static clock and input and makes this engine the current one; the
 * destructor quits, tears down and resets them again. The tween and render steps are callbacks,
 * skipped when empty.
 */
#include "engine/Engine.h"

#include "engine/anim/Tween.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/routine/Routine.h"
#include "engine/scene/World.h"

namespace rieles {
namespace {
Engine* g_current = nullptr;
void (*g_uiDraw)() = nullptr;
}  // namespace

void Engine::SetUiDraw(void (*draw)()) { g_uiDraw = draw; }

Engine::Engine() {
    if (g_current != nullptr && !g_current->HasQuit())
        Log::Error("A second engine was made while one is running; the new one takes over");
    Time::Reset();
    InputInjector::Reset();
    routines_ = std::make_unique<RoutineScheduler>();
    world_ = std::make_unique<World>(*routines_);
    g_current = this;
    tweens_ = [](float scaled, float unscaled) { TweenManager::Instance().Update(scaled, unscaled); };
}

Engine::~Engine() {
    Quit();
    // Reset by hand because the members' own order would destroy the scheduler before the world
    // that was built on it.
    world_.reset();
    routines_.reset();
    // A newer engine may have taken over, and its pointer must stay.
    if (g_current == this) g_current = nullptr;
    InputInjector::Reset();
    Time::Reset();
}

Engine* Engine::Current() { return g_current; }

void Engine::RunFrame(double unscaledDt) {
    // A call from inside a running frame, or after Quit, does nothing.
    if (quit_ || inFrame_) return;
    inFrame_ = true;
    world_->SetInFrame(true);

    Time::BeginFrame(unscaledDt);
    InputInjector::BeginFrame(Time::RealtimeSinceStartup(), Time::UnscaledDeltaTime());
    world_->RunStarts();
    // Runs as often as the clock says a step is due, which may be not at all in a given frame.
    while (Time::FixedStepDue()) {
        Time::BeginFixedStep();
        world_->RunFixedUpdates();
        Time::EndFixedSteps();
    }
    world_->RunUpdates();
    routines_->ResumeFrameWaits();
    if (tweens_) tweens_(Time::DeltaTime(), Time::UnscaledDeltaTime());
    world_->RunLateUpdates();
    if (g_uiDraw) g_uiDraw();
    world_->AdvanceBackgroundLoads();
    if (render_) render_();
    routines_->ResumeEndOfFrameWaits();
    world_->ProcessDestroys();
    world_->RunPendingLoads();
    world_->EndFrame();

    world_->SetInFrame(false);
    inFrame_ = false;
}

void Engine::Quit() {
    if (quit_) return;
    // Set before calling out, so a Quit made from a quit handler returns at once.
    quit_ = true;
    world_->ApplicationQuit();
    world_->DestroyEverything();
}

}  // namespace rieles
