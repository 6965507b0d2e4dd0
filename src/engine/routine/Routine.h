#pragma once
// Routines: work that spans frames, written as C++20 coroutines and started on a component.
//
//     Routine Parpadear(float s) {
//         co_await WaitForSeconds{s};            // game seconds (stop while the time scale is 0)
//         co_await WaitForSecondsRealtime{0.5f}; // real seconds
//         co_await NextFrame{};                  // the next frame, after every Update
//         co_await WaitForEndOfFrame{};          // late in this frame, after LateUpdate and drawing
//         co_await WaitUntil{[&] { return listo; }};
//         co_await WaitWhile{[&] { return cargando; }};
//         co_await OtraRutina();                 // runs the other one inside this one and waits for it
//         co_await handle;                       // waits for a routine started separately
//     }
//     RoutineHandle h = StartRoutine(Parpadear(1.0f));
//
// A started routine runs at once up to its first wait. Every wait except WaitForEndOfFrame lasts at least
// until the next frame; waits are checked once per frame after all Update calls. A routine ends when it
// returns, when it is stopped (StopRoutine, StopAllRoutines), when its component is destroyed and when the
// component's object is deactivated. Disabling only the component does not stop it. An exception that
// escapes a routine is logged and ends it (a nested routine's exception reaches the routine awaiting it).

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <type_traits>
#include <utility>
#include <vector>

namespace rieles {

class Component;

struct NextFrame {};
struct WaitForEndOfFrame {};
struct WaitForSeconds {
    float seconds;
};
struct WaitForSecondsRealtime {
    float seconds;
};
// The condition of WaitUntil / WaitWhile: a small callable kept by value, with no allocation.
//
// It must be trivially copyable: capture by reference, `this`, pointers or plain numbers, as in
// [&] { return listo; } or [op = op.get()] { return op->IsDone(); }. (The compilers we build with destroy
// some temporaries of a co_await expression twice; a condition that owned something, such as a shared
// pointer, would be released twice. The requirement turns that into a compile error.)
class Condition {
public:
    Condition() = default;
    template <typename F>
        requires(!std::is_same_v<std::decay_t<F>, Condition> && std::is_invocable_r_v<bool, const F&>)
    Condition(F f) {  // NOLINT: implicit on purpose, so WaitUntil{[&] { ... }} reads naturally
        static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                      "a routine's wait condition must capture only references, pointers or plain values");
        static_assert(sizeof(F) <= kSize && alignof(F) <= alignof(std::max_align_t),
                      "a routine's wait condition captures too much: capture a reference to a struct instead");
        std::memcpy(storage_, &f, sizeof(F));
        call_ = [](const void* p) -> bool { return (*static_cast<const F*>(p))(); };
    }
    explicit operator bool() const { return call_ != nullptr; }
    bool operator()() const { return call_ == nullptr || call_(storage_); }

private:
    static constexpr std::size_t kSize = 64;
    alignas(std::max_align_t) unsigned char storage_[kSize] = {};
    bool (*call_)(const void*) = nullptr;
};

struct WaitUntil {
    Condition condition;
};
struct WaitWhile {
    Condition condition;
};

// Identifies a started routine. Empty (id 0) when starting failed.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

enum class WaitKind : std::uint8_t { None, NextFrame, EndOfFrame, GameSeconds, RealSeconds, Until, While, Routine };

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        // What the innermost running routine waits for.
        WaitKind wait = WaitKind::None;
        std::uint64_t waitFrame = 0;  // frame in which the wait began
        double waitTarget = 0.0;
        std::uint64_t waitRoutine = 0;
        Condition waitCondition;

        Handle root;    // the outermost routine of this chain
        Handle leaf;    // (root only) the innermost routine now running
        Handle parent;  // the routine awaiting this one inline, if any
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct WaitAwaiter {
            promise_type* self;
            bool await_ready() const noexcept { return false; }
            void await_suspend(Handle) const noexcept {}
            void await_resume() const noexcept {}
        };
        WaitAwaiter await_transform(NextFrame);
        WaitAwaiter await_transform(WaitForEndOfFrame);
        WaitAwaiter await_transform(WaitForSeconds w);
        WaitAwaiter await_transform(WaitForSecondsRealtime w);
        WaitAwaiter await_transform(WaitUntil w);
        WaitAwaiter await_transform(WaitWhile w);
        WaitAwaiter await_transform(RoutineHandle h);

        // The awaiter owns the nested routine (the Routine object is left empty): it frees it once it
        // has finished, and the scheduler frees a chain that is stopped midway.
        struct NestedAwaiter {
            Handle child;
            bool await_ready() const noexcept { return !child; }
            std::coroutine_handle<> await_suspend(Handle awaiting) noexcept;
            void await_resume();
        };
        NestedAwaiter await_transform(Routine&& nested) { return NestedAwaiter{nested.Release()}; }
        NestedAwaiter await_transform(Routine& nested) { return NestedAwaiter{nested.Release()}; }

    private:
        WaitAwaiter Begin(WaitKind kind);
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    // Hands the coroutine over to the scheduler.
    Handle Release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle h) : handle_(h) {}
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// The per-engine list of running routines. Components start routines through Component::StartRoutine.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(RoutineHandle h);
    void StopAll(const Component* owner);
    void StopEverything();
    bool IsRunning(RoutineHandle h) const;
    std::size_t RunningCount() const;

    // After every Update of the frame: routines waiting for a frame, seconds or a condition.
    void ResumeFrameWaits();
    // Late in the frame: routines waiting for the end of the frame.
    void ResumeEndOfFrameWaits();

private:
    struct Entry {
        std::uint64_t id = 0;
        Component* owner = nullptr;
        Routine::Handle root;
        bool running = false;
        bool stopRequested = false;
    };
    void Resume(std::size_t index);
    void Finish(Entry& e);
    void Compact();
    bool Ready(const Routine::promise_type& leaf, bool endOfFrame, std::uint64_t frame) const;

    std::vector<Entry> entries_;
    std::uint64_t nextId_ = 0;
    int depth_ = 0;
    bool dirty_ = false;
    bool inEndOfFrame_ = false;
};

}  // namespace rieles
