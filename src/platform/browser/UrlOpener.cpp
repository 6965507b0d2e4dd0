/*
 * Checks that an address is plain http or https and starts an external program with it. Open forks
 * twice: the middle process exits at once and is reaped here, while its child becomes the opener.
 * A close-on-exec pipe tells the caller whether that program really started. Instance hands out
 * the installed opener or, when there is none, the desktop one.
 */
#include "platform/browser/UrlOpener.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rieles::platform {
namespace {

constexpr std::size_t kMaxUrl = 2048;

bool Fail(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

// Only s is folded to lower case, so the prefix has to be passed in lower case already.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

DesktopUrlOpener gDesktop;
// A borrowed pointer that nothing here deletes: an installed opener must live until another, or
// null, replaces it.
IUrlOpener* gInstalled = nullptr;

}  // namespace

bool IsWebAddress(std::string_view url, std::string* why) {
    if (url.empty()) return Fail(why, "no address");
    if (url.size() > kMaxUrl) return Fail(why, "the address is longer than 2048 characters");
    std::size_t rest = 0;
    if (StartsWithNoCase(url, "https://")) rest = 8;
    else if (StartsWithNoCase(url, "http://")) rest = 7;
    else return Fail(why, "only http and https addresses are opened");
    if (url.size() == rest || url[rest] == '/') return Fail(why, "the address names no host");
    // The unsigned type matters: as negative signed chars, bytes above 0x7F would count as control
    // characters and be refused.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return Fail(why, "the address holds a space or a control character");
    return true;
}

bool DesktopUrlOpener::Open(const std::string& url, std::string* why) {
    if (!IsWebAddress(url, why)) return false;
    // A pipe that closes when the opener starts, or carries the errno of a failed start.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return Fail(why, std::string("pipe: ") + std::strerror(errno));
    const char* argv[] = {program.c_str(), url.c_str(), nullptr};
    const pid_t middle = fork();
    if (middle < 0) {
        // Kept at once, since the close calls may overwrite errno.
        const int e = errno;
        close(report[0]);
        close(report[1]);
        return Fail(why, std::string("fork: ") + std::strerror(e));
    }
    if (middle == 0) {
        // The middle process only starts the opener and leaves, so the opener is nobody's child to reap.
        close(report[0]);
        // A session of its own detaches the opener from the game's terminal and process group.
        setsid();
        const pid_t opener = fork();
        if (opener == 0) {
            const int devnull = open("/dev/null", O_RDONLY);
            if (devnull >= 0) dup2(devnull, STDIN_FILENO);
            execvp(argv[0], const_cast<char* const*>(argv));
            // Reached only when execvp failed, as success never returns. _exit then skips the exit
            // handlers and stdio buffers copied from the game.
            const int e = errno;
            [[maybe_unused]] auto n = write(report[1], &e, sizeof e);
            _exit(127);
        }
        if (opener < 0) {
            const int e = errno;
            [[maybe_unused]] auto n = write(report[1], &e, sizeof e);
        }
        _exit(0);
    }
    // The parent's own write end must go first, or the read below would never see end of file.
    close(report[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int childErrno = 0;
    ssize_t got;
    while ((got = read(report[0], &childErrno, sizeof childErrno)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    // A whole int means the start failed with that errno; zero bytes mean exec closed the pipe and
    // the opener is running.
    if (got == static_cast<ssize_t>(sizeof childErrno))
        return Fail(why, "cannot start " + program + ": " + std::strerror(childErrno));
    return true;
}

namespace UrlOpener {
IUrlOpener& Instance() { return gInstalled ? *gInstalled : gDesktop; }
void Install(IUrlOpener* opener) { gInstalled = opener; }
}  // namespace UrlOpener

}  // namespace rieles::platform
