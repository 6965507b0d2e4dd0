// Every reader of an outside file against the same damage: cut short, one bit flipped, empty, random bytes, a
// folder, a named pipe and /dev/zero in its place. Each answers at once (a pipe never blocks, /dev/zero never
// fills the memory) with an error that names the file, in the game's words; the save file is set aside and the
// game starts with a record.
#include "app/PreparacionDeNivel.h"

#include "content/SongImporter.h"
#include "engine/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "level/SongData.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"
#include "support/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace rieles {
namespace {
namespace fs = std::filesystem;

enum class Damage { Truncated, Flipped, Empty, Random, Directory, Fifo, DevZero };
constexpr Damage kDamages[] = {Damage::Truncated, Damage::Flipped, Damage::Empty, Damage::Random,
                               Damage::Directory, Damage::Fifo,    Damage::DevZero};
const char* Name(Damage d) {
    static const char* names[] = {"truncated", "flipped", "empty", "random", "directory", "FIFO", "/dev/zero"};
    return names[static_cast<int>(d)];
}

void Place(const fs::path& file, const std::string& good, Damage d) {
    std::error_code ec;
    fs::remove_all(file, ec);
    std::mt19937 rng(7);
    std::string bytes;
    switch (d) {
        case Damage::Truncated: bytes = good.substr(0, good.size() / 2); break;
        case Damage::Flipped:
            bytes = good;
            bytes[bytes.size() / 3] = static_cast<char>(bytes[bytes.size() / 3] ^ 0x10);
            break;
        case Damage::Empty: break;
        case Damage::Random:
            for (int i = 0; i < 700; ++i) bytes += static_cast<char>(rng());
            break;
        case Damage::Directory: fs::create_directory(file); return;
        case Damage::Fifo: ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); return;
        case Damage::DevZero: fs::create_symlink("/dev/zero", file); return;
    }
    ASSERT_TRUE(Files::WriteFileAtomic(file, bytes, nullptr));
}

// Log lines of one read.
struct Lines {
    std::vector<std::string> lines;
    Log::Sink previous = Log::SetSink([this](LogLevel, std::string_view l) { lines.emplace_back(l); });
    ~Lines() { Log::SetSink(previous); }
    std::string All() const {
        std::string s;
        for (const auto& l : lines) s += l + "\n";
        return s;
    }
};

struct Reader {
    const char* what;
    std::string fileName;
    std::string good;
    // Reads `file` (in `dir`) as the game does; the error, or nothing when it read.
    std::function<std::optional<std::string>(const fs::path& dir, const fs::path& file)> read;
    bool binary;  // a format where any damage is an error
};

TEST(DamageTable, EveryReaderRefusesDamageClearlyAndAtOnce) {
    ::alarm(300);  // a reader that blocks on the pipe fails the test instead of hanging it
    Engine engine;
    const fs::path assets = test::SourceDir() / "assets" / "songs" / "metronomo";
    const std::vector<Reader> readers = {
        {"level file (play, autoplay)", "level.json", Files::ReadFile(assets / "level.json").value_or(""),
         [](const fs::path&, const fs::path& file) -> std::optional<std::string> {
             std::string why;
             const bool ok = PrepararJuegoYNivel({file.string(), -1, "", 0}, &why);
             GlobalData::nivelDeUsuario.reset();
             return ok ? std::nullopt : std::optional(why);
         },
         false},
        {"save file (game start)", "save.dat", test::ReadFixture("save/progress.dat"),
         [](const fs::path& dir, const fs::path&) -> std::optional<std::string> {
             Lines log;
             SaveManager::ResetState();
             SaveManager::SetFolder(dir);
             SaveManager::StartManager();
             EXPECT_TRUE(SaveManager::initialized && SaveManager::save);
             const bool fresh = SaveManager::save && *SaveManager::save == SaveData{};
             SaveManager::ResetState();
             SaveManager::SetFolder({});  // back to the data folder: the next test's game saves there
             int kept = 0;  // what could not be read is set aside, never deleted
             for (const auto& e : fs::directory_iterator(dir))
                 kept += e.path().filename().string().find(".corrupt-") != std::string::npos;
             EXPECT_EQ(kept, fresh ? 1 : 0);
             return fresh ? std::optional(log.All()) : std::nullopt;
         },
         true},
        {"beat text", "beats.txt", Files::ReadFile(assets / "beats.txt").value_or(""),
         [](const fs::path& dir, const fs::path& file) -> std::optional<std::string> {
             Lines log;
             SongData song;
             song.name = "s";
             song.carpetaBase = dir;
             song.songBeatsSource = file.filename().string();
             return song.PopulateSongBeats() ? std::nullopt : std::optional(log.All());
         },
         false},
        {"song.ini (import)", "song.ini", test::ReadFixture("song/song.ini"), nullptr, false},
        {"notes.mid (import)", "notes.mid", test::ReadFixture("song/notes.mid"), nullptr, true},
    };
    auto import = [](const fs::path& dir, const fs::path&) -> std::optional<std::string> {
        test::TempDir out;
        auto report = content::ImportSongs({dir}, out.path());
        if (!report.songs.empty()) return std::nullopt;
        return report.skipped.empty() ? std::string("nothing imported") : report.skipped.front();
    };

    for (const Reader& r : readers) {
        for (Damage d : kDamages) {
            SCOPED_TRACE(std::string(r.what) + ", " + Name(d));
            test::TempDir dir;
            if (r.fileName == "song.ini" || r.fileName == "notes.mid") {
                ASSERT_TRUE(Files::WriteFileAtomic(dir.path() / "song.ini", test::ReadFixture("song/song.ini"), nullptr));
                ASSERT_TRUE(Files::WriteFileAtomic(dir.path() / "notes.mid", test::ReadFixture("song/notes.mid"), nullptr));
                ASSERT_TRUE(Files::WriteFileAtomic(dir.path() / "song.ogg", "not really audio", nullptr));
            }
            const fs::path file = dir.path() / r.fileName;
            Place(file, r.good, d);
            const auto error = (r.read ? r.read : import)(dir.path(), file);
            const bool notAFile = d == Damage::Directory || d == Damage::Fifo || d == Damage::DevZero;
            if (notAFile || (r.binary && d != Damage::Flipped)) {
                ASSERT_TRUE(error) << "read as good";
            }
            if (d == Damage::Flipped && !r.binary) continue;  // a flipped bit in a text can still be a valid text
            if (!error) continue;
            EXPECT_EQ(error->find("json.exception"), std::string::npos) << *error;
            EXPECT_EQ(error->find("std::"), std::string::npos) << *error;
            if (notAFile) {
                const char* kind = d == Damage::Directory ? "is a directory" : d == Damage::Fifo ? "named pipe" : "device";
                EXPECT_NE(error->find(kind), std::string::npos) << *error;
                EXPECT_NE(error->find(r.fileName), std::string::npos) << *error;
            }
        }
    }
    ::alarm(0);
}

}  // namespace
}  // namespace rieles
