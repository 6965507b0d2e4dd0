#pragma once
// The desktop's launcher entry for the game: a .desktop file in the XDG applications folder that starts the
// game and registers it as the handler of "rieles:" links (x-scheme-handler/rieles), so that opening such a
// link anywhere on the desktop hands it to `rieles open`.

#include <filesystem>
#include <string>

namespace rieles::platform {

// The entry's text for the program at `program` (an absolute path).
std::string DesktopEntryText(const std::filesystem::path& program);
// $XDG_DATA_HOME/applications (or ~/.local/share/applications).
std::filesystem::path ApplicationsFolder();
// Writes "rieles.desktop" into `folder` (created when missing); false with the reason.
[[nodiscard]] bool InstallDesktopEntry(const std::filesystem::path& folder, const std::filesystem::path& program,
                                       std::string* why);

}  // namespace rieles::platform
