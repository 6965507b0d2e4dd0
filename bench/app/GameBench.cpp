// `bench_app`: the whole game headless, timed by the wall clock, figures as ratios against the idle menu frame
// measured in the same run:
//   - start-up (services, persistent objects, logos on the simulated clock) to the first menu frame;
//   - the idle menu's frame cost and its heap allocations per frame (goal 0);
//   - the longest frame of the menu-to-level transition against the median idle menu frame (goal <= 3x);
//   - from pressing play to the frame whose level clock reaches the first note (simulated seconds and frames).
// Run it from the build tree (it needs the game's data files): build/bench/app/bench_app

#include "app/EscenaDeCancion.h"
#include "app/GlobalManager.h"
#include "engine/Engine.h"
#include "engine/audio/Audio.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "gameplay/EscenaGameplay.h"
#include "level/LevelData.h"
#include "progress/TransicionManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <vector>

#include "ContarAsignaciones.h"

using rieles::bench::gAllocs;

namespace rieles {
namespace {

using Reloj = std::chrono::steady_clock;

double Ms(Reloj::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Mediana(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool En(const char* nombre) {
    const Scene* s = SceneManager::GetActiveScene();
    return s && s->name() == nombre && !TransicionManager::Bloqueado();
}

int Correr() {
    const auto datos = std::filesystem::temp_directory_path() / ("rieles-bench-app-" + std::to_string(::getpid()));
    Paths::SetDataDir(datos / "data");
    Paths::SetConfigDir(datos / "config");
    Engine engine;
    HeadlessBackend headless(engine);
    // One frame of the main thread. The silent audio device mixes lazily, all the audio since its last use at
    // once (a stall of seconds of mixing in whatever frame next plays a sound); a window's device mixes on its
    // own thread. So the device is brought up to date after every frame, outside the timed part.
    auto cuadro = [&] {
        const auto t = Reloj::now();
        headless.RunFrame();
        const double ms = Ms(Reloj::now() - t);
        Audio::Device()->Sync();
        return ms;
    };

    const auto inicio = Reloj::now();
    app::GlobalManager global({});
    std::string error;
    if (!global.StartManager(&error)) {
        std::fprintf(stderr, "bench_app: %s\n", error.c_str());
        return 1;
    }
    int cuadrosArranque = 0;
    while (!(SceneManager::GetActiveScene() && SceneManager::GetActiveScene()->name() == std::string("MenuScene")) &&
           cuadrosArranque < 100000) {
        cuadro();
        ++cuadrosArranque;
    }
    const double arranqueMs = Ms(Reloj::now() - inicio);
    const double arranqueSimulado = Time::UnscaledTime();
    while (!En("MenuScene")) cuadro();

    // The idle menu: nothing changes.
    for (int i = 0; i < 60; ++i) cuadro();
    constexpr int kQuieto = 600;
    std::vector<double> quieto;
    quieto.reserve(kQuieto);  // the bench's own bookkeeping allocates nothing while it counts
    const std::size_t a0 = gAllocs.load();
    for (int i = 0; i < kQuieto; ++i) quieto.push_back(cuadro());
    const std::size_t allocsQuieto = gAllocs.load() - a0;
    const double allocsPorCuadro = static_cast<double>(allocsQuieto) / kQuieto;
    const double mediana = Mediana(quieto);

    // Play: Return on the focused card, then the transition to the level and its first note.
    InputInjector::KeyDown(KeyCode::Return, Time::RealtimeSinceStartup());
    const double pulsado = Time::UnscaledTime();
    double peor = 0.0;
    const char* fasePeor = "";
    int cuadrosHastaNota = 0;
    bool soltada = false;
    double relojArranca = -1.0;
    for (; cuadrosHastaNota < 20000; ++cuadrosHastaNota) {
        const double ms = cuadro();
        if (!soltada) {
            InputInjector::KeyUp(KeyCode::Return, Time::RealtimeSinceStartup());
            soltada = true;
        }
        if (TransicionManager::Bloqueado() && ms > peor) {
            peor = ms;
            const auto& ao = TransicionManager::Ao();
            fasePeor = !ao ? "outside the background load" : ao->Progress() < 0.9f ? "loading" : "the scene built, held or woken";
        }
        auto* c = FindObjectOfType<app::EscenaDeCancion>();
        EscenaGameplay* e = c ? c->Escena() : nullptr;
        if (!e || !e->gameplay.levelData || e->gameplay.levelData->notasLevel.empty()) continue;
        if (relojArranca < 0.0 && e->reloj.IsPlaying()) relojArranca = Time::UnscaledTime();
        if (e->reloj.Time() >= e->gameplay.levelData->notasLevel.front()->segundo) break;
    }
    const double hastaNota = Time::UnscaledTime() - pulsado;

    std::printf("start-up to the first menu frame: %.1f ms wall (%d frames, %.2f s of simulated clock, the logos' "
                "fades included)\n",
                arranqueMs, cuadrosArranque, arranqueSimulado);
    std::printf("idle menu frame: median %.3f ms, %.2f heap allocations per frame (%zu in %d frames)\n", mediana,
                allocsPorCuadro, allocsQuieto, kQuieto);
    std::printf("menu-to-level transition: longest frame %.3f ms = %.1fx the median idle menu frame (%s)\n", peor,
                peor / std::max(mediana, 1e-6), fasePeor);
    std::printf("play pressed to the first note's frame: %.2f s simulated (%d frames; the level clock started "
                "%.2f s after the press: 2 s delay, in-animation, 0.7 s hold, out-animation)\n",
                hastaNota, cuadrosHastaNota, relojArranca - pulsado);
    std::error_code ec;
    std::filesystem::remove_all(datos, ec);
    return 0;
}

}  // namespace
}  // namespace rieles

int main() { return rieles::Correr(); }
