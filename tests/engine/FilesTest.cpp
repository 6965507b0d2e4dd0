/*
 * Exercises the file helpers against a real temporary folder: atomic writes, replacement with a
 * backup, capped reads, the clean-up of leftover temporaries and setting a bad file aside. Several
 * tests count the folder's entries afterwards, since a temporary left behind by a write shows up
 * there and nowhere else. Failures are checked through the reason text as well as the result. The
 * read and clean-up tests rely on Unix features such as named pipes, /proc and process ids.
 */
#include "engine/core/Files.h"
#include "support/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace rieles {
namespace {
namespace fs = std::filesystem;

// Counts this folder's direct entries, hidden ones included, without descending into subfolders.
int Entries(const fs::path& dir) {
    int n = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

TEST(Files, AtomicWriteReplacesWholeAndLeavesNoTemporaries) {
    test::TempDir dir;
    const fs::path file = dir.path() / "a.json";
    // The second text is shorter than the first, so a write that reused the old file without
    // truncating it would leave a tail and fail the comparison.
    for (auto durability : {Files::Durability::Flush, Files::Durability::Fsync}) {
        ASSERT_TRUE(Files::WriteFileAtomic(file, "first, longer content", durability, nullptr));
        ASSERT_TRUE(Files::WriteFileAtomic(file, "second", durability, nullptr));
        EXPECT_EQ(Files::ReadFile(file).value(), "second");
    }
    EXPECT_EQ(Entries(dir.path()), 1);
}

TEST(Files, WriteIntoMissingFolderFailsWithAReason) {
    test::TempDir dir;
    std::string err;
    EXPECT_FALSE(Files::WriteFileAtomic(dir.path() / "missing" / "x", "data", &err));
    EXPECT_NE(err.find("missing"), std::string::npos) << err;
}

TEST(Files, ReplaceKeepsTheOldFileAsBackupAndAFailedWriteLeavesBothAlone) {
    test::TempDir dir;
    const fs::path file = dir.path() / "save.dat", backup = dir.path() / "save.dat.bak";
    std::string why;
    ASSERT_TRUE(Files::ReplaceKeepingBackup(file, "one", backup, true, &why)) << why;
    EXPECT_FALSE(fs::exists(backup));  // nothing to keep yet
    ASSERT_TRUE(Files::ReplaceKeepingBackup(file, "two", backup, true, &why)) << why;
    ASSERT_TRUE(Files::ReplaceKeepingBackup(file, "three", backup, true, &why)) << why;
    EXPECT_EQ(Files::ReadFile(file).value(), "three");
    EXPECT_EQ(Files::ReadFile(backup).value(), "two");
    // With false, the outgoing "three" is discarded: the file becomes "four" while the backup
    // remains at "two".
    ASSERT_TRUE(Files::ReplaceKeepingBackup(file, "four", backup, false, &why)) << why;
    EXPECT_EQ(Files::ReadFile(backup).value(), "two");  // a file not worth keeping does not replace the backup
    EXPECT_EQ(Entries(dir.path()), 2);

    // A folder where nothing can be created (as on a full disk): the write fails, both files stay.
    if (::geteuid() != 0) {
        // Without write permission on the folder no new entry can be created in it. Root ignores
        // these bits, hence the check of the user id around this block.
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(Files::ReplaceKeepingBackup(file, "five", backup, true, &why));
        // Write permission must come back, or the folder's entries could not be deleted
        // afterwards.
        fs::permissions(dir.path(), fs::perms::owner_all);
        EXPECT_EQ(Files::ReadFile(file).value(), "four");
        EXPECT_EQ(Files::ReadFile(backup).value(), "two");
    }
}

// Whatever lies at the path, the reader answers at once with a reason that names the file.
TEST(Files, ReadRefusesWhatIsNotARegularFileAndStopsAtTheCap) {
    test::TempDir dir;
    const fs::path fifo = dir.path() / "pipe.mid";
    // Nobody ever writes to this pipe, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path big = dir.path() / "big.json";
    ASSERT_TRUE(Files::WriteFileAtomic(big, std::string(2000, 'x'), nullptr));
    const fs::path zeroLink = dir.path() / "zero.mid";
    // The link must be judged by its target: /dev/zero never ends, so reading it until the end of
    // file would not return.
    fs::create_symlink("/dev/zero", zeroLink);
    const Files::SizeCap cap{1000, "a test file"};
    struct Case {
        fs::path path;
        std::string expected;
    } cases[] = {
        {dir.path(), "is a directory"},
        {fifo, "is a named pipe"},
        {"/dev/zero", "is a device"},
        {zeroLink, "is a device"},
        {big, "too large for a test file (2.0 KB; at most 1000 bytes)"},
        {dir.path() / "absent", "No such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        EXPECT_FALSE(Files::ReadFile(c.path, &why, cap));
        EXPECT_NE(why.find(c.expected), std::string::npos) << why;
        EXPECT_NE(why.find(c.path.string()), std::string::npos) << why;
    }
    // A regular file that reports no size (as /proc files do) is still read, up to the cap.
    EXPECT_TRUE(Files::ReadFile("/proc/self/status", nullptr, Files::SizeCap{1 << 20, "a status file"}));
    // The size reported for this file is no guide, so the cap of 10 has to apply to the bytes
    // actually read.
    EXPECT_FALSE(Files::ReadFile("/proc/self/maps", nullptr, Files::SizeCap{10, "a tiny file"}));
}

TEST(Files, StaleTemporariesOfGoneWritersAreRemoved) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "imported" / "song");
    // Linux process ids stay far below this number, so the writer it names cannot be running.
    const std::string gone = ".tmp-999999999-1a2b";  // no such process
    // The test's own process id stands for a writer that is still alive.
    const std::string mine = ".tmp-" + std::to_string(::getpid()) + "-ff";
    for (const auto& name : {"save.dat" + gone, "imported/song/expert.json" + gone, "save.dat" + mine,
                             std::string("notes.tmp-x-1"), std::string("save.dat")})
        ASSERT_TRUE(Files::WriteFileAtomic(dir.path() / name, "x", nullptr));
    // The two removed are the one in the top folder and the one two levels down in imported/song,
    // so the search has to be recursive.
    EXPECT_EQ(Files::RemoveStaleTemporaries(dir.path()), 2);
    EXPECT_TRUE(fs::exists(dir.path() / ("save.dat" + mine)));  // a live writer's file stays
    EXPECT_TRUE(fs::exists(dir.path() / "notes.tmp-x-1"));      // not of our naming
    EXPECT_TRUE(fs::exists(dir.path() / "save.dat"));
    EXPECT_FALSE(fs::exists(dir.path() / ("save.dat" + gone)));
}

TEST(Files, SetAsideKeepsTheFileUnderANewName) {
    test::TempDir dir;
    const fs::path file = dir.path() / "settings.json";
    ASSERT_TRUE(Files::WriteFileAtomic(file, "garbage", nullptr));
    // The result holds the new path, which is needed to find the file again because its name gets
    // a suffix after "corrupt-".
    auto moved = Files::SetAside(file);
    ASSERT_TRUE(moved);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(Files::ReadFile(*moved).value(), "garbage");
    EXPECT_NE(moved->filename().string().find("settings.json.corrupt-"), std::string::npos);
}

}  // namespace
}  // namespace rieles
