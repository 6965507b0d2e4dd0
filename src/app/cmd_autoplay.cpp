// `rieles autoplay`: plays a level headlessly through the real input path with the bot and prints the result.
#include "app/Commands.h"

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "gameplay/ComponentesDeGameplay.h"
#include "gameplay/EscenaGameplay.h"
#include "app/PreparacionDeNivel.h"
#include "progress/GlobalData.h"

#include <chrono>
#include <cstdio>

namespace rieles::app {
namespace {

struct OpcionesAutoplay {
    std::string archivo;
    int campania = -1;
    std::string cancion;
    int rieles = 0;
    bool humano = false;
    double sigma = 0.03;
    uint64_t semilla = 1;
    double fps = 60.0;
    double ventana = 0.15;
    bool json = false;
    double offsetAudioMs = 0.0;
    double offsetVisualMs = 0.0;
};

int Ejecutar(const OpcionesAutoplay& o) {
    Engine engine;
    Time::Reset();
    std::string error;
    if (!PrepararJuegoYNivel({o.archivo, o.campania, o.cancion, o.rieles}, &error)) {
        std::fprintf(stderr, "rieles autoplay: %s\n", Log::Escaped(error).c_str());
        GlobalData::nivelDeUsuario.reset();
        return 1;
    }

    // The engine's own frame loop: the bot's touches go through the input injector and the dispatcher.
    HeadlessBackend headless(engine, 1.0 / o.fps);
    MngInputBasicoComponente::Inicializar();
    EscenaGameplayComponente::Config config;
    config.anticipoPermitido = config.retrasoPermitido = o.ventana;
    config.guardarNivelDeUsuario = false;  // playing a file leaves the player's level folder alone
    config.desfases = Desfases{o.offsetAudioMs, o.offsetVisualMs};  // not the player's: runs repeat anywhere
    config.bot = BotAutoplay::Opciones{.perfecto = !o.humano, .sigma = o.sigma, .semilla = o.semilla};
    auto* comp = GameObject::Create("Gameplay")->AddComponent<EscenaGameplayComponente>(config);
    comp->Construir();
    EscenaGameplay& escena = *comp->Escena();
    if (!escena.gameplay.errorDeCarga.empty()) {
        std::fprintf(stderr, "rieles autoplay: the level cannot be played: %s\n", escena.gameplay.errorDeCarga.c_str());
        GlobalData::nivelDeUsuario.reset();
        return 1;
    }
    const auto inicio = std::chrono::steady_clock::now();
    const int64_t limite = static_cast<int64_t>((escena.reloj.Duration() + 60.0) * o.fps) + 1000;
    int64_t cuadros = 0;
    while (cuadros < limite && !escena.gameplay.ganaste && escena.eventosPerder == 0) {
        headless.RunFrame();
        ++cuadros;
    }
    const double dt = 1.0 / o.fps;
    const double pared = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    auto r = escena.Resultado();
    r.cuadros = cuadros;
    r.segundosDeJuego = static_cast<double>(cuadros) * dt;
    r.cuadrosPorSegundo = pared > 0.0 ? static_cast<double>(cuadros) / pared : 0.0;
    const std::string out = o.json ? r.ToJSON() + "\n" : r.ToTexto();
    std::fputs(out.c_str(), stdout);
    GlobalData::nivelDeUsuario.reset();
    return r.gano ? 0 : 2;
}

CommandRegistrar autoplay(300, [](CLI::App& cli, int* exitCode) {
    auto o = std::make_shared<OpcionesAutoplay>();
    auto* cmd = cli.add_subcommand("autoplay", "Play a level headlessly with the bot and print the result");
    auto* file = cmd->add_option("level", o->archivo, "Level file (level JSON form)");
    auto* camp = cmd->add_option("--campaign", o->campania, "Campaign level index (from 0)")->excludes(file);
    cmd->add_option("--song", o->cancion, "Song of the level file (default: its songId)");
    cmd->add_option("--rails", o->rieles, "Rail count for the level file")->check(CLI::Range(2, 6));
    cmd->add_flag("--human", o->humano, "Play like a person: normal timing errors");
    cmd->add_option("--sigma", o->sigma, "Standard deviation of the timing errors, seconds")->check(CLI::Range(0.0, 1.0));
    cmd->add_option("--seed", o->semilla, "Seed of the timing errors");
    cmd->add_option("--fps", o->fps, "Frames per second simulated")->check(CLI::Range(1.0, 2000.0));
    cmd->add_option("--window", o->ventana, "Early and late hit windows, seconds")->check(CLI::Range(0.01, 2.0));
    cmd->add_flag("--json", o->json, "Print the result as JSON");
    const auto desfase = CLI::Validator(
        [](std::string& v) {
            std::string why;
            try {
                if (Desfases::Validar(std::stod(v), &why)) return std::string();
            } catch (const std::exception&) {
                return std::string("an offset is a number of milliseconds");
            }
            return why;
        },
        "MS");
    cmd->add_option("--audio-offset", o->offsetAudioMs, "Audio offset, ms (the bot hears the song that late)")->check(desfase);
    cmd->add_option("--visual-offset", o->offsetVisualMs, "Visual offset, ms")->check(desfase);
    cmd->callback([o, exitCode, file, camp] {
        if (file->count() == 0 && camp->count() == 0) {
            std::fputs("rieles autoplay: give a level file or --campaign N\n", stderr);
            *exitCode = 1;
            return;
        }
        *exitCode = Ejecutar(*o);
    });
});

}  // namespace
}  // namespace rieles::app
