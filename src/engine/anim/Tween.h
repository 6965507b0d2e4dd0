#pragma once
// Tweens: values animated over time through getter/setter pairs, and sequences of them.
//
// A tween reads its start value through the getter when it starts (after its delay) unless a start was given
// with From, then writes eased values through the setter on every step until it reaches the end value. Loops
// repeat it (Restart jumps back to the start, Yoyo plays every other loop backwards; -1 loops forever). A
// tween runs on game time (scaled by the time scale) or on real time (unaffected by it).
//
// Handles are plain values: a handle whose tween has ended (completed or killed) simply reports IsActive()
// false and ignores every call, and a freed slot reused by a later tween never answers to an old handle.
// Tweens may be created, killed and completed from inside any tween callback. A finished tween is removed
// from the manager (its callbacks are released) once no callback is running.
//
// All of this runs on the main thread. The frame loop calls TweenManager::Update once per frame. An idle
// manager does nothing per frame; running tweens allocate nothing per frame.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/anim/Ease.h"

namespace rieles {

enum class LoopType { Restart, Yoyo };
enum class TweenTime { Game, Real };

class Tween {
public:
    Tween() = default;

    // The tween exists and has neither completed nor been killed.
    bool IsActive() const;
    // Active and not paused.
    bool IsPlaying() const;
    explicit operator bool() const { return IsActive(); }

    Tween& SetEase(Ease ease);
    Tween& SetDelay(float seconds);
    // loops: how many times the tween plays (1 = once); -1 loops forever. Values 0 and below -1 mean once.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetUpdate(TweenTime time);
    // Real time: unaffected by the time scale.
    Tween& SetRealTime(bool real) { return SetUpdate(real ? TweenTime::Real : TweenTime::Game); }
    // An id for Tweens::Kill(target) (usually the object whose value is animated).
    Tween& SetTarget(const void* target);

    // Start from this value instead of the getter's value at start (for an alpha tween: the alpha).
    Tween& From(float start);
    Tween& From(glm::vec2 start);
    Tween& From(glm::vec3 start);
    Tween& From(glm::vec4 start);

    Tween& OnStart(std::function<void()> cb);         // once, when the delay has passed
    Tween& OnUpdate(std::function<void()> cb);        // after every step that wrote a value
    Tween& OnStepComplete(std::function<void()> cb);  // at the end of every loop
    Tween& OnComplete(std::function<void()> cb);      // once, when the last loop ends (or on Kill(true))
    Tween& OnKill(std::function<void()> cb);          // once, when the tween goes away for any reason

    // Ends the tween. With complete, it first jumps to its end (an endless loop to the end of the current
    // forward loop) and calls its completion callback.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    void Pause();
    void Play();

    // Delay plus every loop (infinite for endless loops); 0 for an ended tween.
    float Duration() const;
    // Time played so far, delay included.
    float Elapsed() const;

    bool operator==(const Tween& o) const = default;

protected:
    friend class TweenManager;
    Tween(std::uint32_t index, std::uint32_t generation) : index_(index), generation_(generation) {}
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;  // 0: no tween
};

// Tweens placed on one time line, played as one tween: loops, ease (linear unless set), delay, callbacks and
// kill apply to the whole. A tween added to a sequence stops playing on its own; set its options (delay,
// loops) before adding it, as its place on the time line is fixed then. Endless tweens, tweens that have
// started and tweens already in a sequence are refused with a warning. Callbacks on the time line fire
// when the play head passes them going forward.
class Sequence : public Tween {
public:
    Sequence() = default;

    // At the current end of the sequence.
    Sequence& Append(Tween t);
    // At the start of the tween appended or inserted last.
    Sequence& Join(Tween t);
    // At this time from the start of the sequence.
    Sequence& Insert(float at, Tween t);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> cb);
    Sequence& InsertCallback(float at, std::function<void()> cb);

private:
    friend class TweenManager;
    using Tween::Tween;
};

namespace Tweens {

Tween ToFloat(std::function<float()> get, std::function<void(float)> set, float end, float duration);
Tween ToVector2(std::function<glm::vec2()> get, std::function<void(glm::vec2)> set, glm::vec2 end,
                float duration);
Tween ToVector3(std::function<glm::vec3()> get, std::function<void(glm::vec3)> set, glm::vec3 end,
                float duration);
// Colours are linear RGBA.
Tween ToColor(std::function<glm::vec4()> get, std::function<void(glm::vec4)> set, glm::vec4 end,
              float duration);
// Only the alpha of the colour; the colour's other channels are read afresh on every step.
Tween ToAlpha(std::function<glm::vec4()> get, std::function<void(glm::vec4)> set, float end, float duration);
// A value with no owner going from -> to, handed to onValue on every step.
Tween Virtual(float from, float to, float duration, std::function<void(float)> onValue);
// Calls cb once after the delay.
Tween DelayedCall(float delay, std::function<void()> cb);
Sequence NewSequence();

// Kills every tween with this target; returns how many.
int Kill(const void* target, bool complete = false);
int KillAll(bool complete = false);
bool IsTweening(const void* target);

}  // namespace Tweens

class TweenManager {
public:
    static TweenManager& Instance();
    ~TweenManager();

    // Advances every playing tween: game-time tweens by scaledDt, real-time tweens by unscaledDt.
    void Update(float scaledDt, float unscaledDt);

    // Tweens playing on their own (not inside a sequence) that have not ended.
    std::size_t ActiveCount() const;

private:
    friend class Tween;
    friend class Sequence;
    struct Data;
    struct Child;

    TweenManager() = default;
    Data* Find(std::uint32_t index, std::uint32_t generation) const;
    Data* At(std::uint32_t index) const { return slots_[index].get(); }

public:
    // Building blocks used by the Tweens functions.
    Tween NewValue(float duration, int dims, std::function<glm::vec4()> get,
                   std::function<void(const glm::vec4&)> set, glm::vec4 end);
    Sequence NewSequence();
    int KillWhere(const void* target, bool anyTarget, bool complete);
    bool IsTweening(const void* target) const;

private:
    std::uint32_t Allocate();
    void Kill(std::uint32_t index, bool complete);
    void Release(std::uint32_t index);
    void GoTo(std::uint32_t index, double position);
    void ApplyValue(Data& d, float eased);
    void EvaluateSequence(Data& d, int loop, float local);
    void MoveChildren(Data& d, float from, float to);
    void AddChild(std::uint32_t seq, float at, Tween t, bool join);
    void AddCallback(std::uint32_t seq, float at, std::function<void()> cb);
    void Call(const std::function<void()>& cb);
    void FlushFrees();
    static double Span(const Data& d);

    std::vector<std::unique_ptr<Data>> slots_;
    std::vector<std::uint32_t> free_;
    std::vector<std::uint32_t> pendingFree_;
    std::vector<std::uint32_t> active_;
    int depth_ = 0;
    bool dirty_ = false;
};

}  // namespace rieles
