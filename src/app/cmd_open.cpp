// `rieles open LINK`: opens a shared level link (rieles://level?base64=... or the long https level link).
// When the game is already running the link is handed to it and this start ends; otherwise the game starts
// and plays the level. A link the strict decoder refuses is an error here, before anything starts.
#include "app/Commands.h"
#include "app/Juego.h"
#include "engine/core/Log.h"
#include "level/LevelData.h"
#include "platform/deeplink/LinkSocket.h"
#include "sharing/MngFormats.h"

#include <cstdio>
#include <memory>

namespace rieles::app {
namespace {

CommandRegistrar open(15, [](CLI::App& cli, int* exitCode) {
    auto* cmd = cli.add_subcommand("open", "Open a shared level link (hands it to the running game, or starts the game)");
    auto link = std::make_shared<std::string>();
    auto virtualDisplay = std::make_shared<bool>(false);
    cmd->add_option("link", *link, "The level link")->required();
    cmd->add_flag("--virtual-display", *virtualDisplay, "Start the game in a private Xvfb when none runs");
    cmd->callback([link, virtualDisplay, exitCode] {
        if (link->size() > platform::kMaxLinkBytes) {
            std::fprintf(stderr, "rieles open: the link is longer than 64 KiB\n");
            *exitCode = 2;
            return;
        }
        std::string why;
        if (!MngFormats::UriLevelData(*link, &why)) {
            std::fprintf(stderr, "rieles open: not a level link: %s\n", why.c_str());
            *exitCode = 2;
            return;
        }
        switch (platform::SendLinkToRunningGame(*link, &why)) {
            case platform::LinkHandOff::Delivered:
                std::printf("rieles open: the running game opens the level\n");
                return;
            case platform::LinkHandOff::Refused:
                std::fprintf(stderr, "rieles open: the running game refused the link: %s\n", why.c_str());
                *exitCode = 1;
                return;
            case platform::LinkHandOff::NoGameRunning:
                break;
        }
        OpcionesDeEjecucion o;
        o.modo = *virtualDisplay ? OpcionesDeEjecucion::Modo::PantallaVirtual : OpcionesDeEjecucion::Modo::Ventana;
        o.enlace = *link;
        *exitCode = CorrerJuego(o);
    });
});

}  // namespace
}  // namespace rieles::app
