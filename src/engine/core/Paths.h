#pragma once
// The persistent data folder and the config folder.
//
// Data: $RIELES_DATA_DIR, else $XDG_DATA_HOME/rieles, else ~/.local/share/rieles.
// Config (stored settings): $RIELES_CONFIG_DIR, else $XDG_CONFIG_HOME/rieles, else ~/.config/rieles.
// ~ is $HOME, else the home folder of the user's passwd entry; with neither the folders are empty (never a
// shared temporary folder) and FoldersKnown says why.
// The command line's --data-dir / --config-dir call the setters below, which win over the environment.
// Assets: $RIELES_ASSETS_DIR, else the folder compiled in at build time.

#include <filesystem>
#include <string>

namespace rieles::Paths {

std::filesystem::path DataDir();
std::filesystem::path ConfigDir();
std::filesystem::path AssetsDir();
// Assets made at build time (rendered songs, synthesised sounds); $RIELES_GENERATED_DIR overrides.
std::filesystem::path GeneratedAssetsDir();

// Whether both folders are known; otherwise false with a message for the player in *why.
bool FoldersKnown(std::string* why);

void SetDataDir(const std::filesystem::path& dir);
void SetConfigDir(const std::filesystem::path& dir);
void SetAssetsDir(const std::filesystem::path& dir);

// Creates the folder (and parents) when missing; returns false with a logged error when that fails.
bool EnsureDir(const std::filesystem::path& dir);

}  // namespace rieles::Paths
