/*
 * Converts song folders into level files, beat texts and a songs list, redoing only what changed.
 * ImportSongs finds the folders, gives each an id, and either reuses its manifest entry or has
 * ImportOne convert it, then writes manifest.json and songs.json. ImportInstalledSongPacks runs
 * this for the installed packs and moves to a private folder when the output can't be written.
 * That choice is kept in the static behind RunImport, which ImportedSongsDir and
 * RutaDeNivelDeCampania depend on, so a path asked for before the import may point to the other
 * folder.
 */
#include "content/SongImporter.h"

#include "content/AudioImport.h"
#include "content/SongIni.h"
#include "content/TempoMap.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/audio/AudioClip.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <variant>

namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

namespace rieles::content {
namespace {

// Bump when the conversion changes: every song is then imported again.
constexpr int kImportVersion = 3;
// The files Stamp watches. One that the conversion reads must be listed here, or edits to it go
// unnoticed; adding a name changes every stamp, so every song is imported again.
constexpr const char* kSourceFiles[] = {"song.ini", "notes.mid", "song.ogg", "guitar.ogg", "rhythm.ogg"};
// The order matters: ImportedSong::stems keeps it, and the first stem present gives the audio
// length that the beats run to.
constexpr const char* kStemFiles[] = {"song.ogg", "guitar.ogg", "rhythm.ogg"};

// Lower-cases letters and digits and turns each run of other bytes into one '-', with none at
// either end: "AC/DC (Live)" gives "ac-dc-live". A slug put through again stays the same, which
// SongFromJson relies on.
std::string Slug(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c)) {
            out += static_cast<char>(std::tolower(c));
        } else if (!out.empty() && out.back() != '-') {
            out += '-';
        }
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    // A name without a letter or digit still needs a usable folder name.
    return out.empty() ? "song" : out;
}

// Size and modification time of every source file (null for a missing one).
ordered_json Stamp(const fs::path& dir) {
    ordered_json s = ordered_json::object();
    for (const char* name : kSourceFiles) {
        std::error_code ec;
        fs::path p = dir / name;
        auto size = fs::file_size(p, ec);
        // Not called when the size failed, since a call that succeeds clears ec and would hide
        // that failure.
        auto mtime = ec ? fs::file_time_type() : fs::last_write_time(p, ec);
        if (ec) {
            s[name] = nullptr;
        } else {
            // Two numbers become a JSON array. The raw clock count will do, as stamps are only
            // compared for equality.
            s[name] = {size, static_cast<int64_t>(mtime.time_since_epoch().count())};
        }
    }
    return s;
}

std::optional<double> AudioSeconds(const fs::path& path) {
    SF_INFO info{};
    const int fd = Files::OpenRegularFile(path, kSoundFileCap, nullptr);
    if (fd < 0) return std::nullopt;
    // SF_TRUE hands the descriptor over to libsndfile, so sf_close closes it too. Opening gives
    // the frame count and rate without any samples being read here.
    SNDFILE* f = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!f) return std::nullopt;
    sf_close(f);
    if (info.samplerate <= 0 || info.frames <= 0) return std::nullopt;
    return static_cast<double>(info.frames) / info.samplerate;
}

// The manifest's form of a song, read back by SongFromJson. The two must agree on keys and types,
// otherwise every cached entry is refused and its song converted again.
ordered_json SongToJson(const ImportedSong& s) {
    ordered_json j;
    j["id"] = s.id;
    j["name"] = s.name;
    j["artist"] = s.artist;
    j["sourceDir"] = s.sourceDir.string();
    auto stems = ordered_json::array();
    for (const auto& p : s.stems) stems.push_back(p.string());
    j["stems"] = stems;
    auto diffs = ordered_json::array();
    for (auto d : s.difficulties) diffs.push_back(DifficultyKey(d));
    j["difficulties"] = diffs;
    j["builtIn"] = DifficultyKey(s.builtIn);
    j["beats"] = s.beats;
    return j;
}

// Nothing for an unknown key, which makes SongFromJson refuse the whole entry.
std::optional<ChartDifficulty> DifficultyFromKey(const std::string& key) {
    for (int i = 0; i < kChartDifficulties; ++i)
        if (DifficultyKey(static_cast<ChartDifficulty>(i)) == key) return static_cast<ChartDifficulty>(i);
    return std::nullopt;
}

// A missing key or a value of the wrong type throws inside the JSON library and ends as nothing,
// so a damaged entry costs one new conversion and not the import.
std::optional<ImportedSong> SongFromJson(const ordered_json& j) {
    try {
        ImportedSong s;
        s.id = j.at("id").get<std::string>();
        s.name = j.at("name").get<std::string>();
        s.artist = j.at("artist").get<std::string>();
        s.sourceDir = j.at("sourceDir").get<std::string>();
        for (const auto& p : j.at("stems")) s.stems.emplace_back(p.get<std::string>());
        for (const auto& d : j.at("difficulties")) {
            auto dd = DifficultyFromKey(d.get<std::string>());
            if (!dd) return std::nullopt;
            s.difficulties.push_back(*dd);
        }
        auto b = DifficultyFromKey(j.at("builtIn").get<std::string>());
        // The id becomes a folder name under the output folder, so it must be its own slug: "../x"
        // would give "x" and is refused.
        if (!b || s.id != Slug(s.id)) return std::nullopt;
        s.builtIn = *b;
        s.beats = j.at("beats").get<size_t>();
        return s;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

fs::path LevelFile(const std::string& id, ChartDifficulty d) { return fs::path(id) / (std::string(DifficultyKey(d)) + ".json"); }
fs::path BeatsFile(const std::string& id) { return fs::path(id) / "beats.txt"; }

// Tells whether a cached song still has its beat text and all its levels. Only their presence is
// checked, so a deleted file brings a new conversion but an edited one stays as it is.
bool OutputsExist(const ImportedSong& s, const fs::path& out) {
    std::error_code ec;
    if (!fs::is_regular_file(out / BeatsFile(s.id), ec)) return false;
    for (auto d : s.difficulties)
        if (!fs::is_regular_file(out / LevelFile(s.id, d), ec)) return false;
    return true;
}

// With output false the reason is stored in the manifest and the song stays skipped until its
// sources change; with output true the whole import ends.
struct Failure {
    std::string reason;
    bool output = false;  // the output folder could not take the files: no song of this import can be written
};

// Reads one song folder and writes its beat text and levels; the reason it was skipped otherwise.
std::variant<ImportedSong, Failure> ImportOne(const fs::path& dir, const std::string& id, const fs::path& out) {
    std::string why;
    auto iniBytes = Files::ReadFile(dir / "song.ini", &why, kSongIniCap);
    if (!iniBytes) return Failure{"cannot read song.ini: " + why};
    auto ini = ParseSongIni(*iniBytes, &why);
    if (!ini) return Failure{why};
    auto midiBytes = Files::ReadFile(dir / "notes.mid", &why, kMidiFileCap);
    if (!midiBytes) return Failure{"cannot read notes.mid: " + why};
    auto midi = ParseMidi(*midiBytes, &why);
    if (!midi) return Failure{"notes.mid: " + why};
    GuitarPart part = ExtractGuitarPart(*midi);
    TempoMap tempo(*midi);

    ImportedSong song;
    song.id = id;
    song.name = ini->name.empty() ? dir.filename().string() : ini->name;
    song.artist = ini->artist;
    song.sourceDir = dir;
    for (const char* stem : kStemFiles) {
        std::error_code ec;
        if (fs::is_regular_file(dir / stem, ec)) song.stems.push_back(dir / stem);
    }
    if (song.stems.empty()) return Failure{"no song.ogg to play"};
    double lastNote = 0;
    for (int d = 0; d < kChartDifficulties; ++d) {
        if (!part.Has(static_cast<ChartDifficulty>(d))) continue;
        song.difficulties.push_back(static_cast<ChartDifficulty>(d));
        // The latest end over all difficulties, because they share one beat text.
        for (const auto& n : part.notes[static_cast<size_t>(d)]) lastNote = std::max(lastNote, tempo.Seconds(n.endTick));
    }
    if (song.difficulties.empty()) return Failure{"notes.mid has no guitar notes"};
    // the song's own level: medium, else the nearest difficulty present (easier first)
    for (int want : {1, 0, 2, 3})
        if (part.Has(static_cast<ChartDifficulty>(want))) {
            // With only hard and expert charts, 1 and 0 are absent and 2 (hard) is taken.
            song.builtIn = static_cast<ChartDifficulty>(want);
            break;
        }

    // Beats run to the end of the audio (or of the chart when the audio can't be read).
    double end = lastNote + ini->delaySeconds + 2.0;
    if (!song.stems.empty())
        if (auto len = AudioSeconds(song.stems.front())) end = std::max(end, *len);
    std::vector<double> beats;
    // BeatTimes works in chart time, so the delay is taken off the end and put back on each beat.
    // With a delay of -0.5 s, a beat at 0 would fall at -0.5, before the audio starts, and is
    // dropped.
    for (double b : tempo.BeatTimes(end - ini->delaySeconds))
        if (b + ini->delaySeconds >= 0) beats.push_back(b + ini->delaySeconds);
    song.beats = beats.size();

    // The sources have been read by now, so a failure from here on is blamed on the output folder
    // and marked true.
    if (!Paths::EnsureDir(out / id)) return Failure{"cannot create the output folder " + (out / id).string(), true};
    std::string err;
    bool written = Files::WriteFileAtomic(out / BeatsFile(id), BeatTextFromTimes(beats), &err);
    for (auto d : song.difficulties) {
        // Stops at the first failed write, so err still holds its reason after the loop.
        if (!written) break;
        LevelHeader h{id, ini->charter.empty() ? song.artist : ini->charter,
                      fmt::format("{} ({})", song.name, DifficultyName(d)), kFrets};
        auto notes = ToLevelNotes(part.notes[static_cast<size_t>(d)], tempo, ini->delaySeconds);
        written = Files::WriteFileAtomic(out / LevelFile(id, d), WriteLevelJson(h, notes), &err);
    }
    if (!written) return Failure{"cannot write its levels: " + err, true};
    return song;
}

// Beat and level paths are relative to the output folder, with forward slashes. Audio paths point
// into the song's source folder, as the stems are not copied: the pack must stay where it is for
// the song to play.
ordered_json SongsFile(const std::vector<ImportedSong>& songs) {
    auto list = ordered_json::array();
    for (const auto& s : songs) {
        ordered_json e;
        e["name"] = s.id;
        e["versformat"] = 2;
        e["strSongId"] = s.id;
        e["strSongName"] = s.name;
        e["strArtist"] = s.artist;
        e["strSceneForSong"] = kImportedSongScene;
        e["songBeatsSource"] = BeatsFile(s.id).generic_string();
        e["originalLevelData"] = LevelFile(s.id, s.builtIn).generic_string();
        auto levels = ordered_json::object();
        for (auto d : s.difficulties) levels[std::string(DifficultyKey(d))] = LevelFile(s.id, d).generic_string();
        e["levels"] = levels;
        auto audio = ordered_json::array();
        for (const auto& p : s.stems) audio.push_back(p.string());
        e["audioFiles"] = audio;
        list.push_back(std::move(e));
    }
    ordered_json j;
    j["canciones"] = std::move(list);
    return j;
}

// Names and paths may hold bytes that are not UTF-8; the replace handler writes a substitute
// character for them where dump would otherwise throw.
std::string Dump(const ordered_json& j) {
    return j.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

fs::path InstalledSongPacksDir() {
    // A variable that is set but empty counts as not set.
    if (const char* dir = std::getenv("RIELES_SONG_PACKS_DIR"); dir && *dir) return dir;
    return "/usr/share/games/fretsonfire/data/songs";
}

// "/packs/My Pack/Song 1/" gives "fof-my-pack-song-1". Different folders can give the same id,
// which ImportSongs settles by adding a number.
std::string SongIdForFolder(const fs::path& songDir) {
    fs::path d = songDir;
    if (!d.has_filename()) d = d.parent_path();  // a trailing separator
    std::string pack = d.parent_path().filename().string();
    return "fof-" + Slug(pack) + "-" + Slug(d.filename().string());
}

// A folder with a song.ini of any kind is a song folder: one that is not a regular file is then skipped with
// the reason, not passed over in silence.
bool HasSongIni(const fs::path& dir) {
    std::error_code ec;
    // symlink_status looks at the link itself, so even a song.ini link that leads nowhere counts.
    return fs::exists(fs::symlink_status(dir / "song.ini", ec));
}

std::vector<fs::path> FindSongFolders(const std::vector<fs::path>& roots) {
    // A set returns a folder once even when roots overlap, and in path order, so folders with
    // clashing ids get the same numbers on each run over the same folders.
    std::set<fs::path> found;
    for (const auto& root : roots) {
        std::error_code ec;
        fs::path r = fs::weakly_canonical(root, ec);
        if (ec) r = root;
        if (HasSongIni(r)) {
            found.insert(r);
            continue;
        }
        // Symbolic links are not followed, so a link loop can't make the walk endless.
        fs::recursive_directory_iterator it(r, fs::directory_options::skip_permission_denied, ec), end;
        // increment sets ec anew, so an entry whose type can't be read doesn't end the walk. A
        // failed step does, and the folders found so far are kept.
        for (; !ec && it != end; it.increment(ec)) {
            // The root's own entries have depth 0, so a song folder is found at most four levels
            // down, as in root/a/b/c/song.
            if (it.depth() > 3) {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_directory(ec) && HasSongIni(it->path())) {
                found.insert(it->path());
                // A song folder is not searched for further songs inside it.
                it.disable_recursion_pending();
            }
        }
    }
    return {found.begin(), found.end()};
}

ImportReport ImportSongs(const std::vector<fs::path>& roots, const fs::path& out) {
    ImportReport report;
    report.songsFile = out / "songs.json";
    std::error_code made;
    fs::create_directories(out, made);
    // An error from create_directories matters only when there is no folder afterwards.
    if (made && !fs::is_directory(out)) {  // said once by the caller
        report.outputError = "cannot create the folder " + out.string() + ": " + made.message();
        return report;
    }

    ordered_json manifest;
    if (auto text = Files::ReadFile(out / "manifest.json")) {
        // With exceptions off, broken text gives a discarded value. That, or another version,
        // leaves an empty manifest, and every song is converted again.
        manifest = ordered_json::parse(*text, nullptr, false);
        if (manifest.is_discarded() || !manifest.is_object() || manifest.value("version", 0) != kImportVersion)
            manifest = ordered_json();
    }
    if (!manifest.contains("songs") || !manifest["songs"].is_object()) manifest["songs"] = ordered_json::object();
    manifest["version"] = kImportVersion;
    // ordered_json keeps an object's members in a vector, so adding a key to manifest after this
    // line could leave the reference dangling. The version is set before it is taken.
    ordered_json& entries = manifest["songs"];

    std::set<std::string> taken;
    for (const auto& dir : FindSongFolders(roots)) {
        std::string id = SongIdForFolder(dir);
        // Of three folders that all give "fof-a-b", the second becomes "fof-a-b-2" and the third
        // "fof-a-b-3".
        for (int n = 2; taken.count(id); ++n) id = SongIdForFolder(dir) + "-" + std::to_string(n);
        taken.insert(id);
        ordered_json stamp = Stamp(dir);

        std::optional<ImportedSong> song;
        std::string failure;
        auto cached = entries.find(id);
        // The source path is compared too, because a numbered id can pass to another folder when
        // folders come or go.
        if (cached != entries.end() && cached->value("source", "") == dir.string() && (*cached)["stamp"] == stamp) {
            // A stored failure is reused like a success: the folder is not read again while its
            // stamp is the same, but it is still reported as skipped on each run.
            if (cached->contains("error") && (*cached)["error"].is_string()) {
                failure = (*cached)["error"].get<std::string>();
            } else if (auto s = SongFromJson((*cached)["song"]); s && OutputsExist(*s, out)) {
                song = std::move(s);
                ++report.reused;
            }
        }
        // Also reached when an entry matched but its song could not be read back or its files are
        // gone.
        if (!song && failure.empty()) {
            auto result = ImportOne(dir, id, out);
            ordered_json entry;
            entry["source"] = dir.string();
            entry["stamp"] = stamp;
            if (auto* ok = std::get_if<ImportedSong>(&result)) {
                entry["song"] = SongToJson(*ok);
                song = std::move(*ok);
                ++report.imported;
            } else {
                const Failure& f = std::get<Failure>(result);
                // Returning here leaves out the writes at the end, so the manifest.json and
                // songs.json of an earlier import stay as they were.
                if (f.output) {
                    // Said once by the caller, not once per song.
                    report.outputError = f.reason;
                    report.songs.clear();
                    report.skipped.clear();
                    return report;
                }
                failure = f.reason;
                entry["error"] = failure;
            }
            // Adding a key can move the other members, so cached must not be used after this.
            entries[id] = std::move(entry);
        }
        if (song) {
            report.songs.push_back(std::move(*song));
        } else {
            std::string line = fmt::format("Song folder \"{}\" skipped: {}", dir.string(), failure);
            Log::Warning("{}", line);
            report.skipped.push_back(std::move(line));
        }
    }
    std::sort(report.songs.begin(), report.songs.end(), [](auto& a, auto& b) { return a.id < b.id; });

    // Each file is rewritten only when its content changed, so a start-up with nothing new writes nothing.
    auto writeIfChanged = [](const fs::path& path, const std::string& text) {
        auto old = Files::ReadFile(path);
        std::string err;
        if (!(old && *old == text) && !Files::WriteFileAtomic(path, text, &err)) return err;
        return std::string();
    };
    // Entries of songs not found this time stay in the manifest, so a pack that comes back
    // unchanged is reused. songs.json lists only the songs of this run, and is written only once
    // the manifest is in place.
    std::string err = writeIfChanged(out / "manifest.json", Dump(manifest));
    if (err.empty()) err = writeIfChanged(report.songsFile, Dump(SongsFile(report.songs)));
    if (!err.empty()) report.outputError = "the imported songs could not be recorded: " + err;
    return report;
}

std::optional<SongList> LoadImportedSongs(const ImportReport& report) {
    std::error_code ec;
    // No file is an ordinary case and gives nothing without a log line; a file that can't be read
    // is logged as an error.
    if (report.songsFile.empty() || !fs::is_regular_file(report.songsFile, ec)) return std::nullopt;
    std::string error;
    auto list = SongList::CargarDeArchivo(report.songsFile, &error);
    if (!list) Log::Error("Imported songs file {} could not be read: {}", report.songsFile.string(), error);
    return list;
}

namespace {

// A private folder for this run's import when the data folder can't take it; removed at exit.
struct ImportForThisRun {
    // Empty while the data folder is in use; once set, ImportedSongsDir returns it in place of the
    // data folder's.
    fs::path dir;
    ~ImportForThisRun() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};
ImportForThisRun& RunImport() {
    static ImportForThisRun run;
    return run;
}

fs::path MakePrivateFolder() {
    std::error_code ec;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative or unset XDG_RUNTIME_DIR is passed over for the system's temporary folder.
    fs::path base = runtime && *runtime == '/' ? fs::path(runtime) : fs::temp_directory_path(ec);
    std::string tmpl = (base / "rieles-import-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's, so it needs the string's own buffer, and tmpl
    // then holds the real path. An empty path means the folder could not be made.
    if (!::mkdtemp(tmpl.data())) return {};  // made 0700: the player's alone
    return tmpl;
}

}  // namespace

void ResetImportFolder() {
    std::error_code ec;
    // The folder is removed before its path is forgotten; a failure to remove it is ignored.
    if (!RunImport().dir.empty()) fs::remove_all(RunImport().dir, ec);
    RunImport().dir.clear();
}

fs::path ImportedSongsDir() {
    const auto& run = RunImport();
    return run.dir.empty() ? Paths::DataDir() / "imported" : run.dir;
}

ImportReport ImportInstalledSongPacks() {
    std::error_code ec;
    if (!fs::is_directory(InstalledSongPacksDir(), ec)) {
        Log::Debug("No song packs installed in {}", InstalledSongPacksDir().string());
        return {};
    }
    ImportReport report = ImportSongs({InstalledSongPacksDir()}, ImportedSongsDir());
    // When the private folder is already in use, the failure came from there and a second one is
    // not tried.
    if (report.outputError.empty() || !RunImport().dir.empty()) return report;
    // A read-only or full data folder: the songs are imported for this run only, so the campaign still plays.
    RunImport().dir = MakePrivateFolder();
    Log::Warning("The song import cache can't be written ({}); the installed songs are imported for this run only",
                 report.outputError);
    // The first report goes back with its error. Its songsFile may still exist from an earlier
    // import, and LoadImportedSongs then reads that.
    if (RunImport().dir.empty()) return report;
    // The new folder has no manifest, so every song is converted; later calls in the same run find
    // this one and reuse it.
    return ImportSongs({InstalledSongPacksDir()}, RunImport().dir);
}

int AgregarCancionesInstaladas(SongList& list) {
    int added = 0;
    if (auto imported = LoadImportedSongs(ImportInstalledSongPacks())) {
        std::set<std::string> names;
        for (const auto& s : list.canciones) names.insert(s->name);
        for (auto& s : imported->canciones)
            if (names.insert(s->name).second) {
                list.canciones.push_back(std::move(s));
                ++added;
            }
    }
    // then the songs made from the player's own music
    return added + AgregarCancionesDeAudio(list);
}

// Works on the text of the reference alone and doesn't check that the file exists.
// "imported:fof-a-b/medium.json" gives fof-a-b/medium.json under ImportedSongsDir().
std::optional<fs::path> RutaDeNivelDeCampania(std::string_view referencia) {
    constexpr std::string_view kImported = "imported:";
    fs::path base = Paths::AssetsDir();
    if (referencia.substr(0, kImported.size()) == kImported) {
        referencia.remove_prefix(kImported.size());
        base = ImportedSongsDir();
    }
    if (referencia.empty()) return std::nullopt;
    fs::path rel(referencia);
    // Joining an absolute path with operator/ would discard base altogether, so it is refused
    // first.
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
    for (const auto& part : rel)
        if (part == ".." || part == ".") return std::nullopt;
    return base / rel;
}

}  // namespace rieles::content
