#pragma once
// Songs and the song list.
//
// The songs file (assets/songs.json) is one JSON object:
//
//   {
//     "canciones": [
//       {
//         "name": "Metronomo",                      asset name: the id levels store as "songId" (required)
//         "versformat": 2,
//         "strSongId": "metronomo",
//         "strSongName": "Metronome",               display name
//         "strSceneForSong": "GameplayMetronomo",   gameplay scene of the song
//         "animacionTimeline": "",                  timeline asset name, if any
//         "outfitForThisSong": "",                  outfit id, if any
//         "songBeatsSource": "songs/metronomo/beats.txt",      beat text (format in level/BeatGrid.h)
//         "originalLevelData": "songs/metronomo/level.json",   built-in level in the level JSON form
//         "audioFiles": ["songs/metronomo/click.wav"]          played together, in this order
//       }
//     ]
//   }
//
// Songs are listed in menu order. Every key but "name" may be left out (its default then applies); unknown
// keys are ignored. File paths are relative: the beat text and the built-in level to the folder of the songs
// file, an audio file to the generated-assets folder when it is there, else to the songs file's folder.

#include "engine/core/Files.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rieles {

// The most bytes read of a level file (the JSON form), of a song's beat text and of a song list.
inline constexpr Files::SizeCap kLevelFileCap{8u << 20, "a level file"};
inline constexpr Files::SizeCap kBeatTextCap{4u << 20, "a beat text"};
inline constexpr Files::SizeCap kSongListCap{16u << 20, "a song list"};

class SongData {
public:
    std::string name;  // the asset's own name; stored in levels as songId
    int versformat = 2;
    std::string strSongId = "untitled";
    std::string strSongName = "Untitled";
    std::string strArtist;  // who made the song (empty: not known)
    std::string strSceneForSong;
    std::string animacionTimeline;
    std::string outfitForThisSong;
    std::string songBeatsSource;    // relative path of the beat text, or empty
    std::string originalLevelData;  // relative path of the built-in level, or empty
    std::vector<std::string> audioFiles;
    std::filesystem::path carpetaBase;  // the folder relative paths start from

    // Beat times in seconds; filled from the beat text on first use (a text that cannot be read or parsed is
    // tried once, with one error line).
    const std::vector<double>& SongBeats() const;
    // Parses the beat text file (or the given text) into the beat list, replacing what it held. A line that
    // is not a number stops the parse with an error line logged; the beats read before it stay.
    bool PopulateSongBeats() const;
    bool PopulateSongBeats(std::string_view texto) const;
    std::vector<float> SongBeatsFloat() const;

    // The built-in level's JSON text, or nothing when the song has none (or it cannot be read).
    std::optional<std::string> OriginalLevelData() const;

    // Full paths of the audio files, in order.
    std::vector<std::filesystem::path> AudioPaths() const;

private:
    mutable std::vector<double> songBeats_;
    mutable bool beatsLeidos_ = false;
};

class SongList {
public:
    std::vector<std::shared_ptr<const SongData>> canciones;

    int Count() const { return static_cast<int>(canciones.size()); }
    // Any integer wraps around in both directions (-1 is the last song); null for an empty list.
    std::shared_ptr<const SongData> operator[](int indice) const;
    // By asset name, then display name, then song id (exact comparison); an unknown id logs a line and gives
    // the first song. Null for an empty list.
    std::shared_ptr<const SongData> operator[](std::string_view id) const;
    // The same search without the fallback: null when no song has that id.
    std::shared_ptr<const SongData> Find(std::string_view id) const;

    // Reads a songs file; nothing (with the reason in *error) when it is not a valid songs file.
    static std::optional<SongList> CargarDeTexto(std::string_view json, const std::filesystem::path& carpetaBase,
                                                 std::string* error = nullptr);
    static std::optional<SongList> CargarDeArchivo(const std::filesystem::path& archivo, std::string* error = nullptr);
    // assets/songs.json of the assets folder.
    static std::optional<SongList> CargarDeAssets(std::string* error = nullptr);
};

}  // namespace rieles
