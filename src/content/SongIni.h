#pragma once
// The song.ini of a song folder: an INI file whose [song] section names the song.

#include "engine/core/Files.h"

#include <optional>
#include <string>
#include <string_view>

namespace rieles::content {

struct SongIni {
    std::string name;
    std::string artist;
    std::string charter;       // "frets" or "charter"
    double delaySeconds = 0;   // "delay" in milliseconds: the chart runs this much behind the audio
};

// The most a song.ini may hold, and the longest value of one of its keys.
inline constexpr Files::SizeCap kSongIniCap{64u << 10, "a song.ini file"};
inline constexpr size_t kSongIniMaxValue = 256;

// Nothing (with the reason in *error) when the text is not a song.ini: bytes that are not text, a line that is
// neither a section, a comment nor "key = value", no [song] section, a name, artist, charter or delay longer than
// kSongIniMaxValue bytes,
// or a delay that is not a number.
std::optional<SongIni> ParseSongIni(std::string_view text, std::string* error = nullptr);

}  // namespace rieles::content
