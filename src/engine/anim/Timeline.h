#pragma once
// The timeline player: the level clock.
//
// Time runs from 0 to Duration() and is always kept inside that range. While playing, every Update asks the
// clock source for the new time (headless: the scaled frame time × the playback speed; with a song bound:
// the position the audio has actually played). Reaching the end holds there: the time stays at Duration()
// and the player stays Playing until its owner pauses or stops it, so an owner that checks
// "time >= duration" every frame sees the end on every frame until it acts.
//
// Time-controlled objects get the clip start when the player leaves Stopped, the time on every evaluation
// (every Update while playing, every SetTime, every Evaluate, also while paused) and the clip stop on Stop.
// Played fires on every switch to Playing (also when resuming from pause); Stopped fires on Stop.
//
// Main thread only. Listeners and time-controlled objects may call back into the player.

#include <cstddef>
#include <vector>

#include "engine/core/Event.h"

namespace rieles {

enum class PlayState { Stopped, Paused, Playing };

class TimeControlled {
public:
    virtual ~TimeControlled() = default;
    virtual void OnClipStart() {}
    virtual void SetTime(double time) = 0;
    virtual void OnClipStop() {}
};

// Where the time of a playing timeline comes from. The player tells it every change it makes, so a source
// driven by audio can start, pause, seek and re-pitch the song.
class TimelineClock {
public:
    virtual ~TimelineClock() = default;
    virtual void Started(double time, float speed) {}
    virtual void Halted() {}  // paused or stopped
    virtual void Sought(double time) {}
    virtual void SpeedChanged(float speed) {}
    // The time after one frame of scaledDt seconds, playing from `time` at `speed`.
    virtual double Advance(double time, float scaledDt, float speed) = 0;
};

// Headless: the frame clock.
class FrameClock final : public TimelineClock {
public:
    double Advance(double time, float scaledDt, float speed) override {
        return time + static_cast<double>(scaledDt) * static_cast<double>(speed);
    }
};

class Timeline {
public:
    explicit Timeline(double duration = 0.0);
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;

    double Time() const { return time_; }
    // Clamped to 0 .. Duration() (NaN keeps the time), then evaluated at once (so a paused scene shows that
    // moment).
    void SetTime(double time);
    double Duration() const { return duration_; }
    // Negative durations are taken as 0; the time is clamped to the new range.
    void SetDuration(double duration);
    PlayState State() const { return state_; }

    void Play();
    void Pause();
    // Back to the start: the time returns to 0.
    void Stop();
    // Hands the current time to every time-controlled object.
    void Evaluate();

    float Speed() const { return speed_; }
    // Negative speeds are taken as 0 (0 holds the clock while it plays).
    void SetSpeed(float speed);

    // Called once per frame by the owner with the scaled frame time.
    void Update(float scaledDt);

    // nullptr goes back to the frame clock. The source must outlive its use here.
    void SetClock(TimelineClock* clock);

    void AddControlled(TimeControlled* object);
    void RemoveControlled(TimeControlled* object);

    Event<> Played;
    Event<> Stopped;

private:
    template <typename F>
    void ForEachControlled(F&& f);
    TimelineClock& Clock() { return clock_ ? *clock_ : frameClock_; }

    double time_ = 0.0;
    double duration_ = 0.0;
    float speed_ = 1.0f;
    PlayState state_ = PlayState::Stopped;
    FrameClock frameClock_;
    TimelineClock* clock_ = nullptr;
    std::vector<TimeControlled*> controlled_;
    int iterating_ = 0;
    bool removed_ = false;
};

}  // namespace rieles
