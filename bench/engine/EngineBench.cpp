// Engine costs: component calls per frame, routine resumption, event dispatch, and whether an idle frame
// allocates. Each engine figure has a baseline measured in the same run (the same work done by hand), so
// the ratio shows what the engine adds.
#include <benchmark/benchmark.h>

#include <atomic>
#include <coroutine>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/core/Event.h"
#include "engine/routine/Routine.h"
#include "engine/scene/GameObject.h"

// Every allocation of the program is counted. (GCC takes the malloc/free pairs of these replacements for
// mismatched new/delete once it inlines them.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long long> g_allocations{0};
}
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace rieles {
namespace {

constexpr int kObjects = 1000;
constexpr int kPerObject = 3;
constexpr int kCalls = kObjects * kPerObject * 2;  // Update and LateUpdate

struct Counter : Component {
    long long* sink = nullptr;
    void Update() override { ++*sink; }
    void LateUpdate() override { ++*sink; }
};

void BuildCrowd(long long* sink) {
    for (int i = 0; i < kObjects; ++i) {
        GameObject* go = GameObject::Create("crowd");
        for (int j = 0; j < kPerObject; ++j) go->AddComponent<Counter>()->sink = sink;
    }
}

// One frame of 1,000 objects with 3 components each: 6,000 component calls.
void BM_FrameOfComponentCalls(benchmark::State& state) {
    Engine engine;
    HeadlessBackend headless(engine);
    long long sink = 0;
    BuildCrowd(&sink);
    headless.RunFrame();  // Start
    for (auto _ : state) headless.RunFrame();
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_FrameOfComponentCalls);

// Baseline: the same 6,000 virtual calls made by hand over a list of the components.
void BM_Baseline_DirectVirtualCalls(benchmark::State& state) {
    struct Plain {
        virtual ~Plain() = default;
        virtual void Update() = 0;
        virtual void LateUpdate() = 0;
    };
    struct PlainCounter : Plain {
        long long* sink;
        explicit PlainCounter(long long* s) : sink(s) {}
        void Update() override { ++*sink; }
        void LateUpdate() override { ++*sink; }
    };
    long long sink = 0;
    std::vector<std::unique_ptr<Plain>> all;
    for (int i = 0; i < kObjects * kPerObject; ++i) all.push_back(std::make_unique<PlainCounter>(&sink));
    for (auto _ : state) {
        for (auto& p : all) p->Update();
        for (auto& p : all) p->LateUpdate();
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_Baseline_DirectVirtualCalls);

constexpr int kRoutines = 1000;

struct Host : Component {};

Routine EveryFrame(long long* sink) {
    for (;;) {
        ++*sink;
        co_await NextFrame{};
    }
}

// 1,000 routines each resumed once per frame (the frame has no other work).
void BM_RoutineResume(benchmark::State& state) {
    Engine engine;
    HeadlessBackend headless(engine);
    long long sink = 0;
    Host* host = GameObject::Create("host")->AddComponent<Host>();
    for (int i = 0; i < kRoutines; ++i) host->StartRoutine(EveryFrame(&sink));
    headless.RunFrame();
    for (auto _ : state) headless.RunFrame();
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kRoutines);
}
BENCHMARK(BM_RoutineResume);

// Baseline: the same number of bare coroutine resumptions by hand.
struct Bare {
    struct promise_type {
        Bare get_return_object() { return Bare{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> h;
};
Bare BareLoop(long long* sink) {
    for (;;) {
        ++*sink;
        co_await std::suspend_always{};
    }
}

void BM_Baseline_BareCoroutineResume(benchmark::State& state) {
    long long sink = 0;
    std::vector<Bare> all;
    for (int i = 0; i < kRoutines; ++i) all.push_back(BareLoop(&sink));
    for (auto _ : state)
        for (Bare& b : all) b.h.resume();
    for (Bare& b : all) b.h.destroy();
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kRoutines);
}
BENCHMARK(BM_Baseline_BareCoroutineResume);

// One dispatch of Event<int> to 10 listeners.
void BM_EventDispatch10(benchmark::State& state) {
    Event<int> ev;
    long long sink = 0;
    for (int i = 0; i < 10; ++i) ev.AddListener([&sink](int v) { sink += v; });
    for (auto _ : state) ev.Invoke(1);
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventDispatch10);

// Baseline: ten std::function calls from a vector.
void BM_Baseline_TenFunctionCalls(benchmark::State& state) {
    std::vector<std::function<void(int)>> fns;
    long long sink = 0;
    for (int i = 0; i < 10; ++i) fns.emplace_back([&sink](int v) { sink += v; });
    for (auto _ : state)
        for (auto& f : fns) f(1);
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_TenFunctionCalls);

// Looks things up every frame, as some components do.
struct Looker : Component {
    void Update() override {
        benchmark::DoNotOptimize(FindObjectOfType<Host>());
        benchmark::DoNotOptimize(GameObject::Find("host"));
        benchmark::DoNotOptimize(GameObject::FindWithTag("Player"));
    }
};

// An idle frame: the crowd, a routine waiting game seconds and one waiting on a condition, a component
// looking objects up, no input. Reports the allocations per frame (expected: 0).
void BM_IdleFrameAllocations(benchmark::State& state) {
    Engine engine;
    HeadlessBackend headless(engine);
    long long sink = 0;
    BuildCrowd(&sink);
    Host* host = GameObject::Create("host")->AddComponent<Host>();
    GameObject::Create("looker")->AddComponent<Looker>();
    auto waiter = []() -> Routine { co_await WaitForSeconds{1e9f}; };
    bool never = false;
    auto watcher = [&never]() -> Routine { co_await WaitUntil{[&never] { return never; }}; };
    host->StartRoutine(waiter());
    host->StartRoutine(watcher());
    headless.RunFrames(3);
    const long long before = g_allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        headless.RunFrame();
        ++frames;
    }
    const long long allocations = g_allocations.load() - before;
    state.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
    state.counters["allocs_total"] = static_cast<double>(allocations);
}
BENCHMARK(BM_IdleFrameAllocations);

}  // namespace
}  // namespace rieles

BENCHMARK_MAIN();
