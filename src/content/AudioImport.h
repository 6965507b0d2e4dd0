#pragma once
// The player's own music turned into songs: each audio file is decoded and analysed, and becomes one song
// with its beat grid and four levels (easy, medium, hard, expert).
//
// The songs go to an output folder (by default "imported-audio" in the data folder):
//   songs.json                 the imported songs, in the songs file format
//   audio-<hash>/audio.<ext>   a copy of the audio file (the song keeps playing when the original moves)
//   audio-<hash>/beats.txt     the beat text
//   audio-<hash>/<difficulty>.json   the levels
//   audio-<hash>/analysis.json       tempo, beats and what the song was made from
// <hash> is a hash of the file's content, so the same music imported again (under any name) is found in the
// folder and taken from it without decoding anything. A song's folder is written whole under a temporary
// name and then renamed, and songs.json names it only after that: an import that fails or is cancelled
// leaves no partial song behind.

#include "content/AudioDecoder.h"
#include "level/SongData.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rieles::content {

struct AudioImportResult {
    std::filesystem::path file;
    bool ok = false;
    bool cached = false;          // taken from an earlier import of the same content
    std::string error;            // why the file was refused (when not ok)
    std::string songId;
    std::string name;
    double tempoBpm = 0;
    std::vector<double> beats;
    std::vector<std::filesystem::path> levels;  // easy .. expert
    double decodeSeconds = 0, analysisSeconds = 0;
};

// Where the game keeps the songs made from the player's music: "imported-audio" in the data folder.
std::filesystem::path AudioSongsDir();

// The audio files among `roots`: files as they are, folders searched (three levels deep) for files with an
// audio extension (.ogg .oga .flac .wav .mp3 .aif .aiff .opus), sorted.
std::vector<std::filesystem::path> FindAudioFiles(const std::vector<std::filesystem::path>& roots);

// The song id of a file's content: "audio-" and 16 hex digits; nothing when the file cannot be read.
std::optional<std::string> AudioSongId(const std::filesystem::path& file, const WorkControl& control = {});

// Imports one file into `outDir` (see above).
AudioImportResult ImportAudioFile(const std::filesystem::path& file, const std::filesystem::path& outDir,
                                  const AudioLimits& limits = {}, const WorkControl& control = {});

// The songs of `outDir`'s songs.json; nothing when there is none.
std::optional<SongList> LoadAudioSongs(const std::filesystem::path& outDir);

// Adds the songs made from the player's music (in `dir`; empty: AudioSongsDir()) to `list`, after what it
// holds; a song whose asset name the list already has is left out. Returns how many were added.
int AgregarCancionesDeAudio(SongList& list, const std::filesystem::path& dir = {});

// Imports a list of files on a thread of its own: any screen or command starts it, reads its progress each
// frame, and may cancel it. Results arrive file by file.
class AudioImportJob {
public:
    AudioImportJob(std::vector<std::filesystem::path> files, std::filesystem::path outDir, AudioLimits limits = {});
    ~AudioImportJob();  // cancels and waits
    AudioImportJob(const AudioImportJob&) = delete;
    AudioImportJob& operator=(const AudioImportJob&) = delete;

    void Start();
    void Cancel();
    void Wait();
    bool Done() const { return done_.load(); }

    struct Progress {
        size_t fileIndex = 0;    // the file being worked on (0-based)
        size_t fileCount = 0;
        std::filesystem::path file;
        double fileFraction = 0; // of the current file, 0 .. 1
        double overall = 0;      // of the whole job, 0 .. 1
    };
    Progress CurrentProgress() const;
    std::vector<AudioImportResult> Results() const;

private:
    void Run();

    std::vector<std::filesystem::path> files_;
    std::filesystem::path outDir_;
    AudioLimits limits_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    mutable std::mutex mutex_;
    Progress progress_;
    std::vector<AudioImportResult> results_;
    std::thread thread_;
};

}  // namespace rieles::content
