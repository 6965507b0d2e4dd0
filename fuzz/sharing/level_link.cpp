// Share links and V5 bytes from outside: decoding never crashes, and whatever decodes encodes again to bytes
// that decode to the same level.
#include "sharing/MngFormats.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace rieles;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view texto(reinterpret_cast<const char*>(data), size);
    MngFormats::UriLevelData(texto);
    MngFormats::ExtraerParametrosDeQuery(texto);
    MngFormats::UriLevelData(std::string("https://h/level?base64=") + std::string(texto));

    const std::vector<std::uint8_t> bytes(data, data + size);
    auto nivel = MngFormats::ByteArrayToLevelDataV5(bytes);
    if (!nivel) return 0;
    const auto otra = MngFormats::LevelDataToByteArrayV5(*nivel);
    auto vuelta = MngFormats::ByteArrayToLevelDataV5(otra);
    if (!vuelta || vuelta->ToJSON() != nivel->ToJSON()) std::abort();
    return 0;
}
