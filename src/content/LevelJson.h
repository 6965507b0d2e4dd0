#pragma once
// Writing imported and built-in charts: a level in the level JSON form and a song's beat text.

#include <string>
#include <vector>

namespace rieles::content {

struct LevelNote {
    float posicionNormalizada = 0.5f;  // (lane + 0.5) / lanes, single precision
    double segundo = 0;
    double duracion = 0;  // 0 = tap note
};

struct LevelHeader {
    std::string songId;
    std::string strAuthor;
    std::string strName;
    int cantRielesBase = -1;
};

// The level JSON form, indented, keys in their fixed order; numbers read back to the same values.
std::string WriteLevelJson(const LevelHeader& header, const std::vector<LevelNote>& notes);

// One line per beat, the time in seconds with six decimals, each line ended by a line feed.
std::string BeatTextFromTimes(const std::vector<double>& beats);

}  // namespace rieles::content
