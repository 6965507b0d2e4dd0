// `rieles level info|link|from-link|new|list`: look at a level file, turn it into a share link, or a link back
// into a level file's text; make an empty level in the player's folder or list the player's levels (the same
// code as the my-levels screen). Headless; errors print one line and exit with status 1.
#include "app/Commands.h"
#include "app/PreparacionDeNivel.h"

#include "engine/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "level/LevelData.h"
#include "level/SongData.h"
#include "progress/GlobalData.h"
#include "sharing/MngFiles.h"
#include "sharing/MngFormats.h"
#include "sharing/NivelesDelJugador.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace rieles::app {
namespace {

// Inspects, encodes, decodes, creates and lists levels, with one function for each action. The
// registrar at the end binds every option to one shared LevelArgs; the callback of the chosen
// subcommand passes it to its function, whose return value becomes the exit status. Info and Link
// read their file through LeerNivel and run without an Engine, while New and List create one
// before they load the game's data. Fields that a subcommand has no option for keep the defaults
// set here.
struct LevelArgs {
    std::string archivo;
    std::string enlace;
    std::string dominio;
    std::string nombre;
    std::string cancion;
    std::string autor;
    int rieles = 0;
    bool json = false;
};

// Returns the failure status itself, so a caller can report and leave in one statement. The
// message is escaped here because it may quote file names or text taken from the input; callers
// pass it raw.
int Falla(const std::string& mensaje) {
    std::fprintf(stderr, "rieles level: %s\n", Log::Escaped(mensaje).c_str());
    return 1;
}

// Returns null on failure with the reason in error, which stays untouched on success. Reading is
// capped at kLevelFileCap.
std::shared_ptr<LevelData> LeerNivel(const std::string& archivo, std::string& error) {
    std::string err;
    const auto texto = Files::ReadFile(archivo, &err, kLevelFileCap);
    if (!texto) {
        error = err;
        return nullptr;
    }
    auto nivel = LevelData::CrearOriginal(*texto, &err);
    // The parser's reason gets the file name put in front; the read error above is passed on as it
    // came.
    if (!nivel) error = fmt::format("{}: not a level: {}", archivo, err);
    return nivel;
}

int Info(const LevelArgs& args) {
    std::string error;
    auto nivel = LeerNivel(args.archivo, error);
    if (!nivel) return Falla(error);
    int taps = 0, largas = 0;
    double primero = 0.0, ultimo = 0.0;
    for (std::size_t i = 0; i < nivel->notasLevel.size(); ++i) {
        const Nota& n = *nivel->notasLevel[i];
        (n.Tipo() == TipoDeNota::Larga ? largas : taps)++;
        // The first note seeds both bounds, since the initial 0.0 would otherwise win every
        // minimum. The end needs a maximum over all notes, as a long note can outlast later ones:
        // one from 2 to 9 followed by a tap at 5 gives a last second of 9.
        primero = i == 0 ? n.segundo : std::min(primero, n.segundo);
        ultimo = i == 0 ? n.SegundoFinal() : std::max(ultimo, n.SegundoFinal());
    }
    // A base count of zero or less means the level names none, so the default is shown and marked
    // as such.
    std::string rieles = nivel->cantRielesBase > 0 ? std::to_string(nivel->cantRielesBase)
                                                   : fmt::format("default ({})", LevelData::CantidadDeRielesPorDefecto());
    // Texts from the file are printed escaped: nothing in them acts on the terminal.
    fmt::print("name: {}\nauthor: {}\nsong: {}\nnotes: {} (tap {}, long {})\nrails: {}\n", Log::Escaped(nivel->strName),
               Log::Escaped(nivel->strAuthor), Log::Escaped(nivel->songId), nivel->notasLevel.size(), taps, largas, rieles);
    // Without notes both bounds are still 0.0, which would read as real times, so dashes are
    // printed.
    if (nivel->notasLevel.empty())
        fmt::print("first second: -\nlast second: -\n");
    else
        fmt::print("first second: {}\nlast second: {}\n", primero, ultimo);
    return 0;
}

// Only the link goes to standard output, so it can be piped; the warning about dropped notes goes
// to standard error and does not stop the command.
int Link(const LevelArgs& args) {
    std::string error;
    auto nivel = LeerNivel(args.archivo, error);
    if (!nivel) return Falla(error);
    // The domain has to be set before the link is built below.
    if (!args.dominio.empty()) MngFormats::SetDominio(args.dominio);
    // Notes are placed on rails and collisions removed before encoding, so the note count checked
    // below is the one left after this step, which may be lower than the file's.
    nivel->RepartirNotasEnRielesYEliminarColisiones(0);
    // 255 rails pass and 256 are refused.
    if (nivel->cantRielesBase > 255) return Falla(fmt::format("{} rails do not fit in a link", nivel->cantRielesBase));
    if (nivel->notasLevel.size() > LevelData::MAX_NOTAS_CUSTOM)
        std::fprintf(stderr, "rieles level: the link keeps the first %d of %zu notes\n", LevelData::MAX_NOTAS_CUSTOM,
                     nivel->notasLevel.size());
    const std::string uri = MngFormats::LevelDataUri(*nivel);
    if (uri.empty()) return Falla("the level encodes to nothing");
    std::puts(uri.c_str());
    return 0;
}

int FromLink(const LevelArgs& args) {
    std::string error;
    auto nivel = MngFormats::UriLevelData(args.enlace, &error);
    if (!nivel) return Falla("not a level link: " + error);
    std::puts(nivel->ToJSON(true).c_str());
    return 0;
}

// The songs, so that levels find theirs as in the game; a listing goes on without them.
bool CargarCanciones(std::string* error) { return CargarDatosDelJuego(error, false); }

// Everything is checked before anything is written: song, rail count, author, then name. The first
// problem found ends the command, so a refused level leaves no file behind.
int New(const LevelArgs& args) {
    Engine engine;  // the game's data lives on its global object
    std::string error;
    if (!CargarCanciones(&error)) return Falla("the game's data cannot be read: " + error);
    const auto canciones = GlobalData::SongListPtr();
    auto cancion = canciones ? canciones->Find(args.cancion) : nullptr;
    if (!cancion) return Falla(fmt::format("no song with the id \"{}\"", args.cancion));
    // Zero, the value when --rails is absent, selects the default count; the range check then
    // applies to either source.
    const int rieles = args.rieles > 0 ? args.rieles : LevelData::CantidadDeRielesPorDefecto();
    if (!NivelesDelJugador::RielesValidos(rieles))
        return Falla(fmt::format("a level has {} to {} rails", NivelesDelJugador::kRielesMinimo,
                                 NivelesDelJugador::kRielesMaximo));
    if (auto p = NivelesDelJugador::ProblemaConAutor(args.autor)) return Falla("author: " + p->porQue);
    // The name is checked against the player's current levels, which is why they are listed first.
    if (auto p = NivelesDelJugador::ProblemaConNombre(args.nombre, NivelesDelJugador::Listar()))
        return Falla("name: " + p->porQue);
    auto nivel = NivelesDelJugador::NuevoNivel(cancion, NivelesDelJugador::NombreLimpio(args.autor), rieles);
    nivel->strName = NivelesDelJugador::NombreLimpio(args.nombre);
    // The path printed below comes from strFileName, so it is read only after saving has
    // succeeded.
    if (!MngFiles::GuardarEnDisco(*nivel, &error)) return Falla("the level was not saved: " + error);
    fmt::print("{}\n", MngFiles::FullPathNivel(nivel->strFileName));
    return 0;
}

int List(const LevelArgs& args) {
    Engine engine;
    std::string error;
    // Only a warning: the listing works from the level files and still exits with 0.
    if (!CargarCanciones(&error)) std::fprintf(stderr, "rieles level: songs not loaded: %s\n", Log::Escaped(error).c_str());
    const auto niveles = NivelesDelJugador::Listar();
    // The JSON form returns before the plain lines, so an empty listing is not followed by the "no
    // levels" text and the output stays parseable.
    if (args.json) {
        fmt::print("{}\n", NivelesDelJugador::ListadoComoJson(niveles));
        return 0;
    }
    for (const auto& e : niveles) {
        // Damaged entries are handled first because nivel is dereferenced right after this check.
        if (e.Danado()) {
            fmt::print("{}  damaged: {}\n", Log::Escaped(e.archivo), Log::Escaped(e.error));
            continue;
        }
        const LevelData& n = *e.nivel;
        const int rieles = n.cantRielesBase > 0 ? n.cantRielesBase : LevelData::CantidadDeRielesPorDefecto();
        fmt::print("{}  \"{}\" by {}  song {}  {} rails  {} notes\n", Log::Escaped(e.archivo), Log::Escaped(n.strName),
                   Log::Escaped(n.strAuthor), Log::Escaped(n.songId), rieles, n.notasLevel.size());
    }
    if (niveles.empty()) fmt::print("no levels in {}\n", MngFiles::PathArchivosCreados().string());
    return 0;
}

CommandRegistrar level(300, [](CLI::App& cli, int* exitCode) {
    auto args = std::make_shared<LevelArgs>();
    auto* cmd = cli.add_subcommand("level", "Level files and share links");
    // Exactly one action must be given; a bare "level" is a parse error and no callback below
    // runs.
    cmd->require_subcommand(1);

    auto* info = cmd->add_subcommand("info", "Print a level file's notes, rails and time span");
    info->add_option("FILE", args->archivo, "Level file (JSON)")->required();
    info->callback([args, exitCode] { *exitCode = Info(*args); });

    auto* link = cmd->add_subcommand("link", "Print the share link of a level file (notes put on its rails first)");
    link->add_option("FILE", args->archivo, "Level file (JSON)")->required();
    link->add_option("--domain", args->dominio, "Link domain (default: the setting)");
    link->callback([args, exitCode] { *exitCode = Link(*args); });

    auto* from = cmd->add_subcommand("from-link", "Print the level JSON carried by a share link");
    from->add_option("LINK", args->enlace, "Share link")->required();
    from->callback([args, exitCode] { *exitCode = FromLink(*args); });

    auto* nuevo = cmd->add_subcommand("new", "Make an empty level in the player's level folder");
    nuevo->add_option("NAME", args->nombre, "Level name (letters, digits and spaces)")->required();
    nuevo->add_option("--song", args->cancion, "Song id")->required();
    // No range is set on the option; New checks the count after filling in the default.
    nuevo->add_option("--rails", args->rieles, "Rail count (default: the game's)");
    nuevo->add_option("--author", args->autor, "Author name")->required();
    nuevo->callback([args, exitCode] { *exitCode = New(*args); });

    auto* lista = cmd->add_subcommand("list", "List the player's levels (damaged files marked)");
    lista->add_flag("--json", args->json, "One JSON array");
    lista->callback([args, exitCode] { *exitCode = List(*args); });
});

}  // namespace
}  // namespace rieles::app
