// `rieles autoplay`: plays a level headlessly through the real input path with the bot and prints the result;
// `--record FILE` keeps the run as a replay.
#include "app/Commands.h"

#include "app/PartidaSinVentana.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "gameplay/replay/GrabadorDeRepeticion.h"

#include <fmt/format.h>

#include <cstdio>
#include <memory>

namespace rieles::app {
namespace {

// The parser writes straight into these fields, so each default is what a run uses when its option
// is not given.
struct OpcionesAutoplay {
    EleccionDeNivel nivel;
    bool humano = false;
    double sigma = 0.03;
    uint64_t semilla = 1;
    double fps = 60.0;
    double ventana = 0.15;
    bool json = false;
    double offsetAudioMs = 0.0;
    double offsetVisualMs = 0.0;
    std::string grabar;
    double ritmo = 1.0;
    std::vector<double> bucle;  // A and B, seconds
    int32_t vueltas = 2;
};

// Turns the options into a run, plays it and prints the result. The exit code is 0 for a win, 2
// for a run that ended without one, and 1 when the level could not be played or the replay could
// not be written.
int Ejecutar(const OpcionesAutoplay& o) {
    PartidaSinVentana p;
    p.nivel = o.nivel;
    p.paso = 1.0 / o.fps;
    p.anticipo = p.retraso = o.ventana;
    p.desfases = Desfases{o.offsetAudioMs, o.offsetVisualMs};  // not the player's: runs repeat anywhere
    p.ritmo = o.ritmo;
    // The option takes exactly two values, so the list is either empty or a full A and B. The pass
    // count has no effect without them.
    if (o.bucle.size() == 2) {
        p.practica.activa = true;
        p.practica.ritmo = o.ritmo;
        p.practica.desde = o.bucle[0];
        p.practica.hasta = o.bucle[1];
        p.practica.vueltasMaximas = o.vueltas;
        // The level's length is known only once the scene is built, so the loop is checked in this
        // hook. In a 25 s level, a loop from 20 to 30 is refused because 30 lies past the end.
        p.alConstruir = [&p](EscenaGameplay& escena, std::string* why) {
            const double fin = escena.reloj.Duration();
            if (p.practica.HayBucle() && p.practica.hasta <= fin) return true;
            if (why)
                *why = fmt::format("the loop must lie inside the level's {:.2f} s and be at least {:.0f} s long", fin,
                                   Practica::kTramoMinimo);
            return false;
        };
    }
    p.bot = BotAutoplay::Opciones{.perfecto = !o.humano, .sigma = o.sigma, .semilla = o.semilla};
    auto grabador = std::make_shared<GrabadorDeRepeticion>();
    std::string bytes;
    if (!o.grabar.empty()) {
        // This takes the same hook as the loop check above and would replace it. The two never
        // meet, because --record excludes --loop.
        p.alConstruir = [&](EscenaGameplay& escena, std::string*) {
            Repeticion cabecera;
            // A replay names one source: with a level file the campaign index is stored as -1,
            // even if the field held something else.
            cabecera.campania = o.nivel.archivo.empty() ? o.nivel.campania : -1;
            cabecera.archivo = o.nivel.archivo;
            cabecera.cancion = o.nivel.cancion;
            cabecera.rieles = o.nivel.rieles;
            cabecera.pasoFijo = p.paso;
            grabador->Empezar(escena, std::move(cabecera));
            return true;
        };
        // The recorder needs the scene to finish, so the replay is turned into bytes here; the
        // file is written only after the run has succeeded.
        p.alTerminar = [&](EscenaGameplay& escena) { bytes = grabador->Terminar(escena).Escribir(); };
    }
    ResultadoDePartida r;
    std::string error;
    if (!JugarSinVentana(p, &r, &error)) {
        std::fprintf(stderr, "rieles autoplay: %s\n", Log::Escaped(error).c_str());
        return 1;
    }
    // Comes before the result is printed, so a replay that cannot be written leaves standard
    // output empty.
    if (!o.grabar.empty() && !Files::WriteFileAtomic(o.grabar, bytes, &error)) {
        std::fprintf(stderr, "rieles autoplay: the replay cannot be written: %s\n", Log::Escaped(error).c_str());
        return 1;
    }
    const std::string out = o.json ? r.ToJSON() + "\n" : r.ToTexto();
    std::fputs(out.c_str(), stdout);
    return r.gano ? 0 : 2;
}

CommandRegistrar autoplay(300, [](CLI::App& cli, int* exitCode) {
    // Shared because parsing and the callback happen after this function has returned: the options
    // are bound to these fields, and the callback's copy of the pointer keeps them alive.
    auto o = std::make_shared<OpcionesAutoplay>();
    auto* cmd = cli.add_subcommand("autoplay", "Play a level headlessly with the bot and print the result");
    auto* file = cmd->add_option("level", o->nivel.archivo, "Level file (level JSON form)");
    auto* camp = cmd->add_option("--campaign", o->nivel.campania, "Campaign level index (from 0)")->excludes(file);
    cmd->add_option("--song", o->nivel.cancion, "Song of the level file (default: its songId)");
    // The range applies only to a value that was given; the default of 0 stays and keeps the
    // file's own rail count.
    cmd->add_option("--rails", o->nivel.rieles, "Rail count for the level file")->check(CLI::Range(2, 6));
    cmd->add_flag("--human", o->humano, "Play like a person: normal timing errors");
    cmd->add_option("--sigma", o->sigma, "Standard deviation of the timing errors, seconds")->check(CLI::Range(0.0, 1.0));
    cmd->add_option("--seed", o->semilla, "Seed of the timing errors");
    cmd->add_option("--fps", o->fps, "Frames per second simulated")->check(CLI::Range(1.0, 2000.0));
    cmd->add_option("--window", o->ventana, "Early and late hit windows, seconds")->check(CLI::Range(0.01, 2.0));
    cmd->add_flag("--json", o->json, "Print the result as JSON");
    // A validator returns an empty string to accept and a message to refuse. std::stod throws on
    // text that is not a number, which is caught here so the user gets a plain message.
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
    // Same pattern as the offsets: the rate rule itself lives in MngGameplay, and its reason is
    // handed on as the parser's error.
    cmd->add_option("--rate", o->ritmo, "Practice rate, 0.5 to 1.5 in steps of 0.05 (the clock and the windows follow it)")
        ->check(CLI::Validator(
            [](std::string& v) {
                std::string why;
                try {
                    if (MngGameplay::ValidarRitmo(std::stod(v), &why)) return std::string();
                } catch (const std::exception&) {
                    return std::string("the rate is a number");
                }
                return why;
            },
            "RATE"));
    // The range is applied to A and B one at a time; how they relate to each other and to the
    // level is checked once the scene exists.
    auto* bucle = cmd->add_option("--loop", o->bucle, "Practise the section from A to B (seconds of the song), pass after pass")
                      ->expected(2)
                      ->check(CLI::Range(0.0, 3600.0));
    cmd->add_option("--loop-passes", o->vueltas, "Passes of the loop before the run ends")->check(CLI::Range(1, 1000))->needs(bucle);
    cmd->add_option("--record", o->grabar, "Write the run's replay to FILE (play it with `rieles replay`)")->excludes(bucle);
    // Tests whether an option was given, not its value: --campaign 999 passes here and is judged
    // against the campaign once that is loaded.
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
