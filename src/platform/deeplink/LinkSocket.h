#pragma once
// Handing a level link to the game that is already running. The running game listens on a Unix socket in
// the player's runtime folder ($XDG_RUNTIME_DIR/rieles/links.sock; the folder and the socket are the owner's
// only); a second start connects, sends the link and exits once the running game said it took it. The
// listener accepts only peers of its own user (the kernel's peer credentials), one link of at most 64 KiB per
// connection, and only text without control characters; anything else is answered with a refusal and
// dropped. Links received are queued by the listener's thread and taken by the main loop.

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rieles::platform {

inline constexpr std::size_t kMaxLinkBytes = 64 * 1024;

// The socket's path; empty when the runtime folder is unknown (no hand-off: every start runs its own game).
std::filesystem::path LinkSocketPath();

class LinkListener {
public:
    LinkListener() = default;
    ~LinkListener();
    LinkListener(const LinkListener&) = delete;
    LinkListener& operator=(const LinkListener&) = delete;

    // Starts listening at `path` (default: LinkSocketPath()). False, with the reason, when another game
    // already listens there or the socket cannot be made.
    [[nodiscard]] bool Start(std::string* why, std::filesystem::path path = {});
    void Stop();
    bool Listening() const { return fd_ >= 0; }

    // The links received since the last call, in order of arrival.
    std::vector<std::string> Take();
    // Connections refused so far (another user, too long, not text).
    int Refused() const { return refused_; }
    // Only for tests: pretend every peer is of another user.
    void RefuseAllPeersForTesting(bool on) { refuseAll_ = on; }

private:
    void Run();
    void Serve(int client);
    int fd_ = -1;
    std::filesystem::path path_;
    std::atomic<bool> stop_{false};
    std::atomic<int> refused_{0};
    std::atomic<bool> refuseAll_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> received_;
};

enum class LinkHandOff { Delivered, NoGameRunning, Refused };

// Sends the link to the running game (waiting at most a couple of seconds for its answer).
LinkHandOff SendLinkToRunningGame(const std::string& link, std::string* why, std::filesystem::path path = {});

}  // namespace rieles::platform
