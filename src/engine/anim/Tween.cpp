/*
 * Animates values by running each tween through one function, GoTo, which turns a time position
 * into a loop number, an eased value and the callbacks due. Handles hold only a slot index and a
 * generation, and their calls look the slot up with Find, so a call through an ended handle does
 * nothing. Update moves the tweens that play on their own; a sequence passes its time on to its
 * children through EvaluateSequence and MoveChildren, which call GoTo again. Because callbacks may
 * kill or create tweens at any point, Release only marks a slot dead, and FlushFrees recycles it
 * once depth_ is back at zero.
 */
#include "engine/anim/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "engine/core/Log.h"

namespace rieles {

namespace {
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// Runs game code (an accessor or a callback). A failure in it is logged and the tween goes on, as the frame
// loop does for components: one faulty callback must not stop every other tween.
template <typename F>
void Guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error("tween callback failed: {}", e.what());
    } catch (...) {
        Log::Error("tween callback failed");
    }
}
}  // namespace

// One entry on a sequence's time line, either a tween or a callback. A tween is held by index and
// generation, so an entry whose tween was killed on its own is recognised as stale even after the
// slot has been reused.
struct TweenManager::Child {
    float start = 0.0f;
    std::uint32_t index = kNone;  // kNone: a callback
    std::uint32_t generation = 0;
    std::function<void()> callback;
};

// The state of one slot. It lives behind a unique_ptr, so a pointer or reference to it stays valid
// while slots_ grows, which happens when a callback creates tweens.
struct TweenManager::Data {
    std::uint32_t generation = 1;
    bool alive = false;
    bool isSequence = false;
    bool inSequence = false;
    bool paused = false;
    bool started = false;
    bool completed = false;
    bool busy = false;
    // Set when Kill(true) arrives while busy is set, that is, from inside this tween's own step;
    // GoTo acts on it when the step is over.
    bool completeRequested = false;
    bool hasFrom = false;

    float duration = 0.0f;
    float delay = 0.0f;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    Ease ease = kDefaultEase;
    TweenTime time = TweenTime::Game;
    const void* target = nullptr;

    double position = 0.0;  // delay included
    // How many loop ends onStepComplete has been called for, not counting the final one, which
    // GoTo reports on completion.
    int lastLoop = 0;

    // Values.
    int dims = 1;
    glm::vec4 from{0.0f};
    glm::vec4 to{0.0f};
    std::function<glm::vec4()> get;
    std::function<void(const glm::vec4&)> set;

    // Sequences.
    std::vector<Child> children;
    float lastStart = 0.0f;
    float seqLocal = -1.0f;  // sequence time of the last evaluation; -1 before the first one of a loop
    int seqLoop = 0;

    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;
};

// --- handles ---------------------------------------------------------------------------------------------

namespace {
TweenManager& M() { return TweenManager::Instance(); }
}  // namespace

bool Tween::IsActive() const { return M().Find(index_, generation_) != nullptr; }

bool Tween::IsPlaying() const {
    auto* d = M().Find(index_, generation_);
    return d && !d->paused;
}

Tween& Tween::SetEase(Ease ease) {
    if (auto* d = M().Find(index_, generation_)) d->ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    // Refused after the start because position includes the delay: changing it then would shift
    // the point the tween has reached.
    if (auto* d = M().Find(index_, generation_); d && !d->started) d->delay = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (auto* d = M().Find(index_, generation_)) {
        // Apart from -1 the count is at least 1, so the last loop's index, loops - 1, is never
        // negative in GoTo.
        d->loops = loops == -1 ? -1 : std::max(1, loops);
        d->loopType = type;
    }
    return *this;
}

Tween& Tween::SetUpdate(TweenTime time) {
    if (auto* d = M().Find(index_, generation_)) d->time = time;
    return *this;
}

Tween& Tween::SetTarget(const void* target) {
    if (auto* d = M().Find(index_, generation_)) d->target = target;
    return *this;
}

Tween& Tween::From(glm::vec4 start) {
    if (auto* d = M().Find(index_, generation_); d && !d->isSequence) {
        d->from = start;
        d->hasFrom = true;
    }
    return *this;
}
Tween& Tween::From(float start) { return From(glm::vec4(start, 0.0f, 0.0f, 0.0f)); }
Tween& Tween::From(glm::vec2 start) { return From(glm::vec4(start, 0.0f, 0.0f)); }
Tween& Tween::From(glm::vec3 start) { return From(glm::vec4(start, 0.0f)); }

#define RIELES_TWEEN_CALLBACK(Name, field)                       \
    Tween& Tween::Name(std::function<void()> cb) {               \
        if (auto* d = M().Find(index_, generation_)) d->field = std::move(cb); \
        return *this;                                            \
    }
RIELES_TWEEN_CALLBACK(OnStart, onStart)
RIELES_TWEEN_CALLBACK(OnUpdate, onUpdate)
RIELES_TWEEN_CALLBACK(OnStepComplete, onStepComplete)
RIELES_TWEEN_CALLBACK(OnComplete, onComplete)
RIELES_TWEEN_CALLBACK(OnKill, onKill)
#undef RIELES_TWEEN_CALLBACK

void Tween::Kill(bool complete) {
    if (M().Find(index_, generation_)) M().Kill(index_, complete);
}

void Tween::Pause() {
    if (auto* d = M().Find(index_, generation_)) d->paused = true;
}

void Tween::Play() {
    if (auto* d = M().Find(index_, generation_)) d->paused = false;
}

// Length of the whole tween, delay included; the delay counts once, not per loop. A delay of 0.5,
// a duration of 2 and 3 loops give 6.5. An endless tween has an infinite span, which is why
// AddChild refuses it and Kill makes the loop count finite before jumping to the end.
double TweenManager::Span(const Data& d) {
    if (d.loops < 0) return std::numeric_limits<double>::infinity();
    return static_cast<double>(d.delay) + static_cast<double>(d.duration) * d.loops;
}

float Tween::Duration() const {
    auto* d = M().Find(index_, generation_);
    return d ? static_cast<float>(TweenManager::Span(*d)) : 0.0f;
}

float Tween::Elapsed() const {
    auto* d = M().Find(index_, generation_);
    return d ? static_cast<float>(d->position) : 0.0f;
}

Sequence& Sequence::Append(Tween t) {
    // A negative time tells AddChild to use the current end of the sequence. Insert clamps its
    // time to zero, so a caller's negative value can't be mistaken for this.
    if (M().Find(index_, generation_)) M().AddChild(index_, -1.0f, t, false);
    return *this;
}

Sequence& Sequence::Join(Tween t) {
    if (M().Find(index_, generation_)) M().AddChild(index_, -1.0f, t, true);
    return *this;
}

Sequence& Sequence::Insert(float at, Tween t) {
    if (M().Find(index_, generation_)) M().AddChild(index_, std::max(0.0f, at), t, false);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    // The gap has no entry of its own: raising the duration moves the point where the next Append
    // lands. lastStart is left alone, so a Join after an interval still lines up with the tween
    // before it.
    if (auto* d = M().Find(index_, generation_); d && seconds > 0.0f) d->duration += seconds;
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> cb) {
    if (auto* d = M().Find(index_, generation_)) M().AddCallback(index_, d->duration, std::move(cb));
    return *this;
}

Sequence& Sequence::InsertCallback(float at, std::function<void()> cb) {
    if (M().Find(index_, generation_)) M().AddCallback(index_, std::max(0.0f, at), std::move(cb));
    return *this;
}

// --- factories -------------------------------------------------------------------------------------------

namespace Tweens {

Tween ToFloat(std::function<float()> get, std::function<void(float)> set, float end, float duration) {
    // Values of every width travel as a vec4 with the unused components at zero, so one code path
    // serves all types. A missing getter reads as zero and a missing setter is skipped.
    return M().NewValue(
        duration, 1, [g = std::move(get)] { return glm::vec4(g ? g() : 0.0f, 0.0f, 0.0f, 0.0f); },
        [s = std::move(set)](const glm::vec4& v) {
            if (s) s(v.x);
        },
        glm::vec4(end, 0.0f, 0.0f, 0.0f));
}

Tween ToVector2(std::function<glm::vec2()> get, std::function<void(glm::vec2)> set, glm::vec2 end,
                float duration) {
    return M().NewValue(
        duration, 2, [g = std::move(get)] { return glm::vec4(g ? g() : glm::vec2(0.0f), 0.0f, 0.0f); },
        [s = std::move(set)](const glm::vec4& v) {
            if (s) s(glm::vec2(v));
        },
        glm::vec4(end, 0.0f, 0.0f));
}

Tween ToVector3(std::function<glm::vec3()> get, std::function<void(glm::vec3)> set, glm::vec3 end,
                float duration) {
    return M().NewValue(
        duration, 3, [g = std::move(get)] { return glm::vec4(g ? g() : glm::vec3(0.0f), 0.0f); },
        [s = std::move(set)](const glm::vec4& v) {
            if (s) s(glm::vec3(v));
        },
        glm::vec4(end, 0.0f));
}

Tween ToColor(std::function<glm::vec4()> get, std::function<void(glm::vec4)> set, glm::vec4 end,
              float duration) {
    return M().NewValue(
        duration, 4, [g = std::move(get)] { return g ? g() : glm::vec4(0.0f); },
        [s = std::move(set)](const glm::vec4& v) {
            if (s) s(v);
        },
        end);
}

Tween ToAlpha(std::function<glm::vec4()> get, std::function<void(glm::vec4)> set, float end, float duration) {
    // The getter is needed twice, to read the starting alpha and to fetch the current colour on
    // each write, so both lambdas share one copy of it.
    auto shared = std::make_shared<std::function<glm::vec4()>>(std::move(get));
    return M().NewValue(
        duration, 1,
        [shared] { return glm::vec4(*shared ? (*shared)().a : 0.0f, 0.0f, 0.0f, 0.0f); },
        [shared, s = std::move(set)](const glm::vec4& v) {
            if (!s) return;
            glm::vec4 c = *shared ? (*shared)() : glm::vec4(0.0f);
            c.a = v.x;
            s(c);
        },
        glm::vec4(end, 0.0f, 0.0f, 0.0f));
}

Tween Virtual(float from, float to, float duration, std::function<void(float)> onValue) {
    Tween t = M().NewValue(
        duration, 1, nullptr,
        [s = std::move(onValue)](const glm::vec4& v) {
            if (s) s(v.x);
        },
        glm::vec4(to, 0.0f, 0.0f, 0.0f));
    // Giving the start here marks it as set, so GoTo never looks for a getter, which this tween
    // doesn't have.
    t.From(from);
    return t;
}

Tween DelayedCall(float delay, std::function<void()> cb) {
    // With no length and no accessors, the tween completes on the first step that reaches the
    // delay, and that runs cb. Killing it with complete set runs cb early; killing it without
    // drops the call.
    Tween t = M().NewValue(0.0f, 1, nullptr, nullptr, glm::vec4(0.0f));
    t.SetDelay(delay).OnComplete(std::move(cb));
    return t;
}

Sequence NewSequence() { return M().NewSequence(); }

int Kill(const void* target, bool complete) { return M().KillWhere(target, false, complete); }
int KillAll(bool complete) { return M().KillWhere(nullptr, true, complete); }
bool IsTweening(const void* target) { return M().IsTweening(target); }

}  // namespace Tweens

// --- manager ---------------------------------------------------------------------------------------------

TweenManager& TweenManager::Instance() {
    // Never destroyed: tweens still alive at exit hold callbacks into objects whose own static lifetimes
    // may already have ended.
    static TweenManager* instance = new TweenManager();
    return *instance;
}

// Defined here because destroying the slots needs the full Data type, which the header only
// declares.
TweenManager::~TweenManager() = default;

TweenManager::Data* TweenManager::Find(std::uint32_t index, std::uint32_t generation) const {
    // Generation 0 belongs to a default-made handle and is rejected first; index 0 alone would
    // otherwise point at a real slot.
    if (generation == 0 || index >= slots_.size()) return nullptr;
    Data* d = slots_[index].get();
    return d->alive && d->generation == generation ? d : nullptr;
}

std::uint32_t TweenManager::Allocate() {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back(std::make_unique<Data>());
    }
    Data& d = *slots_[index];
    // The generation must outlive the reset, or old handles could match the new tween. The emptied
    // children vector is carried over too, so a reused slot keeps its capacity.
    const std::uint32_t generation = d.generation;
    std::vector<Child> children = std::move(d.children);
    children.clear();
    d = Data{};
    d.generation = generation;
    d.children = std::move(children);
    d.alive = true;
    active_.push_back(index);
    return index;
}

Tween TweenManager::NewValue(float duration, int dims, std::function<glm::vec4()> get,
                             std::function<void(const glm::vec4&)> set, glm::vec4 end) {
    const std::uint32_t index = Allocate();
    Data& d = *slots_[index];
    d.duration = std::max(0.0f, duration);
    d.dims = dims;
    d.get = std::move(get);
    d.set = std::move(set);
    d.to = end;
    return Tween(index, d.generation);
}

Sequence TweenManager::NewSequence() {
    const std::uint32_t index = Allocate();
    Data& d = *slots_[index];
    d.isSequence = true;
    d.ease = Ease::Linear;
    return Sequence(index, d.generation);
}

// Places a tween on the time line and stretches the sequence to hold it. Append a 2 s tween to an
// empty sequence and Join a 3 s one: both start at 0, the duration becomes 3, and the next Append
// starts at 3. The child's span is read once, here, so later changes to its delay or loops don't
// move the end of the sequence.
void TweenManager::AddChild(std::uint32_t seq, float at, Tween t, bool join) {
    Data* child = Find(t.index_, t.generation_);
    Data& s = *slots_[seq];
    if (!child || child == &s || child->inSequence || child->started || child->loops < 0) {
        Log::Warning("tween not added to the sequence: it has ended, already runs, loops forever or is "
                     "the sequence itself");
        return;
    }
    child->inSequence = true;
    child->time = s.time;
    // The child stays in active_ until the next FlushFrees removes it; until then, the loops over
    // active_ skip it by its inSequence flag.
    dirty_ = true;
    const float start = join ? s.lastStart : (at < 0.0f ? s.duration : at);
    s.lastStart = start;
    s.children.push_back(Child{start, t.index_, t.generation_, {}});
    s.duration = std::max(s.duration, start + static_cast<float>(Span(*child)));
}

void TweenManager::AddCallback(std::uint32_t seq, float at, std::function<void()> cb) {
    Data& s = *slots_[seq];
    s.children.push_back(Child{at, kNone, 0, std::move(cb)});
    // A callback placed past the end lengthens the sequence: one at 5 in a 3 s sequence makes it 5
    // s long. lastStart is not touched, so Join ignores callbacks.
    s.duration = std::max(s.duration, at);
}

// Holding depth_ up during the call keeps FlushFrees from destroying the very function that is
// running when a callback kills its own tween.
void TweenManager::Call(const std::function<void()>& cb) {
    if (!cb) return;
    ++depth_;
    Guarded(cb);
    if (--depth_ == 0) FlushFrees();
}

// Interpolates from start to end: from 2 to 10 at 0.25 writes 4. It doesn't raise depth_ itself,
// as GoTo, its caller, already holds it.
void TweenManager::ApplyValue(Data& d, float eased) {
    if (!d.set) return;
    const glm::vec4 v = d.from + (d.to - d.from) * eased;
    Guarded([&] { d.set(v); });
}

// Puts a tween at an absolute time, delay included, and fires whatever that brings about. Going
// back is allowed, which sequences rely on. Game code may kill the tween at nearly every step,
// hence the repeated alive checks. They are enough without comparing generations, since a dead
// slot can't be handed out again while depth_ is above zero.
void TweenManager::GoTo(std::uint32_t index, double position) {
    Data* d = At(index);
    if (!d->alive) return;
    ++depth_;
    d->busy = true;
    // Restores busy and depth_ on every return path. The flush may run here, so nothing after it
    // may rely on the slot's callbacks.
    struct Guard {
        TweenManager* m;
        Data* d;
        ~Guard() {
            d->busy = false;
            if (--m->depth_ == 0) m->FlushFrees();
        }
    } guard{this, d};

    d->position = position;
    if (position < d->delay) {
        // Moved back before its start inside a sequence: show the start again.
        if (d->started && !d->isSequence) ApplyValue(*d, EaseValue(d->ease, 0.0f));
        return;
    }
    if (!d->started) {
        d->started = true;
        // The start value is read once, on the first step past the delay and before onStart, so
        // changes made to the value during the delay are picked up.
        if (!d->isSequence && !d->hasFrom && d->get) Guarded([d] { d->from = d->get(); });
        Call(d->onStart);
        if (!d->alive) return;
    }

    // With a delay of 0.5, a duration of 2 and 3 loops, position 3 gives local 2.5, loop 1 and
    // progress 0.25; under Yoyo loop 1 runs backward, so t is 0.75. At position 6.5 the tween is
    // done, in loop 2 with progress 1.
    const double local = position - d->delay;
    const double duration = d->duration;
    const int loops = d->loops;
    bool done = false;
    int loop = 0;
    float progress = 1.0f;
    // Handled apart to avoid dividing by zero. The value goes straight to its end; an endless
    // tween without length stays there and never counts as done.
    if (duration <= 0.0) {
        done = loops >= 0;
        loop = loops >= 0 ? loops - 1 : 0;
    } else if (loops >= 0 && local >= duration * loops) {
        done = true;
        loop = loops - 1;
    } else {
        loop = static_cast<int>(std::floor(local / duration));
        progress = static_cast<float>(std::clamp((local - loop * duration) / duration, 0.0, 1.0));
    }
    // Odd loops run backward, so a Yoyo tween with an even number of loops finishes at its start
    // value.
    const bool backward = d->loopType == LoopType::Yoyo && (loop % 2) == 1;
    const float t = backward ? 1.0f - progress : progress;

    if (d->isSequence) {
        EvaluateSequence(*d, loop, EaseValue(d->ease, t) * d->duration);
    } else {
        ApplyValue(*d, EaseValue(d->ease, t));
    }
    if (!d->alive) return;
    Call(d->onUpdate);
    if (!d->alive) return;
    // One long step may cross several loop ends, and each gets its own call. Jumping to the end of
    // 3 loops makes two calls here and the third on completion.
    while (d->lastLoop < loop && d->alive) {
        ++d->lastLoop;
        Call(d->onStepComplete);
    }
    if (!d->alive) return;
    if (done && !d->completed) {
        d->completed = true;
        Call(d->onStepComplete);
        if (d->alive) Call(d->onComplete);
    } else if (!done) {
        // A sequence may move a finished child back; clearing the flag lets it complete again when
        // the next pass reaches its end.
        d->completed = false;
    }
    if (d->alive && d->completeRequested) {
        d->completeRequested = false;
        // Cleared before the call, since Kill would otherwise see the tween as busy and postpone
        // the request again.
        d->busy = false;
        Kill(index, true);
    }
}

// Moves the children from the last sequence time to the new one. When the loop changed in between,
// it first plays out the rest of the old loop, so that end values and callbacks near the end
// aren't lost.
void TweenManager::EvaluateSequence(Data& d, int loop, float local) {
    if (loop != d.seqLoop && d.seqLocal >= 0.0f) {
        if (d.loopType == LoopType::Restart) {
            // Finish the loop that ended, then put every child back to its start for the next one.
            MoveChildren(d, d.seqLocal, d.duration);
            if (!d.alive) return;
            MoveChildren(d, d.duration, 0.0f);
            if (!d.alive) return;
            d.seqLocal = -1.0f;
        } else {
            // The old loop ended at the far end if it ran forward and at 0 if backward. With a
            // duration of 2, going from 1.8 in loop 0 to 1.9 in loop 1 moves 1.8 to 2, then 2 to
            // 1.9, and a callback at 1.95 still fires.
            const float turn = (d.seqLoop % 2 == 0) ? d.duration : 0.0f;
            MoveChildren(d, d.seqLocal, turn);
            if (!d.alive) return;
            d.seqLocal = turn;
        }
    }
    d.seqLoop = loop;
    MoveChildren(d, d.seqLocal, local);
    if (d.alive) d.seqLocal = local;
}

void TweenManager::MoveChildren(Data& d, float from, float to) {
    const bool forward = to >= from;
    const std::size_t n = d.children.size();
    for (std::size_t k = 0; k < n && d.alive; ++k) {
        // Entries run in the order they were added, and in reverse when going back. If two
        // children write the same value, the earlier one then writes last on a rewind and its
        // start value is what remains.
        const std::size_t i = forward ? k : n - 1 - k;
        Child& c = d.children[i];
        const float start = c.start;
        if (c.index == kNone) {
            // Callbacks fire when the play head passes them going forward (one at 0 fires on the first step).
            if (forward && from < start && start <= to) {
                std::function<void()> cb = c.callback;  // the list may grow during the call
                Call(cb);
            }
            continue;
        }
        Data* child = At(c.index);
        if (!child->alive || child->generation != c.generation) continue;
        // A child starting at 1 with a span of 2 gets position 2 when the sequence reaches 5, and
        // again at 6, where the equality test below skips it. Finished children thus stop writing
        // their values. A child's own paused flag isn't consulted.
        const double target = std::min(static_cast<double>(to - start), Span(*child));
        if (target < 0.0 && !child->started) continue;
        const double clamped = std::max(0.0, target);
        if (clamped == child->position && child->started) continue;
        GoTo(c.index, clamped);
    }
}

void TweenManager::Kill(std::uint32_t index, bool complete) {
    Data* d = At(index);
    if (!d->alive) return;
    if (complete && !d->completed) {
        if (d->busy) {
            d->completeRequested = true;
            return;
        }
        if (d->loops < 0) {
            // An endless loop completes at the end of the forward loop it is in (or the next one).
            const double local = std::max(0.0, d->position - d->delay);
            // A Yoyo tween caught in a backward loop gets one more forward loop: 1.5 s into 1 s
            // loops, loopsDone goes from 1 to 2 and loops becomes 3, so it ends at its end value.
            int loopsDone = d->duration > 0.0f ? static_cast<int>(std::floor(local / d->duration)) : 0;
            if (d->loopType == LoopType::Yoyo && loopsDone % 2 == 1) ++loopsDone;
            d->loops = loopsDone + 1;
        }
        GoTo(index, Span(*d));
        if (!d->alive) return;
    }
    Release(index);
}

// Ends a tween and, for a sequence, its children. The slot is marked dead and its generation
// raised before any onKill runs, so inside that callback the handle already reads as inactive and
// a second kill does nothing.
void TweenManager::Release(std::uint32_t index) {
    Data* d = At(index);
    if (!d->alive) return;
    d->alive = false;
    ++d->generation;
    // On wrap-around 0 is skipped, as it stands for no tween.
    if (d->generation == 0) d->generation = 1;
    dirty_ = true;
    ++depth_;
    for (const Child& c : d->children)
        if (c.index != kNone && At(c.index)->generation == c.generation) Release(c.index);
    std::function<void()> onKill = std::move(d->onKill);
    d->onKill = nullptr;
    if (onKill) Guarded(onKill);
    pendingFree_.push_back(index);
    if (--depth_ == 0) FlushFrees();
}

void TweenManager::FlushFrees() {
    // Compacting active_ is put off until here because Update and KillWhere walk it by index, and
    // removing entries under them would make them skip tweens. The remaining order is kept.
    if (dirty_) {
        std::erase_if(active_, [this](std::uint32_t i) {
            const Data& d = *slots_[i];
            return !d.alive || d.inSequence;
        });
        dirty_ = false;
    }
    while (!pendingFree_.empty()) {
        const std::uint32_t index = pendingFree_.back();
        pendingFree_.pop_back();
        Data& d = *slots_[index];
        // Drop the callbacks and accessors now, keeping the generation so old handles stay dead.
        d.get = nullptr;
        d.set = nullptr;
        d.onStart = d.onUpdate = d.onStepComplete = d.onComplete = d.onKill = nullptr;
        d.children.clear();
        free_.push_back(index);
    }
}

void TweenManager::Update(float scaledDt, float unscaledDt) {
    if (active_.empty()) return;
    ++depth_;
    // The count is taken once, so tweens created by callbacks during this pass get their first
    // step in the next Update.
    const std::size_t n = active_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t index = active_[i];
        Data* d = At(index);
        if (!d->alive || d->inSequence || d->paused) continue;
        const float dt = d->time == TweenTime::Real ? unscaledDt : scaledDt;
        // A tween that hasn't started is stepped even when no time passes, so one without a delay
        // applies its start value while game time stands still.
        if (dt <= 0.0f && d->started) continue;
        GoTo(index, d->position + static_cast<double>(std::max(0.0f, dt)));
        if (d->alive && d->completed) Release(index);
    }
    if (--depth_ == 0) FlushFrees();
}

std::size_t TweenManager::ActiveCount() const {
    std::size_t n = 0;
    for (std::uint32_t i : active_) {
        const Data& d = *slots_[i];
        if (d.alive && !d.inSequence) ++n;
    }
    return n;
}

// Children are passed over, so a sequence is reached only through its own target, not through
// those of the tweens in it. Without anyTarget, a null target matches the tweens that have no
// target set.
int TweenManager::KillWhere(const void* target, bool anyTarget, bool complete) {
    int killed = 0;
    ++depth_;
    // Index loop over the tweens there now: kills run callbacks that may create tweens, which stay.
    const std::size_t n = active_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t index = active_[i];
        Data* d = At(index);
        if (!d->alive || d->inSequence || (!anyTarget && d->target != target)) continue;
        Kill(index, complete);
        ++killed;
    }
    if (--depth_ == 0) FlushFrees();
    return killed;
}

bool TweenManager::IsTweening(const void* target) const {
    for (std::uint32_t i : active_) {
        const Data& d = *slots_[i];
        if (d.alive && !d.inSequence && d.target == target) return true;
    }
    return false;
}

}  // namespace rieles
