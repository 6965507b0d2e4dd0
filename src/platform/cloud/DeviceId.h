#pragma once
// This installation's unique device id for the device account: made once (128 random bits as hex) and kept
// in the file "device-id" of the given folder (by default the config folder).

#include <filesystem>
#include <string>

namespace rieles::cloud {

std::string DeviceId(const std::filesystem::path& folder = {});

}  // namespace rieles::cloud
