/*
 * Turns game events into lines of JSON and appends them to a size-limited file. Write stamps the
 * time, has Line build the text from parameters filtered by Clean, calls Rotate if the line would
 * not fit, then opens, appends and closes. No descriptor is held between calls, so a rotation by
 * rename never leaves a write going to the old file.
 */
#include "platform/analytics/EventLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace rieles::platform {
namespace fs = std::filesystem;
namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Names are tested before values, so a private parameter disappears together with its key. Nested
// objects and arrays are replaced whole because the checks look at top-level entries only.
// Parameters that are not an object give an empty one.
nlohmann::json Clean(const nlohmann::json& params) {
    nlohmann::json out = nlohmann::json::object();
    if (!params.is_object()) return out;
    for (const auto& [k, v] : params.items()) {
        if (IsPrivateParameterName(k)) continue;
        if (v.is_string() && LooksLikeEmail(v.get<std::string>()))
            out[k] = "[redacted]";
        else if (v.is_object() || v.is_array())
            out[k] = "[structured value left out]";
        else
            out[k] = v;
    }
    return out;
}

std::string NowUtc() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

}  // namespace

bool IsPrivateParameterName(const std::string& name) {
    const std::string n = Lower(name);
    for (const char* w : {"mail", "token", "pass", "secret", "credential"})
        if (n.find(w) != std::string::npos) return true;
    return false;
}

bool LooksLikeEmail(const std::string& text) {
    const auto at = text.find('@');
    return at != std::string::npos && at > 0 && text.find('.', at) != std::string::npos;
}

// Out-of-range settings are raised, not refused: a limit of 10 becomes 256 bytes, and a keep of 0
// becomes 1.
EventLog::EventLog(fs::path file, std::size_t maxBytes, int keep)
    : file_(std::move(file)), maxBytes_(std::max<std::size_t>(maxBytes, 256)), keep_(std::max(keep, 1)) {}

std::string EventLog::Line(const std::string& timeUtc, const std::string& event, const nlohmann::json& params) {
    nlohmann::ordered_json j;
    j["time"] = timeUtc;
    j["event"] = event;
    j["params"] = Clean(params);
    // The replace handler swaps invalid UTF-8 for a substitute character; the default handler
    // would throw out of the logging call.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void EventLog::Rotate() {
    std::error_code ec;
    // Oldest first, so no rename lands on a file still needed. With keep_ 3, NAME.2 is removed,
    // NAME.1 becomes NAME.2 and NAME becomes NAME.1. Errors are ignored because a young log lacks
    // some of these files.
    fs::remove(fs::path(file_.string() + "." + std::to_string(keep_ - 1)), ec);
    for (int i = keep_ - 2; i >= 1; --i)
        fs::rename(fs::path(file_.string() + "." + std::to_string(i)), fs::path(file_.string() + "." + std::to_string(i + 1)), ec);
    if (keep_ > 1)
        fs::rename(file_, fs::path(file_.string() + ".1"), ec);
    else
        fs::remove(file_, ec);
}

bool EventLog::Write(const std::string& event, const nlohmann::json& params, std::string* why) {
    const std::string line = Line(NowUtc(), event, params) + "\n";
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    struct stat st{};
    // lstat examines a symbolic link itself, so a link is refused as not regular. A missing file
    // skips this block and is created by open.
    if (::lstat(file_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            if (why) *why = file_.string() + " is not a regular file";
            return false;
        }
        // An exact fit stays: with a limit of 1000, 900 bytes plus a 100-byte line is kept, and
        // 101 rotates. A line longer than the limit is still written, to the fresh file.
        if (static_cast<std::size_t>(st.st_size) + line.size() > maxBytes_) Rotate();
    }
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (why) *why = file_.string() + ": " + std::strerror(errno);
        return false;
    }
    const char* p = line.data();
    std::size_t left = line.size();
    bool ok = true;
    // write may take only part of the line, so the loop advances past what was accepted; an
    // interrupted call is simply repeated.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            if (why) *why = file_.string() + ": " + std::strerror(errno);
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

}  // namespace rieles::platform
