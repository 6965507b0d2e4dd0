// The save path killed with SIGKILL at random moments: a separate process (this test program started again)
// starts the save system on a folder and saves one record after another, telling the test each finished save;
// after every kill "save.dat" must be there and read as the last finished record or the one being written.
#include "engine/core/Files.h"
#include "progress/SaveFile.h"
#include "progress/SaveManager.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

namespace rieles::test {
namespace {
namespace fs = std::filesystem;

constexpr const char* kChildFolder = "RIELES_KILL_LOOP_FOLDER";

// A record of a realistic size whose gold counts the saves.
SaveData Record(int saves) {
    SaveData s;
    s.currencyData.monedas = saves;
    s.globalData.authorName = "Ñandú " + std::to_string(saves);
    for (int i = 0; i < 60; ++i)
        s.levelData.levelsResults.push_back(R"({"completado":true,"puntajeFinal":)" + std::to_string(i * 1000 + saves) +
                                            R"(,"cantEstrellasFloat":3.5,"precision":0.9,"maxCombo":57})");
    return s;
}

std::optional<int> SavesIn(const fs::path& file) {
    auto bytes = Files::ReadFile(file);
    if (!bytes) return std::nullopt;
    auto s = ReadSaveFile(*bytes, nullptr);
    if (!s || *s != Record(s->currencyData.monedas)) return std::nullopt;
    return s->currencyData.monedas;
}

constexpr int kReportFd = 3;

// The child: a start of the save system, then saves until it is killed. Each finished save is reported on
// descriptor 3 as a 4-byte count.
TEST(SaveKillLoop, Child) {
    const char* folder = std::getenv(kChildFolder);
    if (!folder) GTEST_SKIP() << "run by SaveKillLoop.SaveFileIsWholeAfterEveryKill";
    Files::RemoveStaleTemporaries(folder);
    SaveManager::SetFolder(folder);
    SaveManager::StartManager();
    if (!SaveManager::save) std::_Exit(3);
    for (int saves = SaveManager::save->currencyData.monedas + 1;; ++saves) {
        *SaveManager::save = Record(saves);
        if (!SaveManager::SaveGameData(false)) std::_Exit(4);
        if (::write(kReportFd, &saves, sizeof saves) != sizeof saves) std::_Exit(5);
    }
}

TEST(SaveKillLoop, SaveFileIsWholeAfterEveryKill) {
    TempDir dir;
    const fs::path save = dir.path() / SaveManager::FileName;
    ASSERT_TRUE(Files::WriteFileAtomic(save, WriteSaveFile(Record(0)), nullptr));
    std::mt19937 rng(20261223);
    // One kill in eight lands anywhere in the program's start-up (loading the record); the others once its saves
    // run (after its first finished save, however slow the machine), anywhere in the save path.
    std::uniform_int_distribution<int> waitUs(0, 20000);
    constexpr int kKills = 240;
    int finished = 0, foundOld = 0, foundNew = 0, beforeFirstSave = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        const auto before = SavesIn(save);
        ASSERT_TRUE(before);
        int out[2];
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(out[1], kReportFd);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::setenv(kChildFolder, dir.path().c_str(), 1);
            const char* args[] = {"test_progress", "--gtest_filter=SaveKillLoop.Child", "--gtest_brief=1", nullptr};
            ::execv("/proc/self/exe", const_cast<char**>(args));
            std::_Exit(127);
        }
        ::close(out[1]);
        int last = *before, n = 0;
        if (kill % 8 != 0) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 20000) == 1 && ::read(out[0], &n, sizeof n) == sizeof n) last = n;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(waitUs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with status " << WEXITSTATUS(status);
        while (::read(out[0], &n, sizeof n) == sizeof n) last = n;
        ::close(out[0]);
        finished += last - *before;

        const auto now = SavesIn(save);
        ASSERT_TRUE(now) << "save.dat is missing or damaged after the kill";
        ASSERT_TRUE(*now == last || *now == last + 1) << "on disk " << *now << ", last finished save " << last;
        (*now == last ? foundOld : foundNew)++;
        if (last == *before) ++beforeFirstSave;
        if (fs::exists(dir.path() / "save.dat.bak")) {
            const auto backup = SavesIn(dir.path() / "save.dat.bak");
            ASSERT_TRUE(backup) << "save.dat.bak is damaged";
            EXPECT_LT(*backup, *now + 1);
        }
    }
    EXPECT_EQ(foundOld + foundNew, kKills);
    // The next start clears what the killed writes left.
    Files::RemoveStaleTemporaries(dir.path());
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
    EXPECT_LE(files, 2);
    std::printf("kill loop: %d kills, %d saves finished; save.dat held the last finished record %d times and the one "
                "being written %d times; %d kills came before the first save of their run\n",
                kKills, finished, foundOld, foundNew, beforeFirstSave);
}

}  // namespace
}  // namespace rieles::test
