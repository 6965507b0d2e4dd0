/*
 * Runs a private Xvfb server as a child process and points DISPLAY at it, so that windows can open
 * without a real screen. Start forks the server and waits on a pipe for its display number; the
 * destructor stops the server and puts DISPLAY back. Shared keeps one instance for the whole
 * process. DISPLAY is read when a connection is made, so Start has to come before whatever opens
 * one, such as InitVideo.
 */
#include "engine/backend/sdl/VirtualDisplay.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <filesystem>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rieles::sdl {
namespace {

// The first executable match in PATH order wins. Empty entries are skipped, and two standard
// directories stand in when PATH is unset.
std::optional<std::string> FindXvfb() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        const auto candidate = std::filesystem::path(dir) / "Xvfb";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

}  // namespace

bool VirtualDisplay::Available() { return FindXvfb().has_value(); }

// The statics run the start once, even with several threads calling, and a failed start is
// remembered too. The display itself is built only when Xvfb is found, and its destructor stops
// the server at normal exit.
VirtualDisplay* VirtualDisplay::Shared(std::string* error) {
    static std::string startError;
    static VirtualDisplay* shared = [] {
        if (!Available()) return static_cast<VirtualDisplay*>(nullptr);
        static VirtualDisplay display;
        return display.Start(&startError, 1280, 720) ? &display : nullptr;
    }();
    if (!shared && error) *error = startError;
    return shared;
}

bool VirtualDisplay::Start(std::string* error, int width, int height) {
    const auto xvfb = FindXvfb();
    if (!xvfb) {
        if (error) *error = "Xvfb is not installed";
        return false;
    }
    // Xvfb picks a free display number itself and writes it to our pipe once it accepts connections, so
    // programs starting at the same time never race for one number.
    int fds[2];
    if (::pipe(fds) != 0) {
        if (error) *error = "pipe failed";
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // Taken before the fork, so that the child can tell whether its parent is still the process
    // that made it.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        if (error) *error = "fork failed";
        return false;
    }
    if (pid == 0) {
        // The server dies with the game, also when the game is killed outright (SIGKILL runs no destructor).
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(1);  // the game died before the line above took effect
        ::close(fds[0]);
        // Silences the server's own output; the display number is not affected, as it travels on
        // the pipe's descriptor.
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        // The write end stays open across execl, because pipe() does not mark it close-on-exec,
        // and the server is told its number.
        const std::string fd = std::to_string(fds[1]);
        ::execl(xvfb->c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    pid_ = pid;
    std::string number;
    // Reads one byte at a time up to the newline: "99\n" leaves "99" and the name becomes ":99".
    // The parent has closed its write end, so a server that exits early ends the loop at once
    // through a read of 0 instead of using up the timeout, which applies to each byte.
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) break;  // 10 s without a word: give up
        char c = 0;
        if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(fds[0]);
    // The child is stopped and reaped here, and pid_ goes back to -1 so that the destructor leaves
    // the environment alone.
    if (number.empty()) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        if (error) *error = "Xvfb did not come up";
        return false;
    }
    name_ = ":" + number;
    const std::string& display = name_;
    // oldDisplay_ stays empty when DISPLAY was unset, which tells the destructor to unset it again
    // instead of restoring a value.
    if (const char* old = std::getenv("DISPLAY")) oldDisplay_ = old;
    ::setenv("DISPLAY", display.c_str(), 1);
    return true;
}

VirtualDisplay::~VirtualDisplay() {
    // The test matters beyond skipping work: kill with -1 would signal every process this one may
    // signal. waitpid then waits for the server to end, so no zombie remains.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        if (oldDisplay_) ::setenv("DISPLAY", oldDisplay_->c_str(), 1);
        else ::unsetenv("DISPLAY");
    }
}

}  // namespace rieles::sdl
