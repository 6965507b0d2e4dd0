/*
 * Replaces, reads and tidies files so that a crash or a full disk does not leave a half-written
 * file under the real name. Writers fill a temporary file beside the target and then rename it
 * over the target; syncing the file before the rename and the folder after it makes the change
 * durable. Readers accept only regular files within a size cap. The temporary names carry the
 * writer's process id, which lets a later cleanup tell abandoned files from those still being
 * written.
 */
#include "engine/core/Files.h"

#include "engine/core/Log.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>
#include <system_error>

namespace rieles::Files {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kTempMark = ".tmp-";

// The default argument reads errno at the call, so call this before anything else that could
// change errno.
std::string ErrnoText(std::string_view what, const fs::path& p, int err = errno) {
    return fmt::format("cannot {} {}: {}", what, p.string(), std::strerror(err));
}

// Always returns false, so a caller can report and fail in one statement; callers with another
// return type put it before a comma.
bool Fail(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

// The name stays in the target's folder because rename cannot cross file systems. The generator is
// per thread, so no lock is needed. TempPid parses this same format, so the two must change
// together.
fs::path TempPathFor(const fs::path& path) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    fs::path tmp = path;
    tmp += fmt::format("{}{}-{:x}", kTempMark, ::getpid(), rng());
    return tmp;
}

fs::path FolderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// A rename is an entry in the folder, so the folder needs its own sync to survive a power loss.
// This is best effort: by now the new file is in place, and failures are not reported.
void SyncFolder(const fs::path& dir) {
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// write may take only part of the bytes, so the loop continues from where it stopped; a call
// interrupted by a signal is simply repeated.
bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the bytes to a new temporary file beside `path`; its name, or nothing (nothing is left behind).
std::optional<fs::path> WriteTemporary(const fs::path& path, std::string_view bytes, Durability durability,
                                       std::string* why, mode_t mode = 0644) {
    const fs::path tmp = TempPathFor(path);
    // O_EXCL makes the open fail if the name already exists, so another writer's file is never
    // truncated.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return Fail(why, ErrnoText("create", tmp)), std::nullopt;
    std::string err;
    if (!WriteAll(fd, bytes)) err = ErrnoText("write", tmp);
    else if (durability == Durability::Fsync && ::fsync(fd) != 0) err = ErrnoText("sync", tmp);
    // Some file systems report a failed write only at close. An earlier error is kept, since it is
    // closer to the cause.
    if (::close(fd) != 0 && err.empty()) err = ErrnoText("close", tmp);
    if (!err.empty()) {
        ::unlink(tmp.c_str());
        return Fail(why, std::move(err)), std::nullopt;
    }
    return tmp;
}

// Consumes the temporary file either way: it becomes `path`, or it is deleted. The error text is
// built before the unlink, which could overwrite errno.
bool RenameInto(const fs::path& tmp, const fs::path& path, std::string* why) {
    if (::rename(tmp.c_str(), path.c_str()) == 0) return true;
    std::string err = ErrnoText("replace", path);
    ::unlink(tmp.c_str());
    return Fail(why, std::move(err));
}

// `backup` becomes a second name of the file at `path` (or, where the file system has no hard links, a
// durable copy of it). The old backup is replaced in one rename, so some backup exists at every instant.
bool KeepAsBackup(const fs::path& path, const fs::path& backup, std::string* why) {
    const fs::path tmp = TempPathFor(backup);
    // link refuses an existing target, so the link is made under a temporary name and then renamed
    // over the old backup.
    if (::link(path.c_str(), tmp.c_str()) != 0) {
        const int err = errno;
        if (err == ENOENT) return true;  // nothing to keep
        std::string readWhy;
        auto old = ReadFile(path, &readWhy);
        if (!old) return Fail(why, readWhy);
        auto copy = WriteTemporary(backup, *old, Durability::Fsync, why);
        if (!copy) return false;
        return RenameInto(*copy, backup, why);
    }
    return RenameInto(tmp, backup, why);
}

std::string_view FileKind(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISFIFO(mode)) return "is a named pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    return "is not a regular file";
}

std::string TooLarge(const fs::path& path, std::uintmax_t size, SizeCap cap, bool atLeast) {
    return fmt::format("{} is too large for {} ({}{}; at most {})", path.string(), cap.kind, atLeast ? "over " : "",
                       SizeText(size), SizeText(cap.bytes));
}

// Whether a temporary file of ours named with this process id may still be written by its process.
bool WriterMayLive(long pid) {
    // kill treats zero and negative ids as process groups, so they are turned away first. Signal 0
    // only tests for existence, and EPERM means the process exists but belongs to someone else.
    if (pid <= 0) return false;
    if (pid == ::getpid()) return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The process id in "NAME.tmp-PID-HEX", or nothing when the name is not of that form.
std::optional<long> TempPid(const std::string& name) {
    // For "song.txt.tmp-123-af" the mark is found at 8, the rest is "123-af" and the result is
    // 123. The last mark is used, and one at position 0 is refused because no file name would
    // precede it.
    const auto at = name.rfind(kTempMark);
    if (at == std::string::npos || at == 0) return std::nullopt;
    const std::string_view rest = std::string_view(name).substr(at + kTempMark.size());
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) return std::nullopt;
    long pid = 0;
    for (char c : rest.substr(0, dash)) {
        // Testing pid before multiplying bounds the result at 1000000009, which still fits a
        // 32-bit pid_t.
        if (c < '0' || c > '9' || pid > 100000000) return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    for (char c : rest.substr(dash + 1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    return pid;
}

}  // namespace

bool WriteFileAtomic(const fs::path& path, std::string_view bytes, Durability durability, std::string* why) {
    auto tmp = WriteTemporary(path, bytes, durability, why);
    if (!tmp || !RenameInto(*tmp, path, why)) return false;
    if (durability == Durability::Fsync) SyncFolder(FolderOf(path));
    return true;
}

bool WritePrivateFileAtomic(const fs::path& path, std::string_view bytes, std::string* why) {
    // The file is created with 0600, so its contents are not open to other users even before the
    // rename.
    auto tmp = WriteTemporary(path, bytes, Durability::Fsync, why, 0600);
    if (!tmp) return false;
    ::fchmodat(AT_FDCWD, tmp->c_str(), 0600, 0);  // whatever the umask left
    if (!RenameInto(*tmp, path, why)) return false;
    SyncFolder(FolderOf(path));
    return true;
}

bool ReplaceKeepingBackup(const fs::path& path, std::string_view bytes, const fs::path& backup, bool keepOld,
                          std::string* why) {
    // The new contents are on disk before the backup is touched, so a full disk leaves both the
    // file and its old backup as they were.
    auto tmp = WriteTemporary(path, bytes, Durability::Fsync, why);
    if (!tmp) return false;
    if (keepOld) {
        std::string backupWhy;
        // A failed backup is only logged; the new contents are still put in place.
        if (!KeepAsBackup(path, backup, &backupWhy))
            Log::Warning("The previous {} could not be kept as {}: {}", path.string(), backup.string(), backupWhy);
    }
    // A hard-linked backup keeps the old contents, because the rename repoints the name `path` and
    // does not write into the old file.
    if (!RenameInto(*tmp, path, why)) return false;
    SyncFolder(FolderOf(path));
    return true;
}

int OpenRegularFile(const fs::path& path, SizeCap cap, std::string* why) {
    // Non-blocking, so that opening a named pipe does not wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (err == EISDIR) return Fail(why, path.string() + " is a directory"), -1;
        return Fail(why, ErrnoText("open", path, err)), -1;
    }
    std::string err;
    // The checks use the open descriptor, not the path, so they describe the very file that will
    // be read even if the name is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0) err = ErrnoText("examine", path);
    else if (!S_ISREG(st.st_mode)) err = fmt::format("{} {}", path.string(), FileKind(st.st_mode));
    else if (static_cast<std::uintmax_t>(st.st_size) > cap.bytes)
        err = TooLarge(path, static_cast<std::uintmax_t>(st.st_size), cap, false);
    else if (int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!err.empty()) {
        ::close(fd);
        return Fail(why, std::move(err)), -1;
    }
    return fd;
}

std::optional<std::string> ReadFile(const fs::path& path, std::string* error, SizeCap cap) {
    auto fail = [&](std::string text) -> std::optional<std::string> {
        if (error) *error = std::move(text);
        return std::nullopt;
    };
    const int fd = OpenRegularFile(path, cap, error);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(ErrnoText("examine", path));
    const auto size = static_cast<std::uintmax_t>(st.st_size);

    std::string out;
    out.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    for (;;) {
        // A full buffer does not prove the end of the file; only a read of 0 bytes does. A 10-byte
        // file therefore fills the buffer, grows it once, reads 0 and is cut back to 10.
        if (got == out.size()) {
            // The file may have grown since fstat: read on, but never past the cap.
            if (out.size() > cap.bytes) return fail(TooLarge(path, cap.bytes, cap, true));
            // One byte beyond the cap is allowed in the buffer so that an oversized file shows
            // itself: with a cap of 100, reaching 101 bytes is the failure.
            out.resize(std::min<std::uintmax_t>(cap.bytes + 1, out.size() + 65536));
            if (got == out.size()) return fail(TooLarge(path, cap.bytes, cap, true));
        }
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(ErrnoText("read", path));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > cap.bytes) return fail(TooLarge(path, cap.bytes, cap, true));
    out.resize(got);
    return out;
}

std::optional<fs::path> SetAside(const fs::path& path) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // Files set aside within the same second get "-1", "-2" and so on after the stamp. A failed
    // rename ends the search at once, since another name would hardly help.
    for (int i = 0; i < 1000; ++i) {
        fs::path target = path;
        target += ".corrupt-";
        target += stamp;
        if (i) target += "-" + std::to_string(i);
        std::error_code ec;
        if (fs::exists(target, ec)) continue;
        fs::rename(path, target, ec);
        if (!ec) return target;
        return std::nullopt;
    }
    return std::nullopt;
}

int RemoveStaleTemporaries(const fs::path& dir, int depth) {
    int removed = 0;
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path p = it->path();
        // Errors on one entry go into their own code; putting them in `ec` would end the whole
        // loop.
        std::error_code sec;
        // Links are not followed, so the cleanup does not wander out of `dir` or loop through a
        // link to a parent.
        const auto status = it->symlink_status(sec);
        if (sec) continue;
        if (fs::is_directory(status)) {
            // Depth 0 looks at the files of `dir` only; each level below costs one.
            if (depth > 0) removed += RemoveStaleTemporaries(p, depth - 1);
            continue;
        }
        if (!fs::is_regular_file(status)) continue;
        const auto pid = TempPid(p.filename().string());
        // Names of another form are left alone, as are files whose process id is in use, including
        // our own.
        if (!pid || WriterMayLive(*pid)) continue;
        if (fs::remove(p, sec)) {
            ++removed;
            Log::Debug("removed the temporary file {} of an interrupted write", p.string());
        }
    }
    return removed;
}

std::string SizeText(std::uintmax_t bytes) {
    if (bytes < 1024) return fmt::format("{} bytes", bytes);
    const char* units[] = {"KB", "MB", "GB", "TB"};
    double v = static_cast<double>(bytes);
    int u = -1;
    // 1536 gives 1.5 and prints "1.5 KB"; 2048 gives a whole 2 and prints "2 KB". The bound on u
    // stops at TB, so larger sizes show as thousands of TB.
    do {
        v /= 1024.0;
        ++u;
    } while (v >= 1024.0 && u < 3);
    return v == static_cast<double>(static_cast<std::uintmax_t>(v)) ? fmt::format("{} {}", static_cast<std::uintmax_t>(v), units[u])
                                                                    : fmt::format("{:.1f} {}", v, units[u]);
}

}  // namespace rieles::Files
