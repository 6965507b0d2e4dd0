/*
 * Stores finished replays as files and keeps the number of ordinary runs bounded. Guardar makes
 * the folder, picks a free name, writes the encoded replay and then trims old runs. Trimming and
 * both public listings go through Lista, whose sorted order is what makes the front of the list
 * the oldest file.
 */
#include "gameplay/replay/CarpetaDeRepeticiones.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <system_error>

namespace rieles {

namespace fs = std::filesystem;

CarpetaDeRepeticiones::CarpetaDeRepeticiones() : carpeta_(Paths::DataDir() / "replays") {}

std::vector<fs::path> CarpetaDeRepeticiones::Lista(const std::string& prefijo) const {
    std::vector<fs::path> v;
    std::error_code ec;
    // A folder that cannot be opened sets ec, so the loop is skipped and the list comes back
    // empty.
    for (fs::directory_iterator it(carpeta_, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.rfind(prefijo, 0) == 0 && it->path().extension() == ".rrp" && it->is_regular_file(ec)) v.push_back(it->path());
    }
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<fs::path> CarpetaDeRepeticiones::Corridas() const { return Lista("run-"); }
std::vector<fs::path> CarpetaDeRepeticiones::Records() const { return Lista("best-"); }

std::optional<fs::path> CarpetaDeRepeticiones::Guardar(const Repeticion& rep, bool record, std::string* why,
                                                       std::string sello) {
    std::error_code ec;
    fs::create_directories(carpeta_, ec);
    if (ec) {
        if (why) *why = fmt::format("the replay folder {} cannot be made: {}", carpeta_.string(), ec.message());
        return std::nullopt;
    }
    if (sello.empty()) {
        const std::time_t ahora = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&ahora, &utc);
        char b[32];
        std::strftime(b, sizeof b, "%Y%m%d-%H%M%S", &utc);
        sello = b;
    }
    const std::string prefijo = record ? "best-" : "run-";
    fs::path destino;
    for (int n = 0; n < 1000; ++n) {
        // For stamp 20250102-030405 the names tried are run-20250102-030405.rrp, then
        // run-20250102-030405_001.rrp. A dot sorts before an underscore, so the first file stays
        // ahead of the later one.
        destino = carpeta_ / fmt::format("{}{}{}.rrp", prefijo, sello, n ? fmt::format("_{:03}", n) : "");
        if (!fs::exists(destino, ec)) break;
    }
    if (!Files::WriteFileAtomic(destino, rep.Escribir(), why)) return std::nullopt;
    if (!record) {
        auto corridas = Corridas();
        // The entry leaves the list even when its file cannot be removed; otherwise the loop would
        // never end.
        while (corridas.size() > kCorridasGuardadas) {
            fs::remove(corridas.front(), ec);
            if (ec) Log::Warning("an old replay cannot be removed: {}", ec.message());
            corridas.erase(corridas.begin());
        }
    }
    return destino;
}

}  // namespace rieles
