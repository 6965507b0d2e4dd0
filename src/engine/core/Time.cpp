/*
 * Holds one shared set of clocks that moves only when the frame loop calls in. BeginFrame advances
 * the unscaled and game clocks. While FixedStepDue says so, BeginFixedStep moves the fixed clock
 * towards game time. Until EndFixedSteps is called, DeltaTime and GameTime answer with the fixed
 * values.
 */
#include "engine/core/Time.h"

#include <algorithm>

namespace rieles {
namespace {

struct TimeState {
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    double gameTime = 0.0;
    double unscaledTime = 0.0;
    float timeScale = 1.0f;
    std::uint64_t frameCount = 0;
    float fixedDeltaTime = 0.02f;
    double fixedTime = 0.0;
    float maximumDeltaTime = 1.0f / 3.0f;
    bool inFixed = false;
    std::function<double()> realtime;
};

TimeState& S() {
    static TimeState s;
    return s;
}

}  // namespace

float Time::DeltaTime() { return S().inFixed ? S().fixedDeltaTime : S().deltaTime; }
float Time::UnscaledDeltaTime() { return S().unscaledDeltaTime; }
double Time::GameTime() { return S().inFixed ? S().fixedTime : S().gameTime; }
double Time::UnscaledTime() { return S().unscaledTime; }
double Time::RealtimeSinceStartup() { return S().realtime ? S().realtime() : S().unscaledTime; }
float Time::TimeScale() { return S().timeScale; }
// NaN fails the comparison too and becomes 0.
void Time::SetTimeScale(float scale) { S().timeScale = scale > 0.0f ? scale : 0.0f; }
std::uint64_t Time::FrameCount() { return S().frameCount; }
float Time::FixedDeltaTime() { return S().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float step) {
    if (step > 0.0f) S().fixedDeltaTime = step;
}
double Time::FixedTime() { return S().fixedTime; }
float Time::MaximumDeltaTime() { return S().maximumDeltaTime; }
void Time::SetMaximumDeltaTime(float seconds) {
    if (seconds > 0.0f) S().maximumDeltaTime = seconds;
}
void Time::SetRealtimeSource(std::function<double()> source) { S().realtime = std::move(source); }

// Also drops the installed real-time source and puts the time scale, fixed step and maximum step
// back to their defaults.
void Time::Reset() { S() = TimeState{}; }

void Time::BeginFrame(double unscaledDt) {
    TimeState& s = S();
    if (!(unscaledDt > 0.0)) unscaledDt = 0.0;  // also catches NaN
    ++s.frameCount;
    s.unscaledDeltaTime = static_cast<float>(unscaledDt);
    s.unscaledTime += unscaledDt;
    // Only the game clock is clamped. With the default limit a 2 s stall adds 2 s to unscaledTime
    // but 1/3 s to gameTime at scale 1, which keeps the catch-up to about 17 steps of 0.02 s.
    const double clamped = std::min(unscaledDt, static_cast<double>(s.maximumDeltaTime));
    const double scaled = clamped * s.timeScale;
    s.deltaTime = static_cast<float>(scaled);
    s.gameTime += scaled;
}

bool Time::FixedStepDue() {
    const TimeState& s = S();
    // A tolerance of a ten-thousandth of a step keeps the rounding of float steps from slipping a step into
    // the next frame (1/120 s as a float is a little more than 1/120 s).
    return s.fixedTime + s.fixedDeltaTime <= s.gameTime + s.fixedDeltaTime * 1e-4;
}

void Time::BeginFixedStep() {
    // Advanced before the step's code runs, so the first 0.02 s step already reads a GameTime of
    // 0.02.
    S().fixedTime += S().fixedDeltaTime;
    S().inFixed = true;
}

void Time::EndFixedSteps() { S().inFixed = false; }

}  // namespace rieles
