// The replay reader on arbitrary bytes: it must answer a replay or an error, and a replay it accepts must
// write to bytes that read back and write again to the same bytes. Each input is also read with its last
// eight bytes replaced by the right checksum, so mutations reach the fields behind it.
#include "gameplay/replay/Repeticion.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Leer(std::string_view bytes) {
    std::string why;
    auto rep = rieles::Repeticion::Leer(bytes, &why);
    if (!rep) return;
    const std::string escrita = rep->Escribir();
    auto again = rieles::Repeticion::Leer(escrita, &why);
    if (!again || again->Escribir() != escrita) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Leer(bytes);
    if (size < 8) return 0;
    std::string arreglada(bytes.substr(0, size - 8));
    uint64_t h = 1469598103934665603ull;  // FNV-1a 64, the file's checksum
    for (unsigned char c : arreglada) {
        h ^= c;
        h *= 1099511628211ull;
    }
    for (int i = 0; i < 8; ++i) arreglada.push_back(static_cast<char>(h >> (8 * i)));
    Leer(arreglada);
    return 0;
}
