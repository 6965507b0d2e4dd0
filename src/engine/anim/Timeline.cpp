/*
 * Keeps a playback position and passes it to a list of controlled objects, while a replaceable
 * clock decides how far each Update moves it. Play, Pause and Stop change the state first and then
 * tell the clock and the objects, because those calls may come back into the player. The objects
 * are held by plain pointer and not owned, so each must be removed before it dies.
 */
#include "engine/anim/Timeline.h"

#include <algorithm>
#include <cmath>

namespace rieles {

Timeline::Timeline(double duration) : duration_(std::max(0.0, duration)) {}

template <typename F>
void Timeline::ForEachControlled(F&& f) {
    // Counts nested passes, since an object may call Evaluate or SetTime from inside one. Only the
    // outermost pass may compact the list, as an inner one would shift entries under the outer
    // index.
    ++iterating_;
    // Index loop: objects may be added or removed by the calls.
    for (std::size_t i = 0; i < controlled_.size(); ++i)
        if (TimeControlled* o = controlled_[i]) f(*o);
    if (--iterating_ == 0 && removed_) {
        std::erase(controlled_, nullptr);
        removed_ = false;
    }
}

void Timeline::SetTime(double time) {
    if (!std::isnan(time)) time_ = std::clamp(time, 0.0, duration_);
    // Sent even when NaN left the time unchanged, so the clock hears the position that is kept.
    Clock().Sought(time_);
    Evaluate();
}

void Timeline::SetDuration(double duration) {
    duration_ = std::isnan(duration) ? 0.0 : std::max(0.0, duration);
    time_ = std::clamp(time_, 0.0, duration_);
}

void Timeline::Play() {
    if (state_ == PlayState::Playing) return;
    // Read before the state changes: clip starts are due when leaving Stopped, but not when
    // resuming from pause.
    const bool fromStop = state_ == PlayState::Stopped;
    state_ = PlayState::Playing;
    if (fromStop) ForEachControlled([](TimeControlled& o) { o.OnClipStart(); });
    Clock().Started(time_, speed_);
    Evaluate();
    Played.Invoke();
}

void Timeline::Pause() {
    if (state_ == PlayState::Paused) return;
    const bool fromStop = state_ == PlayState::Stopped;
    state_ = PlayState::Paused;
    // The clock was not running in Stopped, so there is nothing to halt; the objects are started
    // and shown the current time instead.
    if (fromStop) {
        ForEachControlled([](TimeControlled& o) { o.OnClipStart(); });
        Evaluate();
    } else {
        Clock().Halted();
    }
}

void Timeline::Stop() {
    if (state_ == PlayState::Stopped) return;
    state_ = PlayState::Stopped;
    time_ = 0.0;
    Clock().Halted();
    Clock().Sought(0.0);
    ForEachControlled([](TimeControlled& o) { o.OnClipStop(); });
    Stopped.Invoke();
}

void Timeline::Evaluate() {
    // A copy, so the whole pass hands out one time even if an object moves the position meanwhile.
    const double t = time_;
    ForEachControlled([t](TimeControlled& o) { o.SetTime(t); });
}

void Timeline::SetSpeed(float speed) {
    speed_ = std::max(0.0f, speed);
    Clock().SpeedChanged(speed_);
}

void Timeline::Update(float scaledDt) {
    if (state_ != PlayState::Playing) return;
    // A source that cannot tell (NaN) leaves the clock where it was.
    const double next = Clock().Advance(time_, std::max(0.0f, scaledDt), speed_);
    // With duration 10, a step from 9.99 to 10.01 is held at 10.
    if (!std::isnan(next)) time_ = std::clamp(next, 0.0, duration_);
    Evaluate();
}

void Timeline::SetClock(TimelineClock* clock) {
    // The old source is halted before the swap. The new one then learns position and speed before
    // it is started.
    if (state_ == PlayState::Playing) Clock().Halted();
    clock_ = clock;
    Clock().Sought(time_);
    Clock().SpeedChanged(speed_);
    if (state_ == PlayState::Playing) Clock().Started(time_, speed_);
}

void Timeline::AddControlled(TimeControlled* object) {
    if (!object || std::find(controlled_.begin(), controlled_.end(), object) != controlled_.end()) return;
    controlled_.push_back(object);
    // An object that joins late gets the clip start it missed, and then the time.
    if (state_ != PlayState::Stopped) {
        object->OnClipStart();
        object->SetTime(time_);
    }
}

void Timeline::RemoveControlled(TimeControlled* object) {
    auto it = std::find(controlled_.begin(), controlled_.end(), object);
    if (it == controlled_.end()) return;
    // Erasing during a pass would shift the next object into this slot and the loop would skip it.
    // The slot is emptied instead and swept when the outermost pass ends.
    if (iterating_ > 0) {
        *it = nullptr;
        removed_ = true;
    } else {
        controlled_.erase(it);
    }
}

}  // namespace rieles
