/*
 * Runs coroutines across frames from one list of entries. Start takes over a coroutine and resumes
 * it to its first wait; each co_await records what it waits for in the promise of the innermost
 * routine. Two passes, one for ordinary waits and one for the end of the frame, ask Ready about
 * that promise and call Resume when it agrees. Finish frees the frames but leaves an empty entry
 * behind, and Compact erases such entries only when no pass or Resume is on the stack, so indices
 * stay valid while routines start and stop each other.
 */
#include "engine/routine/Routine.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

namespace rieles {
namespace {

// Set while the end-of-frame waits are resumed: a routine that waits for the end of the frame from there
// means the end of the next frame.
bool g_inEndOfFrame = false;

// Waits measured in seconds accept this much rounding of the summed frame steps.
constexpr double kTimeTolerance = 1e-9;

void LogEscaped(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& ex) {
        Log::Error("A routine ended with an exception: {}", ex.what());
    } catch (...) {
        Log::Error("A routine ended with an exception of unknown type");
    }
}

}  // namespace

Routine::promise_type::WaitAwaiter Routine::promise_type::Begin(WaitKind kind) {
    wait = kind;
    waitFrame = Time::FrameCount();
    // Ready needs frame >= waitFrame for this kind, so a wait begun in the end-of-frame pass of
    // frame 10 stores 11 and is not resumed again in the same pass.
    if (kind == WaitKind::EndOfFrame && g_inEndOfFrame) ++waitFrame;
    return WaitAwaiter{this};
}

Routine::promise_type::WaitAwaiter Routine::promise_type::await_transform(NextFrame) {
    return Begin(WaitKind::NextFrame);
}
Routine::promise_type::WaitAwaiter Routine::promise_type::await_transform(WaitForEndOfFrame) {
    return Begin(WaitKind::EndOfFrame);
}
Routine::promise_type::WaitAwaiter Routine::promise_type::await_transform(WaitForSeconds w) {
    waitTarget = Time::GameTime() + static_cast<double>(w.seconds);
    return Begin(WaitKind::GameSeconds);
}
Routine::promise_type::WaitAwaiter Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    waitTarget = Time::RealtimeSinceStartup() + static_cast<double>(w.seconds);
    return Begin(WaitKind::RealSeconds);
}
Routine::promise_type::WaitAwaiter Routine::promise_type::await_transform(WaitUntil w) {
    waitCondition = w.condition;
    return Begin(WaitKind::Until);
}
Routine::promise_type::WaitAwaiter Routine::promise_type::await_transform(WaitWhile w) {
    waitCondition = w.condition;
    return Begin(WaitKind::While);
}
Routine::promise_type::WaitAwaiter Routine::promise_type::await_transform(RoutineHandle h) {
    waitRoutine = h.id;
    return Begin(WaitKind::Routine);
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    // A nested routine hands control straight back to its caller, within the same Resume. The
    // root's leaf must move back first, because the scheduler reads the caller's next wait through
    // it. A root has no parent: the no-op handle returns control to Resume, which finds it done.
    if (p.parent) {
        p.root.promise().leaf = p.parent;
        return p.parent;
    }
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::promise_type::NestedAwaiter::await_suspend(Handle awaiting) noexcept {
    promise_type& c = child.promise();
    c.parent = awaiting;
    // The root is passed down the chain: if A awaits B and B awaits C, C's root is A and A's leaf
    // is C. Returning the child starts it at once, without waiting for a frame.
    c.root = awaiting.promise().root;
    c.root.promise().leaf = child;
    return child;
}

void Routine::promise_type::NestedAwaiter::await_resume() {
    if (!child) return;
    // The error lives in the child's promise, so it is moved out before the frame is destroyed and
    // rethrown after.
    std::exception_ptr error = std::move(child.promise().error);
    child.destroy();
    child = {};
    if (error) std::rethrow_exception(error);
}

RoutineScheduler::RoutineScheduler() { entries_.reserve(64); }

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    h.promise().root = h;
    h.promise().leaf = h;
    Entry e;
    e.id = ++nextId_;
    e.owner = owner;
    e.root = h;
    entries_.push_back(e);
    if (owner != nullptr) ++owner->routines_;
    const RoutineHandle handle{e.id};
    // Runs user code that can grow entries_, so the handle is built beforehand. The routine may
    // already have ended when Start returns; its handle is then non-empty but IsRunning says
    // false.
    Resume(entries_.size() - 1);
    return handle;
}

void RoutineScheduler::Resume(std::size_t index) {
    ++depth_;
    Routine::Handle leaf = entries_[index].root.promise().leaf;
    leaf.promise().wait = WaitKind::None;  // the next wait sets its own fields
    entries_[index].running = true;
    leaf.resume();
    // The routine may have started others, so the vector may have grown: index again.
    Entry& e = entries_[index];
    e.running = false;
    if (e.root.done()) {
        if (e.root.promise().error) LogEscaped(e.root.promise().error);
        Finish(e);
    } else if (e.stopRequested) {
        Finish(e);
    }
    --depth_;
}

void RoutineScheduler::Finish(Entry& e) {
    // The entry is emptied before any frame is destroyed, so destructors of the routine's locals
    // that call back into the scheduler see it as ended.
    Routine::Handle root = std::exchange(e.root, {});
    if (e.owner != nullptr && e.owner->routines_ > 0) --e.owner->routines_;
    e.owner = nullptr;
    dirty_ = true;
    if (!root) return;
    // Nested routines belong to the awaiters in their callers' frames: free the chain innermost first.
    Routine::Handle h = root.promise().leaf;
    while (h && h != root) {
        // The awaiter has no destructor that frees its child, so destroying only the root would
        // leak the nested frames. The parent is read before its holder goes: for A awaiting B
        // awaiting C, the order is C, B, A.
        Routine::Handle parent = h.promise().parent;
        h.destroy();
        h = parent;
    }
    root.destroy();
}

void RoutineScheduler::Stop(RoutineHandle h) {
    if (!h) return;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.id != h.id || !e.root) continue;
        if (e.running)
            e.stopRequested = true;
        else
            Finish(e);
        break;
    }
    Compact();
}

void RoutineScheduler::StopAll(const Component* owner) {
    // Ownerless routines are not reached from here; only Stop and StopEverything end those. The
    // owner's count spares a scan when it has none.
    if (owner == nullptr || owner->routines_ == 0) return;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.owner != owner || !e.root) continue;
        if (e.running)
            e.stopRequested = true;
        else
            Finish(entries_[i]);
    }
    Compact();
}

void RoutineScheduler::StopEverything() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (!e.root) continue;
        if (e.running)
            e.stopRequested = true;
        else
            Finish(entries_[i]);
    }
    Compact();
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
    if (!h) return false;
    for (const Entry& e : entries_)
        if (e.id == h.id) return static_cast<bool>(e.root);
    return false;
}

std::size_t RoutineScheduler::RunningCount() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return static_cast<bool>(e.root); }));
}

bool RoutineScheduler::Ready(const Routine::promise_type& p, bool endOfFrame, std::uint64_t frame) const {
    if (p.wait == WaitKind::EndOfFrame) return endOfFrame && frame >= p.waitFrame;
    // Ordinary waits begun in frame 10 are first considered in frame 11, even for zero seconds or
    // a condition that already holds.
    if (endOfFrame || frame <= p.waitFrame) return false;
    switch (p.wait) {
        case WaitKind::None:
        case WaitKind::NextFrame: return true;
        // Without the tolerance, ten steps of 0.1 add up to just under 1.0 in double and a
        // one-second wait would cost an extra frame.
        case WaitKind::GameSeconds: return Time::GameTime() + kTimeTolerance >= p.waitTarget;
        case WaitKind::RealSeconds: return Time::RealtimeSinceStartup() + kTimeTolerance >= p.waitTarget;
        // An empty condition ends the wait for both kinds, instead of blocking the routine
        // forever.
        case WaitKind::Until: return !p.waitCondition || p.waitCondition();
        case WaitKind::While: return !p.waitCondition || !p.waitCondition();
        // Ids are not reused, so an ended or empty handle simply reads as finished. If the awaited
        // routine ends earlier in this pass, a waiter further down the list resumes in the same
        // frame; one above it resumes in the next.
        case WaitKind::Routine: return !IsRunning(RoutineHandle{p.waitRoutine});
        case WaitKind::EndOfFrame: break;
    }
    return false;
}

void RoutineScheduler::ResumeFrameWaits() {
    ++depth_;
    const std::uint64_t frame = Time::FrameCount();
    // The count is fixed before the loop: routines started during the pass have already run to
    // their first wait and are left for a later pass. The raised depth_ keeps stopped entries in
    // place, so `i` keeps its meaning.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Entry& e = entries_[i];
        if (!e.root || e.running) continue;
        if (Ready(e.root.promise().leaf.promise(), false, frame)) Resume(i);
    }
    --depth_;
    Compact();
}

void RoutineScheduler::ResumeEndOfFrameWaits() {
    ++depth_;
    // Begin reads this flag, so it must cover the whole loop, including routines newly started
    // from it.
    g_inEndOfFrame = true;
    const std::uint64_t frame = Time::FrameCount();
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Entry& e = entries_[i];
        if (!e.root || e.running) continue;
        if (Ready(e.root.promise().leaf.promise(), true, frame)) Resume(i);
    }
    g_inEndOfFrame = false;
    --depth_;
    Compact();
}

void RoutineScheduler::Compact() {
    // Erasing shifts the entries, which would break the index held by a Resume or pass further up
    // the stack. The outermost pass calls this again after lowering depth_ to 0.
    if (depth_ != 0 || !dirty_) return;
    std::erase_if(entries_, [](const Entry& e) { return !e.root; });
    dirty_ = false;
}

}  // namespace rieles
