#include "engine/core/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace rieles {
namespace {
namespace fs = std::filesystem;

TEST(Files, AtomicWriteReplacesWholeAndLeavesNoTemporaries) {
    test::TempDir dir;
    const fs::path file = dir.path() / "a.json";
    for (auto durability : {Files::Durability::Flush, Files::Durability::Fsync}) {
        ASSERT_EQ(Files::WriteFileAtomic(file, "first, longer content", durability), "");
        ASSERT_EQ(Files::WriteFileAtomic(file, "second", durability), "");
        EXPECT_EQ(Files::ReadFile(file).value(), "second");
    }
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(Files, WriteIntoMissingFolderFailsWithAReason) {
    test::TempDir dir;
    std::string err = Files::WriteFileAtomic(dir.path() / "missing" / "x", "data");
    EXPECT_NE(err, "");
}

TEST(Files, SetAsideKeepsTheFileUnderANewName) {
    test::TempDir dir;
    const fs::path file = dir.path() / "settings.json";
    ASSERT_EQ(Files::WriteFileAtomic(file, "garbage"), "");
    auto moved = Files::SetAside(file);
    ASSERT_TRUE(moved);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(Files::ReadFile(*moved).value(), "garbage");
    EXPECT_NE(moved->filename().string().find("settings.json.corrupt-"), std::string::npos);
}

}  // namespace
}  // namespace rieles
