#pragma once
// Whole-file reads of outside files and crash-safe writes.
//
// ReadFile opens without blocking, checks with fstat on the open descriptor that it is a regular file (a
// folder, a named pipe or a device is refused, with no window between the check and the read) and stops at a
// size cap chosen by the caller for the kind of file, so a pipe never hangs the game and /dev/zero never fills
// the memory.
//
// WriteFileAtomic writes to a temporary file in the same folder ("NAME.tmp-PID-HEX"), flushes it (and fsyncs it
// and the folder when asked), then renames it over the target: a crash never leaves a truncated file, the old
// content or the new one is there whole. ReplaceKeepingBackup does the same and keeps the old file as a backup
// by a hard link before the rename, so the target exists at every instant and a failed write (a full disk)
// leaves it untouched.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rieles::Files {

enum class Durability { Flush, Fsync };

// The most bytes a reader takes of one kind of file; `kind` names it in the error ("a level file").
struct SizeCap {
    std::uintmax_t bytes;
    std::string_view kind;
};
inline constexpr SizeCap kAnyFileCap{64u << 20, "a file"};

[[nodiscard]] bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, Durability durability,
                                   std::string* why);
[[nodiscard]] inline bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* why) {
    return WriteFileAtomic(path, bytes, Durability::Flush, why);
}

// As WriteFileAtomic (synced), for files only the player may read (the device id, credentials): the file is
// created 0600 from the first byte on, never readable by others in between.
[[nodiscard]] bool WritePrivateFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* why);

// Writes `path` durably; the previous file, when there is one and `keepOld` is set, becomes `backup` (replacing
// an older backup) without `path` ever being absent.
[[nodiscard]] bool ReplaceKeepingBackup(const std::filesystem::path& path, std::string_view bytes,
                                        const std::filesystem::path& backup, bool keepOld, std::string* why);

// The file's bytes, or nothing when it cannot be read, is not a regular file or is larger than the cap (the
// reason, naming the file, goes to *error when given).
std::optional<std::string> ReadFile(const std::filesystem::path& path, std::string* error = nullptr,
                                    SizeCap cap = kAnyFileCap);

// Opens a regular file for reading with the same checks as ReadFile (kind, then size against the cap, both on
// the open descriptor); the descriptor (close it), or -1 with the reason in *why. For readers that take the
// descriptor (a sound decoder).
int OpenRegularFile(const std::filesystem::path& path, SizeCap cap, std::string* why);

// Moves a file that could not be read out of the way under a new name in the same folder
// ("NAME.corrupt-YYYYMMDD-HHMMSS[-N]"), never deleting it. Returns the new path, or nothing on failure.
std::optional<std::filesystem::path> SetAside(const std::filesystem::path& path);

// Removes the temporary files of interrupted writes ("NAME.tmp-PID-HEX", regular files whose process is gone)
// in `dir` and its subfolders down to `depth` levels. Returns how many were removed.
int RemoveStaleTemporaries(const std::filesystem::path& dir, int depth = 2);

// A byte count for messages: "512 bytes", "64 KB", "1.5 MB".
std::string SizeText(std::uintmax_t bytes);

}  // namespace rieles::Files
