// The menu character's cost on the headless engine, against an empty engine frame measured in the same run:
// a frame with the dressed, animated character (pose, CPU skinning, shading per vertex, submission), loading the
// body and every garment from disk, and the memory the loaded models hold.
#include <benchmark/benchmark.h>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"
#include "wardrobe/PersonajeVosk.h"

namespace rieles {
namespace {

// Measures the character in two ways: the time of a frame on a running engine, and the time and
// memory of loading its models. The frame benchmark sets up the static state the character relies
// on, creates it, lets it settle and only then starts timing. The library may call a benchmark
// function several times, so that state is reset at both ends. Catalogo gives null when the
// clothes list cannot be read or parsed.
std::shared_ptr<const RopaList> Catalogo() {
    auto text = Files::ReadFile(Paths::AssetsDir() / "clothes.json");
    auto list = text ? RopaList::FromJson(*text) : std::nullopt;
    return list ? std::make_shared<const RopaList>(std::move(*list)) : nullptr;
}

void BM_EmptyEngineFrame(benchmark::State& state) {
    Engine engine;
    HeadlessBackend headless{engine};
    for (auto _ : state) headless.RunFrames(1);
}
BENCHMARK(BM_EmptyEngineFrame);

void BM_DressedCharacterFrame(benchmark::State& state) {
    Engine engine;
    HeadlessBackend headless{engine};
    GlobalData::ResetState();
    MngSkin::Reset();
    GameObject::Create("GlobalData")->AddComponent<GlobalData>()->ropaList = Catalogo();
    // A default record stands in for a player's save, and it is in place before the character is
    // created.
    SaveManager::save = std::make_unique<SaveData>();
    PersonajeVosk* vosk = PersonajeVosk::Crear(nullptr, true);
    // These frames are not timed, so the cost of the first ones stays out of the figure.
    headless.RunFrames(2);
    vosk->Reproducir("festejo");
    for (auto _ : state) headless.RunFrames(1);
    state.counters["parts"] = static_cast<double>(vosk->PartesDibujadas());
    state.counters["vertices"] = static_cast<double>(vosk->VerticesDibujados());
    SaveManager::save.reset();
    GlobalData::ResetState();
    MngSkin::Reset();
}
BENCHMARK(BM_DressedCharacterFrame);

void BM_LoadCharacterAndAllGarments(benchmark::State& state) {
    auto list = Catalogo();
    std::size_t bytes = 0;
    for (auto _ : state) {
        RecursosPersonaje& rec = RecursosPersonaje::Get();
        rec.Reset();
        // Cleared in each round, so the counter shows one full load and not the sum of all
        // iterations.
        bytes = 0;
        auto count = [&](const Model* m) {
            if (!m) return;
            for (const auto& p : m->parts) {
                // Each vertex counts 24 + 8 + 16 = 48 bytes, each index 4 and each joints entry 8
                // + 16 = 24. A part with 1000 vertices, 3000 indices and 1000 joints entries adds
                // 84,000 bytes, plus its texture's pixels.
                bytes += p.mesh.vertices.size() * (sizeof(glm::vec3) * 2 + sizeof(glm::vec2) + sizeof(glm::vec4)) +
                         p.mesh.indices.size() * sizeof(std::uint32_t) + p.joints.size() * (8 + sizeof(glm::vec4));
                if (p.texture) bytes += p.texture->pixels().size();
            }
        };
        count(rec.Cuerpo());
        for (Categoria cat : kCategorias)
            for (const auto& g : (*list)[cat]) {
                count(rec.Prenda(g->mesh));
                // Added per garment, so a texture named by two garments is counted twice.
                bytes += rec.Textura(g->texture)->pixels().size();
            }
    }
    state.counters["loadedMiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_LoadCharacterAndAllGarments)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rieles

BENCHMARK_MAIN();
