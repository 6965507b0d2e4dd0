// Tween stepping cost: 1000 endless yoyo float tweens stepped by the manager, against a baseline that does
// the same work by hand in the same run (per tween: advance, find the loop and its direction, ease,
// interpolate, call the setter through a std::function).
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/anim/Tween.h"

namespace rieles {
namespace {

constexpr int kTweens = 1000;

void BM_TweenBaselineByHand(benchmark::State& state) {
    std::vector<float> values(kTweens, 0.0f);
    std::vector<std::function<void(float)>> setters;
    for (float& v : values) setters.emplace_back([&v](float x) { v = x; });
    std::vector<double> positions(kTweens, 0.0);
    for (auto _ : state) {
        for (int i = 0; i < kTweens; ++i) {
            const double p = positions[i] += 0.001;
            const int loop = static_cast<int>(std::floor(p));
            float t = static_cast<float>(p - loop);
            if (loop % 2 == 1) t = 1.0f - t;
            setters[i](0.0f + (100.0f - 0.0f) * EaseValue(kDefaultEase, t));
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_TweenBaselineByHand);

void BM_TweenManagerStep(benchmark::State& state) {
    Tweens::KillAll();
    std::vector<float> values(kTweens, 0.0f);
    for (float& v : values)
        Tweens::ToFloat([&v] { return v; }, [&v](float x) { v = x; }, 100.0f, 1.0f).SetLoops(-1, LoopType::Yoyo);
    for (auto _ : state) {
        TweenManager::Instance().Update(0.001f, 0.001f);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kTweens);
    Tweens::KillAll();
}
BENCHMARK(BM_TweenManagerStep);

void BM_TweenManagerIdle(benchmark::State& state) {
    Tweens::KillAll();
    for (auto _ : state) TweenManager::Instance().Update(0.016f, 0.016f);
}
BENCHMARK(BM_TweenManagerIdle);

}  // namespace
}  // namespace rieles
