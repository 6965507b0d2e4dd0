/*
 * Passes a link from a second start of the game to the first over a Unix stream socket, one link
 * per connection. The sender writes the link, closes its writing side to mark the end, and waits
 * for a one-line answer. On the listening side a thread in Run accepts one client at a time, Serve
 * checks and queues the text, and Take empties that queue for the main loop under the same mutex.
 * Start uses the sender too, with an empty link, to find out whether a game already listens.
 */
#include "platform/deeplink/LinkSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace rieles::platform {
namespace fs = std::filesystem;
namespace {

bool FillAddress(const fs::path& path, sockaddr_un& addr, std::string* why) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string p = path.string();
    // The path must leave room for its ending zero, which the copy below includes: with Linux's
    // 108-byte sun_path, 107 characters fit and 108 are refused.
    if (p.empty() || p.size() >= sizeof addr.sun_path) {
        if (why) *why = "the link socket's path is empty or too long: " + p;
        return false;
    }
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    return true;
}

// Waits until `fd` can be read (or written) for at most `ms`.
bool WaitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, ms);
        if (r < 0 && errno == EINTR) continue;
        // A hang-up or error on the descriptor also counts as ready; the recv that follows then
        // reports it.
        return r > 0;
    }
}

bool WriteAll(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        // send may take only part of the text, so the loop goes on from `done`. MSG_NOSIGNAL turns
        // a vanished peer into an error return instead of a SIGPIPE that would end the game.
        const ssize_t n = ::send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The bytes are read as unsigned so that UTF-8 bytes from 0x80 up pass; as signed chars they would
// be negative and fail the test against 0x20.
bool IsLinkText(const std::string& s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// Line ends are removed only at the back. A leading newline or tab stays and makes IsLinkText
// refuse the text.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

}  // namespace

fs::path LinkSocketPath() {
    const char* rt = std::getenv("XDG_RUNTIME_DIR");
    // A relative runtime folder counts as none, since it would name a different place for each
    // working directory.
    if (!rt || !*rt || rt[0] != '/') return {};
    return fs::path(rt) / "rieles" / "links.sock";
}

LinkListener::~LinkListener() { Stop(); }

bool LinkListener::Start(std::string* why, fs::path path) {
    if (fd_ >= 0) return true;
    if (path.empty()) path = LinkSocketPath();
    if (path.empty()) {
        if (why) *why = "no runtime folder (XDG_RUNTIME_DIR): links are not handed between starts";
        return false;
    }
    // The folder is the owner's only; a folder of someone else's, or open to others, is not used.
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    ::chmod(path.parent_path().c_str(), 0700);
    struct stat st{};
    // The chmod's result is not checked because this test decides. lstat does not follow a
    // symbolic link, so a link in the folder's place fails S_ISDIR.
    if (::lstat(path.parent_path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0) {
        if (why) *why = path.parent_path().string() + " is not a private folder of this user";
        return false;
    }
    sockaddr_un addr;
    if (!FillAddress(path, addr, why)) return false;
    if (::lstat(path.c_str(), &st) == 0) {
        // A socket left by a game that is gone is replaced; one with a listener means a game runs.
        std::string ignored;
        // Refused counts as a running game too: something accepted the connection, even if it did
        // not answer properly. Only a failed connection lets the code go on to the removal, and
        // then only if the path is a socket, so that an ordinary file is not deleted.
        if (SendLinkToRunningGame("", &ignored, path) != LinkHandOff::NoGameRunning) {
            if (why) *why = "another game is already running";
            return false;
        }
        if (!S_ISSOCK(st.st_mode)) {
            if (why) *why = path.string() + " exists and is not a socket";
            return false;
        }
        ::unlink(path.c_str());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (why) *why = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    // bind creates the socket file with the umask of that moment, so 077 keeps others out from the
    // start, before the chmod. The umask belongs to the whole process and is put back at once.
    const mode_t old = ::umask(077);
    const int b = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (b != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
        // The reason is built before close, which could change errno.
        if (why) *why = path.string() + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    stop_ = false;
    // Started last, because Run reads fd_ and stop_ as soon as it begins.
    thread_ = std::thread([this] { Run(); });
    return true;
}

void LinkListener::Stop() {
    if (fd_ < 0) return;
    stop_ = true;
    // Run sees stop_ at its next 100 ms wake-up, or after the client it is serving. The descriptor
    // is closed only after the join, so the thread never waits on a closed or reused number.
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
}

std::vector<std::string> LinkListener::Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    out.swap(received_);
    return out;
}

void LinkListener::Run() {
    while (!stop_) {
        if (!WaitFor(fd_, POLLIN, 100)) continue;
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        Serve(client);
        // The answer is written; what the sender still sends (a refused link's rest) is read and dropped
        // before closing: closing with unread data resets the connection, and the sender could then lose
        // the answer it has not read yet. Bounded in time and size, so a sender cannot hold the game.
        ::shutdown(client, SHUT_WR);
        char drop[4096];
        std::size_t dropped = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (dropped < 4 * kMaxLinkBytes) {
            // The time left is worked out anew each round, so 500 ms bounds the whole drain and
            // not each read.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (left <= 0 || !WaitFor(client, POLLIN, static_cast<int>(left))) break;
            const ssize_t n = ::recv(client, drop, sizeof drop, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            dropped += static_cast<std::size_t>(n);
        }
        ::close(client);
    }
}

void LinkListener::Serve(int client) {
    // The kernel records these credentials when the peer connects, so the check needs nothing the
    // sender wrote.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (refuseAll_ || ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
        ++refused_;
        WriteAll(client, "refused: not this user's\n");
        return;
    }
    std::string text;
    char buf[4096];
    bool whole = false;  // the sender finished (end of stream) within the time allowed
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // `<=` lets a link of exactly 65536 bytes take one more round, in which recv returns 0 and
    // marks it whole. One byte more ends the loop and is refused as too long.
    while (text.size() <= kMaxLinkBytes) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !WaitFor(client, POLLIN, static_cast<int>(left))) break;
        const ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        if (n == 0) {
            whole = true;
            break;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    if (text.size() > kMaxLinkBytes) {
        ++refused_;
        WriteAll(client, "refused: longer than 64 KiB\n");
        return;
    }
    if (!whole) {
        // Part of a link is never taken for a link.
        ++refused_;
        WriteAll(client, "refused: the link did not arrive whole\n");
        return;
    }
    text = Trim(text);
    if (text.empty()) {  // a probe: is a game running?
        WriteAll(client, "here\n");
        return;
    }
    if (!IsLinkText(text)) {
        ++refused_;
        WriteAll(client, "refused: not a link\n");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(text);
    }
    WriteAll(client, "ok\n");
}

// Failures before the connection stands give NoGameRunning, so the caller can carry on as the
// first game. Once connected, anything but "ok" or "here" is Refused.
LinkHandOff SendLinkToRunningGame(const std::string& link, std::string* why, fs::path path) {
    if (path.empty()) path = LinkSocketPath();
    sockaddr_un addr;
    if (path.empty() || !FillAddress(path, addr, why)) return LinkHandOff::NoGameRunning;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return LinkHandOff::NoGameRunning;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return LinkHandOff::NoGameRunning;
    }
    LinkHandOff result = LinkHandOff::Refused;
    // Without the shutdown the listener would see no end of stream and refuse the link after its 5
    // seconds. The 8 seconds here are longer, leaving time for that refusal to arrive.
    if (WriteAll(fd, link) && ::shutdown(fd, SHUT_WR) == 0 && WaitFor(fd, POLLIN, 8000)) {
        char buf[128] = {};
        const ssize_t n = ::recv(fd, buf, sizeof buf - 1, 0);
        const std::string answer = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
        if (answer.rfind("ok", 0) == 0 || answer.rfind("here", 0) == 0)
            result = LinkHandOff::Delivered;
        else if (why)
            *why = answer.empty() ? "the running game did not answer" : Trim(answer);
    } else if (why) {
        *why = "the running game did not answer";
    }
    ::close(fd);
    return result;
}

}  // namespace rieles::platform
