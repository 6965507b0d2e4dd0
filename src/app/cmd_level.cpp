// `rieles level info|link|from-link`: look at a level file, turn it into a share link, or a link back into a
// level file's text. Headless; errors print one line and exit with status 1.
#include "app/Commands.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "level/LevelData.h"
#include "sharing/MngFormats.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace rieles::app {
namespace {

struct LevelArgs {
    std::string archivo;
    std::string enlace;
    std::string dominio;
};

int Falla(const std::string& mensaje) {
    std::fprintf(stderr, "rieles level: %s\n", Log::Escaped(mensaje).c_str());
    return 1;
}

std::shared_ptr<LevelData> LeerNivel(const std::string& archivo, std::string& error) {
    std::string err;
    const auto texto = Files::ReadFile(archivo, &err, kLevelFileCap);
    if (!texto) {
        error = err;
        return nullptr;
    }
    auto nivel = LevelData::CrearOriginal(*texto, &err);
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
        primero = i == 0 ? n.segundo : std::min(primero, n.segundo);
        ultimo = i == 0 ? n.SegundoFinal() : std::max(ultimo, n.SegundoFinal());
    }
    std::string rieles = nivel->cantRielesBase > 0 ? std::to_string(nivel->cantRielesBase)
                                                   : fmt::format("default ({})", LevelData::CantidadDeRielesPorDefecto());
    // Texts from the file are printed escaped: nothing in them acts on the terminal.
    fmt::print("name: {}\nauthor: {}\nsong: {}\nnotes: {} (tap {}, long {})\nrails: {}\n", Log::Escaped(nivel->strName),
               Log::Escaped(nivel->strAuthor), Log::Escaped(nivel->songId), nivel->notasLevel.size(), taps, largas, rieles);
    if (nivel->notasLevel.empty())
        fmt::print("first second: -\nlast second: -\n");
    else
        fmt::print("first second: {}\nlast second: {}\n", primero, ultimo);
    return 0;
}

int Link(const LevelArgs& args) {
    std::string error;
    auto nivel = LeerNivel(args.archivo, error);
    if (!nivel) return Falla(error);
    if (!args.dominio.empty()) MngFormats::SetDominio(args.dominio);
    nivel->RepartirNotasEnRielesYEliminarColisiones(0);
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

CommandRegistrar level(300, [](CLI::App& cli, int* exitCode) {
    auto args = std::make_shared<LevelArgs>();
    auto* cmd = cli.add_subcommand("level", "Level files and share links");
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
});

}  // namespace
}  // namespace rieles::app
