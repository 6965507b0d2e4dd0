// `rieles demo`: boots the engine headless and reports what happened.
#include "app/Commands.h"

#include <cstdio>

namespace rieles::app {
namespace {

CommandRegistrar demo(900, [](CLI::App& cli, int* exitCode) {
    auto* cmd = cli.add_subcommand("demo", "Boot the engine on the headless backend, run a short scene chain, report");
    cmd->callback([exitCode] {
        std::puts("rieles: engine booted headless (placeholder until the engine core lands)");
        *exitCode = 0;
    });
});

}  // namespace
}  // namespace rieles::app
