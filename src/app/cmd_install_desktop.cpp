// `rieles install-desktop [--dir DIR]`: writes the desktop's launcher entry for this program into the XDG
// applications folder (or DIR), which makes "rieles:" links open the game. `make install` runs it.
#include "app/Commands.h"
#include "platform/desktop/DesktopEntry.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

extern char** environ;

namespace rieles::app {
namespace {

// Runs a desktop tool when it is installed (its arguments passed as they are, no shell); its result is not
// needed for the entry to work.
void RunIfPresent(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
}

CommandRegistrar installDesktop(90, [](CLI::App& cli, int* exitCode) {
    auto* cmd = cli.add_subcommand("install-desktop", "Add the game to the desktop's launcher and let rieles: links open it");
    auto dir = std::make_shared<std::string>();
    cmd->add_option("--dir", *dir, "Applications folder (default: $XDG_DATA_HOME/applications)");
    cmd->callback([dir, exitCode] {
        std::error_code ec;
        const auto program = std::filesystem::canonical("/proc/self/exe", ec);
        const std::filesystem::path folder = dir->empty() ? platform::ApplicationsFolder() : std::filesystem::path(*dir);
        std::string why;
        if (ec || !platform::InstallDesktopEntry(folder, program, &why)) {
            std::fprintf(stderr, "rieles install-desktop: %s\n", ec ? ec.message().c_str() : why.c_str());
            *exitCode = 1;
            return;
        }
        RunIfPresent({"update-desktop-database", folder.string()});
        if (dir->empty()) RunIfPresent({"xdg-mime", "default", "rieles.desktop", "x-scheme-handler/rieles"});
        std::printf("installed %s\n", (folder / "rieles.desktop").c_str());
    });
});

}  // namespace
}  // namespace rieles::app
