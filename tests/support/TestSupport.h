#pragma once
// Every test binary runs with its own temporary data and config folders (set before any test runs), so no
// test touches the user's files. TempDir gives a fresh folder for one test.

#include <filesystem>
#include <string>

namespace rieles::test {

// A new empty folder, removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Folders of the source tree and of the shared test fixtures.
std::filesystem::path SourceDir();
std::filesystem::path FixturesDir();

}  // namespace rieles::test
