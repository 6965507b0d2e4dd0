// `rieles replay FILE [--json]`: plays a replay back headless through the same input path and prints its
// result as `rieles autoplay` does; a replay that does not come to its recorded outcome is an error.
#include "app/Commands.h"

#include "app/PartidaSinVentana.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "gameplay/replay/GrabadorDeRepeticion.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace rieles::app {
namespace {

struct OpcionesReplay {
    std::string archivo;
    bool json = false;
};

int Ejecutar(const OpcionesReplay& o) {
    auto fallo = [](const std::string& m) {
        std::fprintf(stderr, "rieles replay: %s\n", Log::Escaped(m).c_str());
        return 1;
    };
    std::string error;
    const auto bytes = Files::ReadFile(o.archivo, &error, {Repeticion::kBytesMaximos, "a replay"});
    if (!bytes) return fallo(error);
    auto rep = Repeticion::Leer(*bytes, &error);
    if (!rep) return fallo(o.archivo + ": " + error);
    auto reproductor = std::make_shared<ReproductorDeRepeticion>(std::move(*rep));
    const Repeticion& d = reproductor->Datos();
    // A run on a level file (a player's own level) plays that file as it is now: it has to be there still,
    // and be the level it was (the replay's fingerprint of its notes tells).
    const std::string nivel = d.archivo.empty() ? "campaign level " + std::to_string(d.campania) : d.archivo;
    if (!d.archivo.empty() && !std::filesystem::is_regular_file(d.archivo))
        return fallo(d.archivo + ": the level this replay was made on is not there (deleted, moved or renamed)");

    PartidaSinVentana p;
    p.nivel = {d.archivo, d.campania, d.cancion, d.rieles};
    p.paso = d.pasoFijo > 0.0 ? d.pasoFijo : 1.0 / 60.0;
    p.anticipo = d.anticipo;
    p.retraso = d.retraso;
    p.desfases = Desfases{d.desfaseAudioMs, d.desfaseVisualMs};
    p.ritmo = d.ritmo;
    p.cuadrosMaximos = d.cuadros;
    p.alConstruir = [reproductor, &nivel](EscenaGameplay& escena, std::string* why) {
        if (reproductor->Empezar(escena, why)) return true;
        if (why) *why = nivel + ": " + *why;
        return false;
    };
    p.antesDelCuadro = [&d, reproductor](int64_t k, double* paso) {
        if (k >= 0 && static_cast<std::size_t>(k) < d.pasos.size()) *paso = d.pasos[static_cast<std::size_t>(k)];
        reproductor->AntesDelCuadro();
    };
    bool coincide = false;
    std::string diferencia;
    p.alTerminar = [&](EscenaGameplay& escena) { coincide = reproductor->Coincide(escena, &diferencia); };
    ResultadoDePartida r;
    if (!JugarSinVentana(p, &r, &error)) return fallo(error);
    const std::string out = o.json ? r.ToJSON() + "\n" : r.ToTexto();
    std::fputs(out.c_str(), stdout);
    if (!coincide) return fallo("the replay does not reproduce its run: " + diferencia);
    return r.gano ? 0 : 2;
}

CommandRegistrar replay(310, [](CLI::App& cli, int* exitCode) {
    auto o = std::make_shared<OpcionesReplay>();
    auto* cmd = cli.add_subcommand("replay", "Play a replay back headlessly and print its result");
    cmd->add_option("file", o->archivo, "Replay file (from `rieles autoplay --record` or the data folder)")->required();
    cmd->add_flag("--json", o->json, "Print the result as JSON");
    cmd->callback([o, exitCode] { *exitCode = Ejecutar(*o); });
});

}  // namespace
}  // namespace rieles::app
