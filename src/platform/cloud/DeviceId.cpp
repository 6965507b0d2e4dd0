/*
 * Returns the id stored in the folder's file, or makes, stores and returns a new one when the file
 * is missing or its first line is not an id.
 */
#include "platform/cloud/DeviceId.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

#include <fmt/format.h>

#include <random>

namespace rieles::cloud {
namespace {

bool IsId(const std::string& s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

std::string DeviceId(const std::filesystem::path& folder) {
    const auto dir = folder.empty() ? Paths::ConfigDir() : folder;
    const auto path = dir / "device-id";
    if (auto text = Files::ReadFile(path)) {
        // Drops the line feed written below, and anything after it; with no line end the whole
        // text is taken.
        std::string id = text->substr(0, text->find_first_of("\r\n"));
        if (IsId(id)) {
            // A file an older version wrote readable by others becomes the player's alone.
            std::error_code ec;
            std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::replace, ec);
            return id;
        }
        Log::Warning("The device id file {} is not an id; a new one is made", path.string());
        Files::SetAside(path);
    }
    std::random_device rd;
    std::string id;
    // Padding gives each draw 8 digits, 32 in all as IsId demands: 0x2a becomes "0000002a".
    // Unpadded, a small draw would make the stored id invalid at the next start.
    for (int i = 0; i < 4; ++i) id += fmt::format("{:08x}", static_cast<uint32_t>(rd()));
    // An id that cannot be stored is still returned, but the next call will then make a different
    // one.
    if (!Paths::EnsureDir(dir)) return id;
    std::string why;
    if (!Files::WritePrivateFileAtomic(path, id + "\n", &why)) Log::Error("The device id could not be kept in {}: {}", path.string(), why);
    return id;
}

}  // namespace rieles::cloud
