/*
 * Sharing goes through callbacks that may be unset, and an unset one counts as a failed step.
 * OpenFolder, the default opener, starts xdg-open as a child process and leaves a detached thread
 * to wait for it. Its true result means only that the process started, since the exit status is
 * dropped.
 */
#include "platform/share/ShareSheet.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>

extern char** environ;

namespace rieles::platform {
namespace fs = std::filesystem;

bool DesktopShareSheet::OpenFolder(const fs::path& folder, std::string* why) {
    std::error_code ec;
    const fs::path abs = fs::absolute(folder, ec);
    // The error_code overload makes a missing path come back as false here instead of throwing.
    if (ec || !fs::is_directory(abs, ec)) {
        if (why) *why = folder.string() + " is not a folder";
        return false;
    }
    // An absolute path starts with '/', so the opener can never read it as an option.
    const std::string arg = abs.string();
    const char* argv[] = {"xdg-open", arg.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so r, not errno, is what strerror gets below.
    const int r = posix_spawnp(&pid, "xdg-open", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) {
        if (why) *why = std::string("xdg-open: ") + std::strerror(r);
        return false;
    }
    // The opener hands over to the file manager and ends soon; it is reaped without blocking the game.
    std::thread([pid] {
        // The pid is captured by value because OpenFolder has usually returned by now; without the
        // wait the ended child would stay a zombie.
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

void DesktopShareSheet::ShareText(const std::string&, const std::string& text) {
    if (copyToClipboard && copyToClipboard(text)) {
        if (tell) tell(textCopied);
    } else if (tell) {
        tell(textFailed + " " + text);
    }
}

void DesktopShareSheet::ShareFile(const std::string&, const std::string&, const fs::path& file, const std::string&) {
    std::string why;
    // The two steps are separate statements so that a folder that fails to open does not stop the
    // path from being copied.
    const bool shown = openFolder && openFolder(file.parent_path(), &why);
    const bool copied = copyToClipboard && copyToClipboard(file.string());
    if (!tell) return;
    if (shown || copied)
        tell(textFileShown + "\n" + file.string());
    else
        tell(textFailed + " " + why);
}

}  // namespace rieles::platform
