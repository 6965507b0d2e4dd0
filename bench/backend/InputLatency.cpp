// How late a key press is stamped in the window: key presses go through XTest to the game's window at known
// moments (random phases of the frame), the window's frame loop runs as the game's does (events, the
// engine's frame, present, frame cap), and each press's stamp as the game reads it (Input::KeyTime on the
// frame that reports it) is compared with the moment it was sent. Prints stamp − press (mean, p99, max in ms)
// at 60, 144 and 240 frames a second with vsync asked for, and uncapped with vsync off; the baseline of the
// same run is SDL's own stamp (the moment the frame pumped the event).
//
// Runs on a private Xvfb unless DISPLAY is set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/VirtualDisplay.h"
#include "engine/Engine.h"
#include "engine/input/Input.h"

// Last: the X headers define names (None, KeyCode) that the engine's headers use.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr int kPresses = 60;

bool EnsureDisplay(std::string* error) {
    if (std::getenv("DISPLAY")) return true;
    if (rieles::sdl::VirtualDisplay::Shared(error)) return true;
    if (error->empty()) *error = "no display and no Xvfb";
    return false;
}

void Latency(benchmark::State& state, double fps, bool vsync, bool serverTimes) {
    std::string error;
    if (!EnsureDisplay(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    rieles::Engine engine;
    rieles::sdl::WindowOptions o;
    o.width = 320;
    o.height = 240;
    o.resizable = false;
    o.vsync = vsync;
    rieles::sdl::SdlBackend backend(engine, o, fps);
    if (!backend.ok()) {
        state.SkipWithError(backend.error().c_str());
        return;
    }
    backend.input().SetServerTimes(serverTimes);
    Display* x = XOpenDisplay(nullptr);
    int ev = 0, er = 0, major = 0, minor = 0;
    if (!x || !XTestQueryExtension(x, &ev, &er, &major, &minor)) {
        if (x) XCloseDisplay(x);
        state.SkipWithError("the display has no XTest");
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_GetWindowWMInfo(backend.window().handle(), &info);
    for (int i = 0; i < 30; ++i) backend.Step();  // mapped and settled
    XSetInputFocus(x, info.info.x11.window, RevertToParent, CurrentTime);
    XSync(x, False);
    for (int i = 0; i < 5; ++i) backend.Step();
    const KeyCode key = XKeysymToKeycode(x, XK_a);

    std::vector<double> late;
    for (auto _ : state) {
        std::vector<double> sent;
        std::atomic<bool> done{false};
        auto& input = backend.input();
        std::thread presser([&] {
            std::mt19937 rng(7);
            std::uniform_real_distribution<double> gap(0.030, 0.060);
            for (int i = 0; i < kPresses; ++i) {
                std::this_thread::sleep_for(std::chrono::duration<double>(gap(rng)));
                const double t = input.Now();
                XTestFakeKeyEvent(x, key, True, 0);
                XFlush(x);
                sent.push_back(t);
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
                XTestFakeKeyEvent(x, key, False, 0);
                XFlush(x);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            done = true;
        });
        std::vector<double> stamps;
        while (!done) {
            backend.Step();
            if (rieles::Input::GetKeyDown(rieles::KeyCode::A)) stamps.push_back(rieles::Input::KeyTime(rieles::KeyCode::A));
        }
        presser.join();
        if (stamps.size() != sent.size()) {
            state.SkipWithError(("presses seen: " + std::to_string(stamps.size()) + " of " + std::to_string(sent.size())).c_str());
            break;
        }
        for (std::size_t i = 0; i < sent.size(); ++i) late.push_back((stamps[i] - sent[i]) * 1000.0);
    }
    XCloseDisplay(x);
    if (late.empty()) return;
    double sum = 0.0;
    for (double d : late) sum += d;
    std::sort(late.begin(), late.end());
    const auto p99 = late[std::min(late.size() - 1, static_cast<std::size_t>(static_cast<double>(late.size()) * 0.99))];
    state.counters["mean_ms"] = sum / static_cast<double>(late.size());
    state.counters["p99_ms"] = p99;
    state.counters["max_ms"] = late.back();
    state.counters["min_ms"] = late.front();
}

void BM_Latency(benchmark::State& s) {
    Latency(s, static_cast<double>(s.range(0)), s.range(0) > 0, s.range(1) != 0);
}
// Args: frames a second (0: uncapped, vsync off), server times (1) or SDL's pump stamps (0).
BENCHMARK(BM_Latency)
    ->ArgNames({"fps", "server_times"})
    ->Args({60, 0})
    ->Args({60, 1})
    ->Args({144, 1})
    ->Args({240, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
