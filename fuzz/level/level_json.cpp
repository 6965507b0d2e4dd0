// Level JSON from outside: reading never crashes; a level that reads writes back to a text that reads to the
// same level, and its notes always land on rails 0 .. N-1.
#include "level/LevelData.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace rieles;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view texto(reinterpret_cast<const char*>(data), size);
    auto nivel = LevelData::CrearOriginal(texto);
    if (!nivel) return 0;
    const std::string escrito = nivel->ToJSON(true);
    auto vuelta = LevelData::CrearOriginal(escrito);
    if (!vuelta || vuelta->ToJSON(true) != escrito) std::abort();
    const int pedidos = size > 0 ? data[0] % 8 : 0;
    nivel->RepartirNotasEnRielesYEliminarColisiones(pedidos);
    for (const auto& nota : nivel->notasLevel)
        if (nota->posicion < 0 || nota->posicion >= nivel->cantRielesBase) std::abort();
    return 0;
}
