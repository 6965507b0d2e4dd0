#include "engine/backend/sdl/VirtualDisplay.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace rieles::sdl {
namespace {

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

bool VirtualDisplay::Start(std::string* error, int width, int height) {
    const auto xvfb = FindXvfb();
    if (!xvfb) {
        if (error) *error = "Xvfb is not installed";
        return false;
    }
    // A display number nobody holds: no lock file and no socket.
    int number = -1;
    for (int n = 90 + static_cast<int>(::getpid() % 300); n < 1000; ++n) {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (!std::filesystem::exists(lock) && !std::filesystem::exists(socket)) {
            number = n;
            break;
        }
    }
    if (number < 0) {
        if (error) *error = "no free X display number";
        return false;
    }
    const std::string display = ":" + std::to_string(number);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const pid_t pid = ::fork();
    if (pid < 0) {
        if (error) *error = "fork failed";
        return false;
    }
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::execl(xvfb->c_str(), "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pid_ = pid;
    name_ = display;
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    for (int i = 0; i < 200; ++i) {  // up to 10 s for the server to come up
        if (std::filesystem::exists(socket)) break;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            if (error) *error = "Xvfb exited at start";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!std::filesystem::exists(socket)) {
        if (error) *error = "Xvfb did not come up";
        return false;
    }
    if (const char* old = std::getenv("DISPLAY")) oldDisplay_ = old;
    ::setenv("DISPLAY", display.c_str(), 1);
    return true;
}

VirtualDisplay::~VirtualDisplay() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        if (oldDisplay_) ::setenv("DISPLAY", oldDisplay_->c_str(), 1);
        else ::unsetenv("DISPLAY");
    }
}

}  // namespace rieles::sdl
