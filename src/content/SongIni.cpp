/*
 * Turns the text of a song.ini into a SongIni in one pass. Each line is cut off the front of the
 * text, trimmed, and then skipped, taken as a section header or split at its first '='. A flag
 * carried from line to line decides whether a key counts. The first line that breaks the format
 * ends the parse through Fail, so the caller gets a whole result or none.
 */
#include "content/SongIni.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace rieles::content {
namespace {

// The result is a view into the caller's text and must not outlive it. The casts matter because
// std::isspace is undefined for negative values, which bytes above 0x7F can be.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Returns nullopt so that a caller can give the reason and leave in one return statement.
std::nullopt_t Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
}

}  // namespace

std::optional<SongIni> ParseSongIni(std::string_view text, std::string* error) {
    // A UTF-8 byte order mark would otherwise hide the '[' of a header on the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (text.find('\0') != std::string_view::npos) return Fail(error, "song.ini is not a text file");
    SongIni ini;
    bool inSong = false, sawSong = false;
    size_t lineNo = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        // On the last line nl is npos and substr takes the rest. Trimming also drops the '\r' of a
        // CRLF ending.
        std::string_view line = Trim(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++lineNo;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return Fail(error, fmt::format("song.ini line {}: unclosed section name", lineNo));
            // A lone "[" has failed above, so the size is at least 2 and the subtraction cannot
            // wrap.
            inSong = Lower(Trim(line.substr(1, line.size() - 2))) == "song";
            sawSong = sawSong || inSong;
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return Fail(error, fmt::format("song.ini line {}: not \"key = value\"", lineNo));
        // Comes after the '=' test, so a malformed line in another section still fails the parse.
        if (!inSong) continue;
        std::string key = Lower(Trim(line.substr(0, eq)));
        std::string_view value = Trim(line.substr(eq + 1));
        const bool taken = key == "name" || key == "artist" || key == "frets" || key == "charter" || key == "delay";
        if (taken && value.size() > kSongIniMaxValue)
            return Fail(error, fmt::format("song.ini line {}: the {} is longer than {} bytes", lineNo, key,
                                           kSongIniMaxValue));
        if (key == "name") {
            ini.name = value;
        } else if (key == "artist") {
            ini.artist = value;
        } else if (key == "frets" || key == "charter") {
            // Both keys share one field, so the later line wins.
            ini.charter = value;
        } else if (key == "delay") {
            long ms = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
            // The end test refuses trailing text such as "12ms"; an empty value fails through ec.
            if (ec != std::errc() || end != value.data() + value.size() || ms < -60000 || ms > 60000)
                return Fail(error, fmt::format("song.ini line {}: delay \"{}\" is not a number of milliseconds",
                                               lineNo, value));
            // A delay of 1500 becomes 1.5, and -250 becomes -0.25.
            ini.delaySeconds = ms / 1000.0;
        }
    }
    if (!sawSong) return Fail(error, "song.ini has no [song] section");
    return ini;
}

}  // namespace rieles::content
