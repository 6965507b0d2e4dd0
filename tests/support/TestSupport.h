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

// The source tree and its test fixtures (tests/fixtures). Tests read nothing outside the repository.
std::filesystem::path SourceDir();
std::filesystem::path FixturesDir();

// The bytes of a fixture under tests/fixtures; a missing one fails the test once with "fixture not found: PATH"
// and gives an empty string.
std::string ReadFixture(const std::filesystem::path& relative);

}  // namespace rieles::test
