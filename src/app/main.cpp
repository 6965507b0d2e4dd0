/*
 * Builds the command line from a table of commands, runs the one that was asked for and returns
 * its exit code. Each entry adds its subcommand to the parser and gets a pointer to the shared
 * exit code; the chosen callback runs inside parse, after the global options have been applied.
 * With no subcommand, the default action runs, or the help is printed if none was set.
 */
#include "app/Commands.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/StartupTrace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace rieles::app {
// A function-local static is built on first call, so namespace-scope objects in other files can
// use the table before main starts, whatever their initialization order.
std::vector<CommandEntry>& CommandTable() {
    static std::vector<CommandEntry> table;
    return table;
}
std::function<void()>& ComandoPorDefecto() {
    static std::function<void()> run;
    return run;
}
}  // namespace rieles::app

int main(int argc, char** argv) {
    using namespace rieles;
    StartupTrace::Mark("main");
    CLI::App cli{"Rieles: a rhythm game. Notes travel along rails toward you; tap and hold them in time."};
    cli.require_subcommand(0, 1);
    std::string dataDir, configDir, assetsDir;
    bool verbose = false;
    cli.add_option("--data-dir", dataDir, "Persistent data folder (default: $XDG_DATA_HOME/rieles)");
    cli.add_option("--config-dir", configDir, "Settings folder (default: $XDG_CONFIG_HOME/rieles)");
    cli.add_option("--assets-dir", assetsDir, "Folder of the game's data files");
    cli.add_flag("-v,--verbose", verbose, "Print debug log lines");
    cli.parse_complete_callback([&] {
        if (!dataDir.empty()) Paths::SetDataDir(dataDir);
        if (!configDir.empty()) Paths::SetConfigDir(configDir);
        if (!assetsDir.empty()) Paths::SetAssetsDir(assetsDir);
        if (verbose) Log::SetMinLevel(LogLevel::Debug);
        // Before any command runs: the data never goes to a shared folder in place of a missing home.
        if (std::string why; !Paths::FoldersKnown(&why)) {
            std::fprintf(stderr, "rieles: %s\n", why.c_str());
            std::exit(1);
        }
    });

    int exitCode = 0;
    auto& table = app::CommandTable();
    // Entries of equal order keep their place in the table; sound (60) is set up before save (300)
    // and replay (310).
    std::stable_sort(table.begin(), table.end(), [](auto& a, auto& b) { return a.order < b.order; });
    for (auto& entry : table) entry.setup(cli, &exitCode);

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Asking for --help also arrives here as a ParseError; exit prints the help or the error
        // and gives the matching code.
        return cli.exit(e);
    }
    if (cli.get_subcommands().empty()) {
        // No command: the game itself.
        if (auto& run = app::ComandoPorDefecto()) {
            run();
        } else {
            std::fputs(cli.help().c_str(), stdout);
        }
    }
    return exitCode;
}
