#pragma once
// Song packs with charts made by people (a folder per song with song.ini, notes.mid and the audio stems)
// turned into our songs and levels.
//
// The import goes to an output folder (by default "imported" in the data folder):
//   songs.json                 the imported songs, in the songs file format (one entry per song)
//   <id>/beats.txt             the beat text from the chart's tempo map, one line per beat
//   <id>/<difficulty>.json     one level per chart difficulty present (easy, medium, hard, expert)
//   manifest.json              what each song was made from (size and modification time of every source file)
// A song whose sources have not changed since the last import is taken from the manifest without reading its
// files again. A song with a malformed song.ini or MIDI file is skipped with one log line. File and folder
// names of the output are made from the song ids, which hold only a-z, 0-9 and '-'.

#include "content/Chart.h"
#include "level/SongData.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rieles::content {

struct ImportedSong {
    std::string id;        // "fof-<pack>-<song>"
    std::string name;      // display name (song.ini "name", else the folder name)
    std::string artist;
    std::filesystem::path sourceDir;
    std::vector<std::filesystem::path> stems;  // song.ogg, guitar.ogg, rhythm.ogg: those present, in this order
    std::vector<ChartDifficulty> difficulties;  // charts present, easiest first
    ChartDifficulty builtIn = ChartDifficulty::Medium;  // the song's own level: medium, or the nearest present
    size_t beats = 0;
};

struct ImportReport {
    std::vector<ImportedSong> songs;  // sorted by id
    int imported = 0;                 // read and converted in this run
    int reused = 0;                   // unchanged since the last import
    std::vector<std::string> skipped; // one line per skipped song folder
    std::filesystem::path songsFile;  // <output>/songs.json
    // Set when the output folder could not take the import (read-only, full): the reason, said once.
    std::string outputError;
};

// The scene every imported song is played in.
inline constexpr const char* kImportedSongScene = "GameplayImportada";

// The folder of song packs installed by the Debian packages of Fret-on-Fire songs ($RIELES_SONG_PACKS_DIR
// overrides it).
std::filesystem::path InstalledSongPacksDir();

// Every folder with a song.ini under each given folder (the folder itself, a pack or a folder of packs).
std::vector<std::filesystem::path> FindSongFolders(const std::vector<std::filesystem::path>& roots);

// Imports the songs under `roots` into `outputDir` (see above); songs of earlier imports that are no longer
// found are left out of songs.json.
ImportReport ImportSongs(const std::vector<std::filesystem::path>& roots, const std::filesystem::path& outputDir);

// What the game does at start: the installed packs into the data folder's "imported" folder; an empty report
// when no pack is installed.
ImportReport ImportInstalledSongPacks();

// The songs of an import as a song list (their beat texts and levels are found in the import folder); nothing
// when the import wrote no songs file.
std::optional<SongList> LoadImportedSongs(const ImportReport& report);

// Where the game keeps its imported songs: "imported" in the data folder, or, when that folder can't be written
// (read-only, full), a private folder of this run.
std::filesystem::path ImportedSongsDir();
// Back to the data folder's import cache (removing this run's private one); for restarts and tests.
void ResetImportFolder();

// What the game does at start: imports the installed packs (when needed) and adds their songs to `list`, after
// its own, then the songs made from the player's music (content/AudioImport.h); a song whose asset name the
// list already has is left out. Returns how many songs were added.
int AgregarCancionesInstaladas(SongList& list);

// The file a campaign level's "jsonNivel" names: a path inside the assets folder, or "imported:<path>" inside
// the imported songs folder. Nothing for an empty reference or one that would leave its folder (an absolute
// path, a ".." part).
std::optional<std::filesystem::path> RutaDeNivelDeCampania(std::string_view referencia);

// The song id for a song folder: "fof-" + pack folder + "-" + song folder, in lower case with every other
// character run turned into '-'.
std::string SongIdForFolder(const std::filesystem::path& songDir);

}  // namespace rieles::content
