// Frame cost of the rails and notes, as ratios to an empty frame (clear and present only) measured in the
// same run. The window is a private Xvfb with Mesa's software OpenGL unless DISPLAY is set.
// With LP_NUM_THREADS=0 Mesa draws on the calling thread, so that the CPU column holds the drawing too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "engine/backend/sdl/GlRenderer.h"
#include "engine/backend/sdl/SdlWindow.h"
#include "engine/backend/sdl/VirtualDisplay.h"
#include "presentation/EscenaPlayfield.h"
#include "presentation/FuenteDeRielesFija.h"
#include "presentation/GameRielesRenderer.h"
#include "presentation/Escenario.h"

std::size_t AsignacionesDelBench();  // HudBench.cpp counts them

namespace rieles {
namespace {


// A 420-note song of about three minutes (every seventh a long note), or `n` notes packed into the 4.2 s
// in view (5000: each rail's notes overlap into one stretch; 400: half a width apart, each drawn).
std::vector<NotaPtr> Notas(int n, double span) {
    std::vector<NotaPtr> out;
    for (int i = 0; i < n; ++i) {
        auto nota = std::make_shared<Nota>(0.0f, 1.0 + span * i / n, i % 7 == 0 ? std::min(0.8, span / n * 3) : 0.0);
        nota->posicion = i % 4;
        out.push_back(nota);
    }
    return out;
}

struct Ventana {
    std::unique_ptr<sdl::SdlWindow> window;
    sdl::GlRenderer gl;
    std::string error;
    Ventana() {
        if (!std::getenv("DISPLAY") && !sdl::VirtualDisplay::Shared(&error)) {
            if (error.empty()) error = "no display and no Xvfb";
            return;
        }
        sdl::WindowOptions o;
        o.width = 1280;
        o.height = 720;
        o.vsync = false;
        o.resizable = false;
        window = sdl::SdlWindow::Create(o, &error);
        if (window && !gl.Init(&error)) window.reset();
    }
    static Ventana& Get() {
        static Ventana v;
        return v;
    }
};

struct Playfield {
    EscenaPlayfield escena;
    FuenteDeRielesFija fuente;
    GameRielesRenderer<NotaPtr> renderer;
    // The stage behind the rails (drawn first when on), paced by a 128 bpm beat grid.
    Escenario escenario;
    bool conEscenario = false;
    std::vector<double> beats;
    // `ventana`: the framing the game gives a 1280×720 window (wide rails, the camera further back), where
    // the stage is seen; otherwise the phone's.
    Playfield(int notas, double span, bool ventana = false) {
        fuente.notas = Notas(notas, span);
        escena.Configurar(renderer);
        renderer.gameplay = &fuente;
        if (ventana) fuente.anchoTotal = escena.Encuadrar(glm::mat4(1.0f), 12.0f, 1280, 720);
        else escena.EncuadrarCamara(glm::mat4(1.0f), 12.0f, 1280, 720);
        Camera::SetMain(&escena.camara);
        renderer.ClipStart();
        for (double b = 0.0; b < span + 10.0; b += 60.0 / 128.0) beats.push_back(b);
        escenario.paleta = PaletaDeEscenario::DeNombre("tren_de_medianoche");
    }
    ~Playfield() { Camera::SetMain(nullptr); }
    // The clock steps 1/60 s per frame through [desde, hasta), wrapping round.
    void Avanzar(double desde, double hasta) {
        fuente.tiempo += 1.0 / 60.0;
        if (fuente.tiempo >= hasta) fuente.tiempo = desde;
        renderer.TiempoEntregado(fuente.tiempo);
        Graphics::Pending().Clear();
        if (conEscenario) {
            Escenario::Cuadro c;
            c.tiempo = fuente.tiempo;
            c.beats = &beats;
            c.tiempoFuturo = fuente.TiempoFuturoMostrado();
            c.combo = {1.0f, 0.26f, 0.5f, 1.0f};
            escena.camara.backgroundColor = escenario.paleta.cielo;
            escenario.Dibujar(escena.camara, glm::mat4(1.0f), c);
        }
        renderer.Dibujar();
    }
};

enum class Escena { Sin, Viva, Calma };

// notas < 0: an empty frame (clear and present only).
void Frame(benchmark::State& state, int notas, double span, double desde, double hasta, Escena escenario = Escena::Sin,
           bool ventana = false) {
    auto& v = Ventana::Get();
    if (!v.window) {
        state.SkipWithError(v.error.c_str());
        return;
    }
    std::unique_ptr<Playfield> p;
    if (notas >= 0) p = std::make_unique<Playfield>(notas, span, ventana);
    if (p) p->fuente.tiempo = desde;
    if (p) p->conEscenario = escenario != Escena::Sin;
    if (p) p->escenario.calmo = escenario == Escena::Calma;
    if (p) p->Avanzar(desde, hasta);  // the first frame makes what later frames reuse
    std::size_t a0 = AsignacionesDelBench(), asignaciones = 0;
    benchmark::IterationCount vueltas = 0;
    const Camera cam = p ? p->escena.camara : Camera{};
    std::size_t submissions = 0, drawCalls = 0, vertices = 0, triangles = 0;
    for (auto _ : state) {
        a0 = AsignacionesDelBench();
        if (p) p->Avanzar(desde, hasta);
        asignaciones += AsignacionesDelBench() - a0;  // the playfield's own work (the GL side is the backend's)
        ++vueltas;
        v.gl.ResetStats();
        v.gl.Clear(cam.backgroundColor, 1280, 720);
        if (p) v.gl.Render(Graphics::Pending(), cam);
        v.window->Swap();
        submissions = v.gl.stats().submissions;
        drawCalls = v.gl.stats().drawCalls;
        vertices = v.gl.stats().vertices;
        triangles = v.gl.stats().triangles;
    }
    Graphics::Pending().Clear();
    state.counters["submissions"] = static_cast<double>(submissions);
    state.counters["gl_draws"] = static_cast<double>(drawCalls);
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["allocs/frame"] = static_cast<double>(asignaciones) / static_cast<double>(std::max<benchmark::IterationCount>(vueltas, 1));
}

void BM_FrameVacio(benchmark::State& s) { Frame(s, -1, 0, 0, 0); }
void BM_Frame420Notas(benchmark::State& s) { Frame(s, 420, 180.0, 0.0, 181.0); }
void BM_Frame5000EnVista(benchmark::State& s) { Frame(s, 5000, 4.0, 0.98, 1.02); }
// Notes half a width apart: each is drawn (the far ones with fewer vertices).
void BM_Frame400Separadas(benchmark::State& s) { Frame(s, 400, 4.0, 0.98, 1.02); }
// The 420-note song in the game's framing of a 1280×720 window, without and with the stage behind the rails
// (lively, and calm as at Low quality): the stage's cost is the ratio of the two.
void BM_Frame420NotasVentana(benchmark::State& s) { Frame(s, 420, 180.0, 0.0, 181.0, Escena::Sin, true); }
void BM_Frame420NotasConEscenario(benchmark::State& s) { Frame(s, 420, 180.0, 0.0, 181.0, Escena::Viva, true); }
void BM_Frame420NotasEscenarioCalmo(benchmark::State& s) { Frame(s, 420, 180.0, 0.0, 181.0, Escena::Calma, true); }
BENCHMARK(BM_FrameVacio)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Frame420Notas)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Frame5000EnVista)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Frame400Separadas)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Frame420NotasVentana)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Frame420NotasConEscenario)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Frame420NotasEscenarioCalmo)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The renderer's own work without OpenGL: scans and submissions.
void BM_Submissions(benchmark::State& state) {
    Playfield p(static_cast<int>(state.range(0)), state.range(0) == 420 ? 180.0 : 4.0);
    const double hasta = state.range(0) == 420 ? 181.0 : 1.02;
    const double desde = state.range(0) == 420 ? 0.0 : 0.98;
    for (auto _ : state) {
        p.Avanzar(desde, hasta);
        benchmark::DoNotOptimize(Graphics::Pending().size());
    }
    Graphics::Pending().Clear();
}
BENCHMARK(BM_Submissions)->Arg(420)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Prints each frame benchmark as a ratio to the empty frame of the same run. Under --benchmark_repetitions
// each name has several runs: the ratio takes the median of them (the "median" aggregate when it is there),
// never just the last one.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.error_occurred) continue;
            const std::string name = r.run_name.function_name;
            auto& t = times_[name];
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") t.median = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            } else {
                t.runs.emplace_back(r.GetAdjustedRealTime(), r.GetAdjustedCPUTime());
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto base = Median("BM_FrameVacio");
        if (!base || base->first <= 0) return;
        for (const char* name : {"BM_Frame420Notas", "BM_Frame5000EnVista", "BM_Frame400Separadas"}) {
            const auto it = Median(name);
            if (!it) continue;
            std::printf("%-22s wall %.2fx   cpu %.2fx   the empty frame\n", name, it->first / base->first,
                        base->second > 0 ? it->second / base->second : 0.0);
        }
        const auto sin = Median("BM_Frame420NotasVentana");
        for (auto [nombre, texto] : {std::pair{"BM_Frame420NotasConEscenario", "stage behind the rails"},
                                     std::pair{"BM_Frame420NotasEscenarioCalmo", "calm stage (Low)"}}) {
            const auto con = Median(nombre);
            if (sin && con && sin->first > 0)
                std::printf("%-22s wall %.2fx   cpu %.2fx   the same frame without the stage (goal: at most 1.30x)\n", texto,
                            con->first / sin->first, sin->second > 0 ? con->second / sin->second : 0.0);
        }
    }

private:
    using Times = std::pair<double, double>;  // wall, cpu
    struct Runs {
        std::vector<Times> runs;
        std::optional<Times> median;
    };
    std::optional<Times> Median(const std::string& name) const {
        const auto it = times_.find(name);
        if (it == times_.end()) return std::nullopt;
        if (it->second.median) return it->second.median;
        if (it->second.runs.empty()) return std::nullopt;
        std::vector<double> wall, cpu;
        for (const auto& [w, c] : it->second.runs) {
            wall.push_back(w);
            cpu.push_back(c);
        }
        const auto mid = [](std::vector<double>& v) {
            std::sort(v.begin(), v.end());
            const std::size_t n = v.size();
            return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
        };
        return Times{mid(wall), mid(cpu)};
    }
    std::map<std::string, Runs> times_;
};

}  // namespace
}  // namespace rieles

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    rieles::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
