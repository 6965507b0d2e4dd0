#pragma once
// Whole-file reads and atomic writes.
//
// WriteFileAtomic writes to a temporary file in the same folder, flushes it (and fsyncs it and the folder when
// asked), then renames it over the target: a crash never leaves a truncated file, the old content or the new
// one is there whole.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rieles::Files {

enum class Durability { Flush, Fsync };

// Returns an error text, or an empty string on success.
std::string WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                            Durability durability = Durability::Flush);

// The file's bytes, or nothing when it cannot be read (the reason goes to *error when given).
std::optional<std::string> ReadFile(const std::filesystem::path& path, std::string* error = nullptr);

// Moves a file that could not be read out of the way under a new name in the same folder
// ("NAME.corrupt-YYYYMMDD-HHMMSS[-N]"), never deleting it. Returns the new path, or nothing on failure.
std::optional<std::filesystem::path> SetAside(const std::filesystem::path& path);

}  // namespace rieles::Files
