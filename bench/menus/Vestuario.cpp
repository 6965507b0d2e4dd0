// Frame cost of the wardrobe screen on the headless engine against the idle home screen of the same menu,
// measured in the same run (BM_MenuHomeIdle is the baseline): the wardrobe at rest (the dressed character on its
// stage, the tabs, the carousel of garment buttons and the layer in front of the character), and the wardrobe
// while its carousel steps every 20 frames (slide, preview put on the character). Heap allocations per frame
// are counted too.
#include <benchmark/benchmark.h>


#include "engine/Engine.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "engine/render/Camera.h"
#include "menus/ConstruirMenu.h"
#include "menus/ropa/ControlSliderRopa.h"
#include "progress/CampaniaData.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"

#include "ContarAsignaciones.h"

namespace rieles {
namespace {

struct Menu {
    Engine engine;
    HeadlessBackend headless{engine};
    Camera camara;
    MenuConstruido m;
    explicit Menu(int pantalla) {
        GlobalData::ResetState();
        MngSkin::Reset();
        SaveManager::save = std::make_unique<SaveData>();
        auto* global = GameObject::Create("GlobalData")->AddComponent<GlobalData>();
        global->campania = std::make_shared<CampaniaData>();
        global->campania->nivelesDeCampania.resize(10);
        auto text = Files::ReadFile(Paths::AssetsDir() / "clothes.json");
        if (auto list = text ? RopaList::FromJson(*text) : std::nullopt)
            global->ropaList = std::make_shared<const RopaList>(std::move(*list));
        camara.pixelWidth = 1280;
        camara.pixelHeight = 720;
        camara.fieldOfView = 30.0f;
        Camera::SetMain(&camara);
        headless.RunFrame();
        m = ConstruirMenu({.pantalla = {1280, 720}});
        headless.RunFrames(3);
        m.menu->ChangeActiveScreen(pantalla);
        headless.RunFrames(90);  // the slide and the framing have come to rest
    }
    ~Menu() {
        Camera::SetMain(nullptr);
        SaveManager::save.reset();
        GlobalData::ResetState();
        MngSkin::Reset();
    }
};

void Correr(benchmark::State& state, Menu& menu, int pasoCada) {
    std::size_t allocs = 0, frames = 0;
    int k = 0;
    for (auto _ : state) {
        if (pasoCada > 0 && ++k % pasoCada == 0) menu.m.ropa.carrusel->Navegar(+1);
        const std::size_t antes = bench::gAllocs.load(std::memory_order_relaxed);
        menu.headless.RunFrames(1);
        allocs += bench::gAllocs.load(std::memory_order_relaxed) - antes;
        ++frames;
    }
    state.counters["allocs/frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
}

void BM_MenuHomeIdle(benchmark::State& state) {
    Menu menu(MainMenuManager::kPantallaHome);
    Correr(state, menu, 0);
}
BENCHMARK(BM_MenuHomeIdle)->Unit(benchmark::kMicrosecond);

void BM_VestuarioIdle(benchmark::State& state) {
    Menu menu(MainMenuManager::kPantallaRopa);
    Correr(state, menu, 0);
}
BENCHMARK(BM_VestuarioIdle)->Unit(benchmark::kMicrosecond);

void BM_VestuarioStepping(benchmark::State& state) {
    Menu menu(MainMenuManager::kPantallaRopa);
    Correr(state, menu, 20);
}
BENCHMARK(BM_VestuarioStepping)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rieles

BENCHMARK_MAIN();
