/*
 * Turns chart data into text in memory: a level is copied into a LevelData that serialises itself,
 * beat times become plain lines, and storing the result is left to the caller.
 */
#include "content/LevelJson.h"

#include "level/LevelData.h"

#include <fmt/format.h>

#include <memory>

namespace rieles::content {

std::string WriteLevelJson(const LevelHeader& header, const std::vector<LevelNote>& notes) {
    LevelData level;
    level.songId = header.songId;
    level.strAuthor = header.strAuthor;
    level.strName = header.strName;
    level.cantRielesBase = header.cantRielesBase;
    level.notasLevel.reserve(notes.size());
    for (const auto& n : notes) level.notasLevel.push_back(std::make_shared<Nota>(n.posicionNormalizada, n.segundo, n.duracion));
    return level.ToJSON(true) + "\n";
}

std::string BeatTextFromTimes(const std::vector<double>& beats) {
    std::string out;
    // Twelve bytes hold a time such as 123.456789 with its line feed (11 bytes); longer ones only
    // make the string grow.
    out.reserve(beats.size() * 12);
    for (double b : beats) out += fmt::format("{:.6f}\n", b);
    return out;
}

}  // namespace rieles::content
