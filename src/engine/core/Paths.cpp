/*
 * Works out where the game's data, settings and assets live. Each lookup tries the setter's
 * override first, then the environment, then a default, and does so afresh on every call, so a
 * setter takes effect at the next lookup. The overrides have no lock, so set them before other
 * threads ask for a folder. An empty data or config path means that no place was found, which
 * FoldersKnown reports.
 */
#include "engine/core/Paths.h"

#include "engine/core/Log.h"

#include <pwd.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#ifndef RIELES_DEFAULT_ASSETS_DIR
// Used when the build names no folder; being relative, it is looked up from the working folder.
#define RIELES_DEFAULT_ASSETS_DIR "assets"
#endif
#ifndef RIELES_DEFAULT_GENERATED_DIR
#define RIELES_DEFAULT_GENERATED_DIR "assets"
#endif

namespace rieles::Paths {
namespace fs = std::filesystem;
namespace {

std::optional<fs::path>& DataOverride() {
    static std::optional<fs::path> p;
    return p;
}
std::optional<fs::path>& ConfigOverride() {
    static std::optional<fs::path> p;
    return p;
}
std::optional<fs::path>& AssetsOverride() {
    static std::optional<fs::path> p;
    return p;
}

std::optional<fs::path> Env(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to the empty string counts as unset.
    if (v && *v) return fs::path(v);
    return std::nullopt;
}

// $HOME, else the home folder of the user's passwd entry; empty when neither names an absolute folder (the data
// never goes to a shared folder such as /tmp in its place).
fs::path Home() {
    if (auto h = Env("HOME"); h && h->is_absolute()) return *h;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit, hence the fixed size in that case.
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, leaving found null. The strings of the
    // entry lie in buffer, so the folder is copied into a path before returning.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return fs::path(found->pw_dir);
    return {};
}

fs::path Resolve(const std::optional<fs::path>& override, const char* ownVar, const char* xdgVar,
                 const char* fallback) {
    // The override and the game's own variable are taken as they stand; only the shared XDG and
    // home folders get a "rieles" subfolder. XDG_DATA_HOME=/x gives /x/rieles.
    if (override) return *override;
    if (auto p = Env(ownVar)) return *p;
    if (auto p = Env(xdgVar)) return *p / "rieles";
    const fs::path home = Home();
    // Joining onto an empty home would give a relative path and put the files in the working
    // folder.
    return home.empty() ? fs::path() : home / fallback / "rieles";
}

}  // namespace

fs::path DataDir() { return Resolve(DataOverride(), "RIELES_DATA_DIR", "XDG_DATA_HOME", ".local/share"); }
fs::path ConfigDir() { return Resolve(ConfigOverride(), "RIELES_CONFIG_DIR", "XDG_CONFIG_HOME", ".config"); }

fs::path AssetsDir() {
    if (AssetsOverride()) return *AssetsOverride();
    if (auto p = Env("RIELES_ASSETS_DIR")) return *p;
    return fs::path(RIELES_DEFAULT_ASSETS_DIR);
}

fs::path GeneratedAssetsDir() {
    if (auto p = Env("RIELES_GENERATED_DIR")) return *p;
    return fs::path(RIELES_DEFAULT_GENERATED_DIR);
}

bool FoldersKnown(std::string* why) {
    // The data folder is checked first, and only the first unknown folder is named in the message.
    for (const auto& [dir, what] : {std::pair{DataDir(), "data"}, std::pair{ConfigDir(), "settings"}}) {
        if (!dir.empty()) continue;
        if (why)
            *why = fmt::format("no {} folder: HOME is not set and the user has no home folder (set HOME, "
                               "XDG_DATA_HOME and XDG_CONFIG_HOME, or give --data-dir and --config-dir)", what);
        return false;
    }
    return true;
}

void SetDataDir(const fs::path& dir) { DataOverride() = dir; }
void SetConfigDir(const fs::path& dir) { ConfigOverride() = dir; }
void SetAssetsDir(const fs::path& dir) { AssetsOverride() = dir; }

bool EnsureDir(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // An error does not matter if the folder is there after all.
    if (ec && !fs::is_directory(dir)) {
        Log::Error("cannot create folder {}: {}", dir.string(), ec.message());
        return false;
    }
    return true;
}

}  // namespace rieles::Paths
