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

// Pictures and other files a test writes for people to look at. OutputFile gives a path in this test
// program's own temporary folder (its folder made), so concurrent tests and runs never touch each other's
// files; Keep then copies the finished file to build/test-output/NAME (written aside and renamed into
// place, so a reader never sees half a file) and returns that path.
std::filesystem::path OutputFile(const std::string& name);
std::filesystem::path Keep(const std::filesystem::path& file);

// Runs a shell command and gives what it wrote to its standard output; *codigo gets its exit status (-1 when it
// did not exit normally).
std::string Salida(const std::string& cmd, int* codigo);

}  // namespace rieles::test
