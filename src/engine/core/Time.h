#pragma once
// The frame clock.
//
// Every value is read-only for game code except the time scale and the fixed step. Times since start are
// doubles (seconds); per-frame steps are floats. "Real" time is the unscaled clock of the frame loop: the
// headless backend advances it by its fixed step, the window backend by the wall clock. Input events carry
// stamps in this same base (see Input.h), so a tap can be judged at the moment it happened.

#include <cstdint>
#include <functional>

namespace rieles {

class Time {
public:
    // Scaled step of this frame (inside FixedUpdate: the fixed step). Clamped to MaximumDeltaTime before
    // scaling.
    static float DeltaTime();
    // Step of this frame, unaffected by the time scale.
    static float UnscaledDeltaTime();
    // Scaled time since start at the beginning of this frame (inside FixedUpdate: the fixed clock).
    static double GameTime();
    // Unscaled time since start at the beginning of this frame.
    static double UnscaledTime();
    // Real time since start, now. Equal to UnscaledTime() unless the backend installed a live clock.
    static double RealtimeSinceStartup();

    static float TimeScale();
    // 0 stops game time (routines waiting game seconds, scaled tweens, FixedUpdate); negative values are
    // taken as 0.
    static void SetTimeScale(float scale);

    // Number of frames started so far (the first frame is 1).
    static std::uint64_t FrameCount();

    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float step);  // values <= 0 are ignored
    static double FixedTime();

    static float MaximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);  // values <= 0 are ignored

    // Installs a live real-time source (seconds since start, same origin as the frame clock). An empty
    // function goes back to the frame clock.
    static void SetRealtimeSource(std::function<double()> source);

    // --- used by the frame loop --------------------------------------------------------------------
    static void Reset();
    static void BeginFrame(double unscaledDt);
    static void BeginFixedStep();  // advances the fixed clock by one step and switches DeltaTime to it
    static void EndFixedSteps();
    // Scaled time that the fixed clock still has to catch up with.
    static bool FixedStepDue();
};

}  // namespace rieles
