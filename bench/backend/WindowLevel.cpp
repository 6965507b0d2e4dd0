// A whole level in the window against the smallest SDL + OpenGL program, in the same run:
//
//     window_level [campaign level=0] [seconds of level clock: whole level] [runs=3] [other game program]
//
// Runs `rieles play --campaign N --autoplay --frame-stats` and `minimal_window` on a private Xvfb (unless
// DISPLAY is set), each `runs` times in turn, and prints for both the time from start to the first presented
// frame (median and fastest over the runs) and the peak resident memory (medians), with the ratios game /
// minimal, and the game's time from start to the start of the level clock; and the game's frame
// times over the level (median, 99.9th percentile, worst, texture uploads), as it prints them. Then the
// start-up of a headless command (`rieles --help`): the shared libraries it loads and its time to exit. With
// another game program (an older build, say), the same figures for it in the same run, and the ratios.
//
// Each program is told its start moment (RIELES_TRAZA_ARRANQUE) and marks its start-up phases; the medians of
// those marks are printed for the game and the minimal program side by side: where the game's extra time goes.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/backend/sdl/VirtualDisplay.h"

extern char** environ;

namespace {

struct Corrida {
    double primerCuadroMs = -1.0;  // from start to the line saying the first frame was presented
    double relojMs = -1.0;         // from start to the line saying the level clock started
    double picoMiB = 0.0;
    std::string lineas;  // the program's output
    int codigo = -1;
    std::vector<std::pair<std::string, double>> fases;  // its start-up marks: phase, ms from start
};

Corrida Correr(std::vector<std::string> args) {
    Corrida c;
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return c;
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_adddup2(&acciones, pipeFd[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&acciones, pipeFd[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&acciones, pipeFd[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    timespec ahora{};
    clock_gettime(CLOCK_MONOTONIC, &ahora);
    setenv("RIELES_TRAZA_ARRANQUE", std::to_string(static_cast<long long>(ahora.tv_sec) * 1000000000LL + ahora.tv_nsec).c_str(), 1);
    const auto inicio = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acciones);
    unsetenv("RIELES_TRAZA_ARRANQUE");
    close(pipeFd[1]);
    if (rc != 0) {
        close(pipeFd[0]);
        return c;
    }
    std::FILE* salida = fdopen(pipeFd[0], "r");
    char linea[4096];
    while (salida && std::fgets(linea, sizeof linea, salida)) {
        if (std::string marca = linea; marca.rfind("[start-up] ", 0) == 0) {
            char* fin = nullptr;
            const double ms = std::strtod(marca.c_str() + 11, &fin);
            std::string fase = fin ? std::string(fin) : std::string();
            while (!fase.empty() && (fase.front() == ' ')) fase.erase(0, 1);
            while (!fase.empty() && (fase.back() == '\n' || fase.back() == ' ')) fase.pop_back();
            if (fin && fin != marca.c_str() + 11) c.fases.emplace_back(fase, ms);
            continue;
        }
        if (c.primerCuadroMs < 0.0 && std::string(linea).find("first frame presented") != std::string::npos)
            c.primerCuadroMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
        if (c.relojMs < 0.0 && std::string(linea).find("level clock started") != std::string::npos)
            c.relojMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
        c.lineas += linea;
    }
    if (salida) std::fclose(salida);
    int status = 0;
    rusage uso{};
    if (wait4(pid, &status, 0, &uso) == pid) {
        c.codigo = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        c.picoMiB = static_cast<double>(uso.ru_maxrss) / 1024.0;  // kilobytes on Linux
    }
    return c;
}

double Mediana(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const std::string nivel = argc > 1 ? argv[1] : "0";
    const std::string segundos = argc > 2 ? argv[2] : "";
    const int corridas = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    std::string error;
    if (!std::getenv("DISPLAY") && !rieles::sdl::VirtualDisplay::Shared(&error)) {
        std::fprintf(stderr, "window_level: no display: %s\n", error.empty() ? "Xvfb is not installed" : error.c_str());
        return 1;
    }
    const std::string otro = argc > 4 ? argv[4] : "";
    std::vector<double> juegoInicio, juegoPico, minInicio, minPico, otroInicio, otroPico, juegoReloj, otroReloj;
    // Phase marks over the runs, in the order the programs printed them.
    struct Fases {
        std::vector<std::string> orden;
        std::map<std::string, std::vector<double>> ms;
        void Sumar(const Corrida& c) {
            for (const auto& [fase, t] : c.fases) {
                auto& v = ms[fase];
                if (v.empty() && std::find(orden.begin(), orden.end(), fase) == orden.end()) orden.push_back(fase);
                v.push_back(t);
            }
        }
    } fasesJuego, fasesMin;
    std::string ultimaSalida;
    auto jugar = [&](const std::string& programa) {
        std::vector<std::string> args = {programa, "play", "--campaign", nivel, "--autoplay", "--frame-stats"};
        if (!segundos.empty()) args.insert(args.end(), {"--quit-at", segundos});
        return Correr(args);
    };
    for (int i = 0; i < corridas; ++i) {
        const Corrida m = Correr({RIELES_MINIMAL_WINDOW, "2"});
        const Corrida j = jugar(RIELES_GAME);
        const Corrida o = otro.empty() ? j : jugar(otro);
        if (m.codigo != 0 || j.codigo != 0 || o.codigo != 0 || m.primerCuadroMs < 0.0 || j.primerCuadroMs < 0.0 ||
            o.primerCuadroMs < 0.0) {
            std::fprintf(stderr, "window_level: a run failed (minimal %d, game %d, other %d)\n%s", m.codigo, j.codigo,
                         o.codigo, j.lineas.c_str());
            return 1;
        }
        fasesMin.Sumar(m);
        fasesJuego.Sumar(j);
        minInicio.push_back(m.primerCuadroMs);
        minPico.push_back(m.picoMiB);
        juegoInicio.push_back(j.primerCuadroMs);
        juegoPico.push_back(j.picoMiB);
        otroInicio.push_back(o.primerCuadroMs);
        otroPico.push_back(o.picoMiB);
        if (j.relojMs >= 0.0) juegoReloj.push_back(j.relojMs);
        if (o.relojMs >= 0.0) otroReloj.push_back(o.relojMs);
        ultimaSalida = j.lineas;
    }
    const double mi = Mediana(minInicio), mp = Mediana(minPico), ji = Mediana(juegoInicio), jp = Mediana(juegoPico);
    std::printf("campaign level %s%s, %d runs each (medians)\n", nivel.c_str(),
                segundos.empty() ? " (whole level)" : (" (" + segundos + " s of clock)").c_str(), corridas);
    const auto menor = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); };
    const double jf = menor(juegoInicio), mf = menor(minInicio);
    std::printf("first frame    game %8.1f ms   minimal SDL+GL %8.1f ms   ratio %.2fx (median)\n", ji, mi, mi > 0 ? ji / mi : 0.0);
    std::printf("first frame    game %8.1f ms   minimal SDL+GL %8.1f ms   ratio %.2fx (fastest)\n", jf, mf, mf > 0 ? jf / mf : 0.0);
    std::printf("level clock    game %8.1f ms from start (median)\n", Mediana(juegoReloj));
    // The phases: each mark's median time from start (ms), and the minimal program's mark of the same name.
    std::printf("start-up phases (median ms from start)      game   minimal\n");
    for (const auto& fase : fasesJuego.orden) {
        const auto enMin = fasesMin.ms.find(fase);
        if (enMin != fasesMin.ms.end())
            std::printf("  %-40s %7.1f %8.1f\n", fase.c_str(), Mediana(fasesJuego.ms[fase]), Mediana(enMin->second));
        else
            std::printf("  %-40s %7.1f\n", fase.c_str(), Mediana(fasesJuego.ms[fase]));
    }
    std::printf("peak RSS       game %8.1f MiB  minimal SDL+GL %8.1f MiB  ratio %.2fx\n", jp, mp, mp > 0 ? jp / mp : 0.0);
    const double oi = Mediana(otroInicio), op = Mediana(otroPico);
    if (!otro.empty()) {
        std::printf("first frame    other %7.1f ms   ratio to minimal %.2fx   game / other %.2fx (median)\n", oi,
                    mi > 0 ? oi / mi : 0.0, oi > 0 ? ji / oi : 0.0);
        const double of = menor(otroInicio);
        std::printf("first frame    other %7.1f ms   ratio to minimal %.2fx   game / other %.2fx (fastest)\n", of,
                    mf > 0 ? of / mf : 0.0, of > 0 ? jf / of : 0.0);
        const double orl = Mediana(otroReloj);
        if (orl > 0) std::printf("level clock    other %7.1f ms from start (median)   game / other %.2fx\n", orl, Mediana(juegoReloj) / orl);
        std::printf("peak RSS       other %7.1f MiB  game / other %.2fx\n", op, op > 0 ? jp / op : 0.0);
    }
    // A headless command's start-up: the libraries the loader maps for it, and its time to exit.
    auto arranque = [&](const std::string& programa, int* bibliotecas) {
        setenv("LD_TRACE_LOADED_OBJECTS", "1", 1);
        const Corrida lista = Correr({programa, "--help"});
        unsetenv("LD_TRACE_LOADED_OBJECTS");
        *bibliotecas = static_cast<int>(std::count(lista.lineas.begin(), lista.lineas.end(), '\n'));
        std::vector<double> ms;
        for (int i = 0; i < std::max(corridas, 9); ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            const Corrida c = Correr({programa, "--help"});
            if (c.codigo == 0) ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        return Mediana(ms);
    };
    int libsJuego = 0, libsOtro = 0;
    const double hj = arranque(RIELES_GAME, &libsJuego);
    std::printf("headless start game %8.1f ms  %d libraries\n", hj, libsJuego);
    if (!otro.empty()) {
        const double ho = arranque(otro, &libsOtro);
        std::printf("headless start other %7.1f ms  %d libraries   game / other %.2fx time, %.2fx libraries\n", ho, libsOtro,
                    ho > 0 ? hj / ho : 0.0, libsOtro > 0 ? static_cast<double>(libsJuego) / libsOtro : 0.0);
    }
    // The game's own figures (the last run): frame times and uploads.
    std::size_t at = ultimaSalida.find("frames ");
    while (at != std::string::npos && at > 0 && ultimaSalida[at - 1] != '\n') at = ultimaSalida.find("frames ", at + 1);
    if (at != std::string::npos) std::printf("%s", ultimaSalida.substr(at).c_str());
    return 0;
}
