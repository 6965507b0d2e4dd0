#pragma once
// Command registry of the `rieles` program. Each command file registers itself with a static
// CommandRegistrar, so commands can be added without touching main().

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace rieles::app {

// Adds a subcommand to `app`; the callback it installs runs the command. `*exitCode` is the program's
// exit status once the command has run (0 by default).
using CommandSetup = std::function<void(CLI::App& app, int* exitCode)>;

struct CommandEntry {
    int order;  // position in --help (lower first)
    CommandSetup setup;
};

std::vector<CommandEntry>& CommandTable();

// What the program does when no command is given (the whole game); set by its command file.
std::function<void()>& ComandoPorDefecto();

struct CommandRegistrar {
    CommandRegistrar(int order, CommandSetup setup) { CommandTable().push_back({order, std::move(setup)}); }
};

}  // namespace rieles::app
