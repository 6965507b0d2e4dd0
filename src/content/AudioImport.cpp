/*
 * Turns audio files into stored songs and reads those songs back into a SongList. ImportAudioFile
 * hashes the content to get the song id, returns early when FromCache accepts that id's folder,
 * and otherwise decodes, analyses, makes charts and stores the folder. Both ways go through
 * RecordSong, which rewrites songs.json under one process-wide lock. AudioImportJob runs
 * ImportAudioFile over a list on a worker thread and shares progress and results under mutex_.
 * LoadAudioSongs and AgregarCancionesDeAudio read what the imports recorded.
 */
#include "content/AudioImport.h"

#include "content/AudioAnalysis.h"
#include "content/ChartMaker.h"
#include "content/LevelJson.h"
#include "content/SongImporter.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>
#include <set>
#include <system_error>

namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

namespace rieles::content {
namespace {

// Bump when the analysis or the chart maker changes: every song is then made again from its copy.
constexpr int kAudioImportVersion = 3;
// 1 GiB. The size is checked before hashing, so a larger file is refused without being read;
// exactly this size passes.
constexpr std::uintmax_t kMaxAudioFileBytes = 1024ull << 20;
constexpr const char* kExtensions[] = {".ogg", ".oga", ".flac", ".wav", ".mp3", ".aif", ".aiff", ".opus"};

std::mutex& SongsFileMutex() {
    static std::mutex m;
    return m;
}

// The cast matters: std::tolower is undefined for negative values other than EOF, which bytes
// above 127 can be where char is signed.
std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsAudioName(const fs::path& p) {
    std::string ext = Lower(p.extension().string());
    return std::any_of(std::begin(kExtensions), std::end(kExtensions), [&](const char* e) { return ext == e; });
}

fs::path LevelName(ChartDifficulty d) { return std::string(DifficultyKey(d)) + ".json"; }

// Writes a file atomically; an error text, or empty on success.
std::string Write(const fs::path& path, std::string_view text) {
    std::string why;
    // Callers take an empty text for success, so a failure that comes without a reason still has
    // to produce one.
    return Files::WriteFileAtomic(path, text, &why) ? std::string() : (why.empty() ? "cannot write " + path.string() : why);
}

// Titles and file names may hold invalid UTF-8; the replace handler substitutes those bytes where
// the default handler would throw.
std::string Dump(const ordered_json& j) { return j.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n"; }

// The song's entry of songs.json.
ordered_json SongEntry(const std::string& id, const std::string& name, const std::string& artist, const std::string& audio) {
    // The id serves as the name, so two songs with the same title keep separate entries. Paths are
    // relative to the folder of songs.json.
    ordered_json e;
    e["name"] = id;
    e["versformat"] = 2;
    e["strSongId"] = id;
    e["strSongName"] = name;
    e["strArtist"] = artist;
    e["strSceneForSong"] = kImportedSongScene;
    e["songBeatsSource"] = id + "/beats.txt";
    e["originalLevelData"] = id + "/" + LevelName(ChartDifficulty::Medium).string();
    auto levels = ordered_json::object();
    for (int d = 0; d < kChartDifficulties; ++d) {
        auto diff = static_cast<ChartDifficulty>(d);
        levels[std::string(DifficultyKey(diff))] = id + "/" + LevelName(diff).string();
    }
    e["levels"] = levels;
    e["audioFiles"] = ordered_json::array({id + "/" + audio});
    return e;
}

// Adds (or replaces) the song's entry in songs.json; the file is rewritten whole and atomically.
std::string RecordSong(const fs::path& outDir, const ordered_json& entry) {
    // Held from the read to the write: otherwise two imports could both read the old list, and the
    // later write would lose the other's song.
    std::lock_guard lock(SongsFileMutex());
    ordered_json file;
    // With exceptions off, a damaged file parses to a discarded value, which is no object, so the
    // list starts empty as for a missing file.
    if (auto text = Files::ReadFile(outDir / "songs.json")) file = ordered_json::parse(*text, nullptr, false);
    if (!file.is_object() || !file.contains("canciones") || !file["canciones"].is_array())
        file = ordered_json{{"canciones", ordered_json::array()}};
    auto& list = file["canciones"];
    // Erasing first keeps one entry per name. A song imported again, even from the cache,
    // therefore moves to the end of the list.
    for (auto it = list.begin(); it != list.end();)
        it = it->is_object() && it->value("name", "") == entry["name"].get<std::string>() ? list.erase(it) : it + 1;
    list.push_back(entry);
    return Write(outDir / "songs.json", Dump(file));
}

// The result an earlier import left in the song's folder, when it is whole and of this version.
std::optional<AudioImportResult> FromCache(const fs::path& file, const fs::path& songDir, const std::string& id) {
    // Any failed check returns nothing, and ImportAudioFile then does the full import and replaces
    // the folder.
    auto text = Files::ReadFile(songDir / "analysis.json");
    if (!text) return std::nullopt;
    auto j = ordered_json::parse(*text, nullptr, false);
    if (!j.is_object() || j.value("version", 0) != kAudioImportVersion) return std::nullopt;
    AudioImportResult r;
    try {
        r.name = j.at("name").get<std::string>();
        r.tempoBpm = j.at("tempo").get<double>();
        r.beats = j.at("beats").get<std::vector<double>>();
        std::string audio = j.at("audio").get<std::string>();
        std::error_code ec;
        if (audio.find('/') != std::string::npos || !fs::is_regular_file(songDir / audio, ec)) return std::nullopt;
        for (int d = 0; d < kChartDifficulties; ++d) {
            fs::path level = songDir / LevelName(static_cast<ChartDifficulty>(d));
            if (!fs::is_regular_file(level, ec)) return std::nullopt;
            r.levels.push_back(level);
        }
        if (!fs::is_regular_file(songDir / "beats.txt", ec)) return std::nullopt;
        // The folder can be whole while songs.json has lost the song, so a hit writes the entry
        // again. If that fails, the full import runs and gets its own try at recording.
        std::string err = RecordSong(songDir.parent_path(),
                                     SongEntry(id, r.name, j.value("artist", std::string()), audio));
        if (!err.empty()) return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    r.file = file;
    r.ok = r.cached = true;
    r.songId = id;
    return r;
}

}  // namespace

fs::path AudioSongsDir() { return Paths::DataDir() / "imported-audio"; }

std::vector<fs::path> FindAudioFiles(const std::vector<fs::path>& roots) {
    std::set<fs::path> found;
    for (const auto& root : roots) {
        std::error_code ec;
        if (!fs::is_directory(root, ec)) {
            found.insert(root);  // a file as it is (a bad one is refused with its reason later)
            continue;
        }
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            // Entries directly in the root have depth 0: root/a/b/c/song.ogg at depth 3 is taken,
            // root/a/b/c/d/song.ogg at depth 4 is not.
            if (it.depth() > 3) {
                it.disable_recursion_pending();
                continue;
            }
            // An error here just skips the entry, because increment() resets ec before the loop
            // tests it. An error from increment() ends the walk of this root but keeps what was
            // found.
            if (it->is_regular_file(ec) && IsAudioName(it->path())) found.insert(it->path());
        }
    }
    return {found.begin(), found.end()};
}

std::optional<std::string> AudioSongId(const fs::path& file, const WorkControl& control) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // FNV-1a over the bytes, 64 bits: enough to tell one song's file from another's
    uint64_t h = 0xcbf29ce484222325ull;
    std::vector<char> buf(1 << 20);
    // A short last read sets the fail bit, yet gcount() still tells how many bytes arrived, so the
    // tail is hashed before the loop ends.
    while (in) {
        if (control.Cancelled()) return std::nullopt;
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            h ^= static_cast<unsigned char>(buf[static_cast<size_t>(i)]);
            h *= 0x100000001b3ull;
        }
    }
    // Reaching the end sets eofbit and failbit, so badbit is what tells a read error. Hashing only
    // part of a file would give a wrong id.
    if (in.bad()) return std::nullopt;
    return fmt::format("audio-{:016x}", h);
}

AudioImportResult ImportAudioFile(const fs::path& file, const fs::path& outDir, const AudioLimits& limits,
                                  const WorkControl& control) {
    AudioImportResult r;
    r.file = file;
    auto fail = [&](std::string why) {
        r.error = std::move(why);
        return r;
    };
    std::error_code ec;
    if (!fs::exists(file, ec)) return fail("no such file");
    if (!fs::is_regular_file(file, ec)) return fail("not a file that can be read");
    if (auto size = fs::file_size(file, ec); !ec && size > kMaxAudioFileBytes)
        return fail("larger than " + Files::SizeText(kMaxAudioFileBytes) + "; that is not a song");
    auto id = AudioSongId(file, control);
    if (!id) return fail(control.Cancelled() ? "cancelled" : "cannot be read");
    const fs::path songDir = outDir / *id;
    if (auto cached = FromCache(file, songDir, *id)) return *cached;

    std::string why;
    auto decoder = AudioDecoder::Open({file}, limits, &why);
    if (!decoder) return fail(why);
    // Keeps the caller's cancel but replaces deadline and progress. The limit starts counting
    // here, so hashing does not use up timeLimitSeconds, and the caller's own deadline wins when
    // it is earlier.
    WorkControl bounded = control;
    auto limit = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(limits.timeLimitSeconds));
    bounded.deadline = std::min(control.deadline, limit);
    // Leaves the last 5% for charts and files: analysis at 0.5 reports 0.475, and 1.0 follows once
    // the song is recorded.
    bounded.progress = [&](double f) { control.Report(0.95 * f); };
    auto analysis = AnalyseAudio(*decoder, bounded, &why);
    if (!analysis) return fail(why);
    if (control.Cancelled()) return fail("cancelled");

    r.name = decoder->Info().title.empty() ? file.stem().string() : decoder->Info().title;
    const std::string artist = decoder->Info().artist;
    r.tempoBpm = analysis->tempoBpm;
    r.beats = analysis->beats;
    r.decodeSeconds = analysis->decodeSeconds;
    r.analysisSeconds = analysis->analysisSeconds;
    auto charts = MakeCharts(*analysis);
    for (const auto& c : charts)
        if (c.empty()) return fail("no notes could be placed in it");

    // Everything goes to a temporary folder first, which becomes the song's folder in one rename.
    if (!Paths::EnsureDir(outDir)) return fail("cannot create the folder " + outDir.string());
    // Lies beside the final folder so that the rename stays on one file system. The random number
    // keeps two imports of the same content out of each other's files.
    const fs::path tmp = outDir / fmt::format(".partial-{}-{}", *id, std::random_device{}());
    fs::create_directories(tmp, ec);
    if (ec) return fail("cannot create a folder in " + outDir.string() + ": " + ec.message());
    auto cleanup = [&] { fs::remove_all(tmp, ec); };
    std::string ext = Lower(file.extension().string());
    if (!IsAudioName(file)) ext = ".audio";
    const std::string audio = "audio" + ext;
    fs::copy_file(file, tmp / audio, ec);
    std::string err = ec ? "cannot copy the audio: " + ec.message() : std::string();
    if (err.empty()) err = Write(tmp / "beats.txt", BeatTextFromTimes(analysis->beats));
    for (int d = 0; d < kChartDifficulties && err.empty(); ++d) {
        auto diff = static_cast<ChartDifficulty>(d);
        LevelHeader h{*id, "Rieles", fmt::format("{} ({})", r.name, DifficultyName(diff)), kChartLanes};
        err = Write(tmp / LevelName(diff), WriteLevelJson(h, charts[static_cast<size_t>(d)]));
    }
    if (err.empty()) {
        // FromCache reads these keys back, except source and duration, so a key renamed here must
        // be renamed there.
        ordered_json j;
        j["version"] = kAudioImportVersion;
        j["name"] = r.name;
        j["artist"] = artist;
        j["source"] = file.filename().string();
        j["audio"] = audio;
        j["duration"] = analysis->durationSeconds;
        j["tempo"] = analysis->tempoBpm;
        j["beats"] = analysis->beats;
        err = Write(tmp / "analysis.json", Dump(j));
    }
    if (!err.empty() || control.Cancelled()) {
        cleanup();
        return fail(err.empty() ? "cancelled" : err);
    }
    // A rename onto a folder that holds files fails, so the old one has to go first.
    fs::remove_all(songDir, ec);  // an older version's or a damaged folder
    fs::rename(tmp, songDir, ec);
    if (ec) {
        cleanup();
        return fail("cannot store the song: " + ec.message());
    }
    // Comes after the rename so that the entry points at a finished folder. If recording fails the
    // folder stays, and the next import of this content finds it through FromCache and records it
    // then.
    err = RecordSong(outDir, SongEntry(*id, r.name, artist, audio));
    if (!err.empty()) return fail("cannot record the song: " + err);
    for (int d = 0; d < kChartDifficulties; ++d) r.levels.push_back(songDir / LevelName(static_cast<ChartDifficulty>(d)));
    r.songId = *id;
    r.ok = true;
    control.Report(1.0);
    return r;
}

std::optional<SongList> LoadAudioSongs(const fs::path& outDir) {
    std::error_code ec;
    fs::path file = outDir / "songs.json";
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::string error;
    auto list = SongList::CargarDeArchivo(file, &error);
    if (!list) Log::Error("Songs made from music, {} could not be read: {}", file.string(), error);
    return list;
}

int AgregarCancionesDeAudio(SongList& list, const fs::path& dir) {
    auto songs = LoadAudioSongs(dir.empty() ? AudioSongsDir() : dir);
    if (!songs) return 0;
    std::set<std::string> names;
    for (const auto& s : list.canciones) names.insert(s->name);
    int added = 0;
    // insert() also refuses names repeated within songs.json. It copies the name before the song
    // is moved into the list.
    for (auto& s : songs->canciones)
        if (names.insert(s->name).second) {
            list.canciones.push_back(std::move(s));
            ++added;
        }
    return added;
}

AudioImportJob::AudioImportJob(std::vector<fs::path> files, fs::path outDir, AudioLimits limits)
    : files_(std::move(files)), outDir_(std::move(outDir)), limits_(limits) {
    progress_.fileCount = files_.size();
}

AudioImportJob::~AudioImportJob() {
    // The thread uses this object's members, and destroying a joinable std::thread terminates the
    // program, so it is joined here; cancelling first shortens the wait.
    Cancel();
    Wait();
}

void AudioImportJob::Start() {
    // A job runs once: after Wait() the thread is no longer joinable, but done_ is set by then.
    if (thread_.joinable() || done_) return;
    thread_ = std::thread([this] { Run(); });
}

void AudioImportJob::Cancel() { cancel_ = true; }

void AudioImportJob::Wait() {
    if (thread_.joinable()) thread_.join();
}

AudioImportJob::Progress AudioImportJob::CurrentProgress() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

std::vector<AudioImportResult> AudioImportJob::Results() const {
    std::lock_guard lock(mutex_);
    return results_;
}

void AudioImportJob::Run() {
    const size_t count = files_.size();
    for (size_t i = 0; i < count; ++i) {
        {
            // Locked in its own scope: ImportAudioFile must run with mutex_ free, because the
            // progress callback takes it and std::mutex is not recursive.
            std::lock_guard lock(mutex_);
            progress_.fileIndex = i;
            progress_.file = files_[i];
            progress_.fileFraction = 0;
            progress_.overall = static_cast<double>(i) / static_cast<double>(count);
        }
        WorkControl control;
        control.cancel = &cancel_;
        // Overall counts the files before this one plus its own fraction: the second of four files
        // at 0.5 gives (1 + 0.5) / 4 = 0.375.
        control.progress = [this, i, count](double f) {
            std::lock_guard lock(mutex_);
            progress_.fileFraction = f;
            progress_.overall = (static_cast<double>(i) + f) / static_cast<double>(count);
        };
        AudioImportResult r;
        // After a cancel the remaining files still get a result, so results_ ends with one per
        // file, in list order.
        if (cancel_) {
            r.file = files_[i];
            r.error = "cancelled";
        } else {
            r = ImportAudioFile(files_[i], outDir_, limits_, control);
        }
        if (!r.ok) Log::Warning("Music file \"{}\" not imported: {}", files_[i].string(), r.error);
        std::lock_guard lock(mutex_);
        results_.push_back(std::move(r));
    }
    {
        std::lock_guard lock(mutex_);
        progress_.overall = 1.0;
    }
    // Set last, so a reader who sees Done() finds the complete results and overall at 1.0.
    done_ = true;
}

}  // namespace rieles::content
