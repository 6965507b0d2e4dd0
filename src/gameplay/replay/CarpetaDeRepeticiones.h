#pragma once
// The replays the game keeps of its runs, in the folder "replays" of the data folder: "run-STAMP.rrp" for
// every run (the newest 50 are kept, older ones are removed after each new one) and "best-STAMP.rrp" for a
// run that set a level's best result (kept for good). STAMP is the UTC time the run ended
// (YYYYMMDD-HHMMSS) with "_NNN" when two runs end in the same second, so names sort by age.

#include "gameplay/replay/Repeticion.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rieles {

class CarpetaDeRepeticiones {
public:
    static constexpr std::size_t kCorridasGuardadas = 50;

    // The game's folder (in the data folder) by default.
    CarpetaDeRepeticiones();
    explicit CarpetaDeRepeticiones(std::filesystem::path carpeta) : carpeta_(std::move(carpeta)) {}

    const std::filesystem::path& Carpeta() const { return carpeta_; }
    // Writes a run's replay (atomically) and trims the older runs; the file's path, or nothing with the reason.
    std::optional<std::filesystem::path> Guardar(const Repeticion& rep, bool record, std::string* why,
                                                 std::string sello = {});
    // The kept replays, oldest first.
    std::vector<std::filesystem::path> Corridas() const;
    std::vector<std::filesystem::path> Records() const;

private:
    std::vector<std::filesystem::path> Lista(const std::string& prefijo) const;
    std::filesystem::path carpeta_;
};

}  // namespace rieles
