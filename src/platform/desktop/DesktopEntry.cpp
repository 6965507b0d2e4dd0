/*
 * Builds the launcher entry's text and writes it as rieles.desktop into a given folder.
 * InstallDesktopEntry makes the folder and takes the text from DesktopEntryText, which relies on
 * ExecArgument to quote the program's path.
 */
#include "platform/desktop/DesktopEntry.h"

#include "engine/core/Files.h"

#include <cstdlib>

namespace rieles::platform {
namespace fs = std::filesystem;
namespace {

// An Exec argument: quoted, with the characters the entry format reserves inside quotes escaped, and then the
// backslashes of that escaping escaped again as the format's string values need.
std::string ExecArgument(const std::string& s) {
    // Two passes: a$b becomes "a\$b" with its quotes, then "a\\$b" in the file. A single backslash
    // in the path ends up as four.
    std::string quoted = "\"";
    for (char c : s) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    for (char c : quoted) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string DesktopEntryText(const fs::path& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Rieles\n"
           "GenericName=Rhythm game\n"
           "Comment=Tap and hold the notes on their rails in time with the song\n"
           "Exec=" + ExecArgument(program.string()) + " open %u\n"
           "Terminal=false\n"
           "Categories=Game;ArcadeGame;\n"
           "Keywords=rhythm;music;levels;\n"
           "MimeType=x-scheme-handler/rieles;\n"
           "StartupNotify=true\n";
}

fs::path ApplicationsFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules ask, and HOME is used.
    if (xdg && *xdg == '/') return fs::path(xdg) / "applications";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / ".local" / "share" / "applications";
}

bool InstallDesktopEntry(const fs::path& folder, const fs::path& program, std::string* why) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Tests the result, not create_directories' answer, which is also false when the folder
    // already existed.
    if (!fs::is_directory(folder, ec)) {
        if (why) *why = folder.string() + ": cannot make the folder";
        return false;
    }
    return Files::WriteFileAtomic(folder / "rieles.desktop", DesktopEntryText(program), why);
}

}  // namespace rieles::platform
