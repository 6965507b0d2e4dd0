// `rieles autoplay`: plays a level headlessly through the real input path with the bot and prints the result.
#include "app/Commands.h"

#include "engine/core/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "gameplay/ComponentesDeGameplay.h"
#include "gameplay/EscenaGameplay.h"
#include "level/DefinicionDePuntajesCombosEtc.h"
#include "level/DefinicionDificultad.h"
#include "level/LevelData.h"
#include "level/SongData.h"
#include "progress/CampaniaData.h"
#include "progress/GlobalData.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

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
};

int Ejecutar(const OpcionesAutoplay& o) {
    Engine engine;
    Time::Reset();
    std::string error;
    auto def = DefinicionDePuntajesCombosEtc::CargarDeArchivo((Paths::AssetsDir() / "scoring.json").string(), &error);
    if (!def) {
        std::fprintf(stderr, "rieles autoplay: %s\n", error.c_str());
        return 1;
    }
    auto dificultades =
        DefinicionDificultad::CargarListaDeArchivo((Paths::AssetsDir() / "difficulties.json").string(), &error);
    auto songs = SongList::CargarDeAssets(&error);
    if (!songs || songs->Count() == 0) {
        std::fprintf(stderr, "rieles autoplay: no songs: %s\n", error.c_str());
        return 1;
    }
    // Songs imported from installed packs sit in the data folder with their own songs file.
    const auto importados = Paths::DataDir() / "imported";
    if (std::filesystem::exists(importados / "songs.json")) {
        std::string why;
        if (auto extra = SongList::CargarDeArchivo(importados / "songs.json", &why))
            songs->canciones.insert(songs->canciones.end(), extra->canciones.begin(), extra->canciones.end());
        else
            Log::Warning("Imported songs skipped: {}", why);
    }
    auto songList = std::make_shared<const SongList>(std::move(*songs));
    DefinicionDePuntajesCombosEtc::EstablecerActual(def);
    LevelData::SetBuscadorDeCancion([songList](std::string_view id) { return (*songList)[id]; });
    LevelData::SetCantidadDeRielesPorDefecto([def] { return def->cantidadDeRielesBase; });

    GlobalData* global = GameObject::Create("GlobalData")->AddComponent<GlobalData>();
    global->puntosCombosEtc = def;
    global->songList = songList;
    global->campania = std::make_shared<CampaniaData>();

    if (!o.archivo.empty()) {
        auto text = Files::ReadFile(o.archivo, &error);
        if (!text) {
            std::fprintf(stderr, "rieles autoplay: cannot read %s: %s\n", o.archivo.c_str(), error.c_str());
            return 1;
        }
        std::shared_ptr<const SongData> song = o.cancion.empty() ? nullptr : (*songList)[o.cancion];
        auto nivel = LevelData::CrearFromJSON(*text, song, &error);
        if (!nivel) {
            std::fprintf(stderr, "rieles autoplay: %s is not a level: %s\n", o.archivo.c_str(), error.c_str());
            return 1;
        }
        if (o.rieles > 0) nivel->cantRielesBase = o.rieles;
        GlobalData::nivelDeUsuario = nivel;
    } else {
        auto text = Files::ReadFile(Paths::AssetsDir() / "campaign.json", &error);
        std::optional<CampaniaData> campania;
        if (text)
            campania = CampaniaData::CargarDeTexto(*text, *songList, dificultades, Paths::AssetsDir(), importados, &error);
        if (!campania) {
            std::fprintf(stderr, "rieles autoplay: no campaign: %s\n", error.c_str());
            return 1;
        }
        *global->campania = std::move(*campania);
        if (o.campania < 0 || o.campania >= global->campania->Count()) {
            std::fprintf(stderr, "rieles autoplay: campaign level %d does not exist (0 .. %d)\n", o.campania,
                         global->campania->Count() - 1);
            return 1;
        }
        GlobalData::NivelDeCampaniaActualIndex(o.campania);
    }

    // The engine's own frame loop: the bot's touches go through the input injector and the dispatcher.
    HeadlessBackend headless(engine, 1.0 / o.fps);
    MngInputBasicoComponente::Inicializar();
    EscenaGameplayComponente::Config config;
    config.anticipoPermitido = config.retrasoPermitido = o.ventana;
    config.guardarNivelDeUsuario = false;  // playing a file leaves the player's level folder alone
    config.bot = BotAutoplay::Opciones{.perfecto = !o.humano, .sigma = o.sigma, .semilla = o.semilla};
    auto* comp = GameObject::Create("Gameplay")->AddComponent<EscenaGameplayComponente>(config);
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
