/*
 * Isolates the test binary in a temporary folder and provides the file and command helpers the
 * tests share. A static registration hands IsolatedFolders to GoogleTest, whose SetUp creates the
 * root before the first test and whose TearDown deletes it. OutputFile reads that root through a
 * static, so files written there vanish at the end unless Keep has copied them out.
 */
#include "support/TestSupport.h"

#include "engine/core/Files.h"
#include "engine/core/Paths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <atomic>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

namespace rieles::test {
namespace fs = std::filesystem;
namespace {

// create_directory returns true only when this call made the folder, so a name already taken leads
// to another random number instead of a shared folder. After 100 failed tries it throws.
fs::path MakeTemp(const std::string& prefix) {
    std::random_device rd;
    for (int i = 0; i < 100; ++i) {
        fs::path p = fs::temp_directory_path() / (prefix + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(p, ec)) return p;
    }
    throw std::runtime_error("cannot create a temporary folder");
}

// Points the data and config folders at a temporary folder for the whole test binary.
class IsolatedFolders : public ::testing::Environment {
public:
    // A function-local static is built on first use, so it can be read at any moment of start-up;
    // it is empty before SetUp and after TearDown.
    static fs::path& Root() {
        static fs::path root;
        return root;
    }
    // Paths covers this process only; the environment variables pass the same folders on to
    // programs a test starts.
    void SetUp() override {
        root_ = MakeTemp("rieles-test-");
        Root() = root_;
        Paths::SetDataDir(root_ / "data");
        Paths::SetConfigDir(root_ / "config");
        ::setenv("RIELES_DATA_DIR", (root_ / "data").c_str(), 1);
        ::setenv("RIELES_CONFIG_DIR", (root_ / "config").c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
        Root().clear();
    }

private:
    fs::path root_;
};

// GoogleTest takes ownership of the environment and deletes it, so nothing here may. Registration
// has to happen before RUN_ALL_TESTS, which static initialisation ensures.
[[maybe_unused]] auto* const kEnv = ::testing::AddGlobalTestEnvironment(new IsolatedFolders);

}  // namespace

TempDir::TempDir() : path_(MakeTemp("rieles-tmp-")) {}
TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path SourceDir() {
#ifdef RIELES_SOURCE_DIR
    return RIELES_SOURCE_DIR;
#else
    return fs::current_path();
#endif
}

fs::path FixturesDir() { return SourceDir() / "tests" / "fixtures"; }

std::string ReadFixture(const fs::path& relative) {
    const fs::path p = FixturesDir() / relative;
    auto bytes = Files::ReadFile(p);
    if (!bytes) {
        ADD_FAILURE() << "fixture not found: " << p.string();
        return {};
    }
    return *bytes;
}

fs::path OutputFile(const std::string& name) {
    fs::path dir = IsolatedFolders::Root();
    if (dir.empty()) dir = fs::temp_directory_path();  // before the environment is set up
    dir /= "output";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir / name;
}

fs::path Keep(const fs::path& file) {
#ifdef RIELES_BUILD_DIR
    const fs::path dir = fs::path(RIELES_BUILD_DIR) / "test-output";
#else
    const fs::path dir = fs::current_path() / "test-output";
#endif
    static std::atomic<unsigned> serial{0};
    const fs::path kept = dir / file.filename();
    // The process id and the serial keep two writers of the same name apart. The temporary file
    // sits in the target folder so that the rename stays within one file system.
    const fs::path aside = dir / (file.filename().string() + "." + std::to_string(::getpid()) + "." +
                                  std::to_string(serial++) + ".tmp");
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (fs::copy_file(file, aside, fs::copy_options::overwrite_existing, ec)) fs::rename(aside, kept, ec);
    if (ec) {
        ADD_FAILURE() << "cannot keep " << file.string() << " as " << kept.string() << ": " << ec.message();
        std::error_code ignored;
        fs::remove(aside, ignored);
    }
    // Returned even when the copy failed; the test has been marked as failed by then.
    return kept;
}

std::string Salida(const std::string& cmd, int* codigo) {
    std::string out;
    *codigo = -1;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return out;
    char buf[4096];
    // Appends by byte count, so zero bytes in the output survive, and reads to the end before
    // pclose so that the command can finish writing.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    // pclose waits for the command and returns a wait status, not the exit code: `exit 3` gives 3
    // after decoding, while a shell ended by a signal gives -1.
    const int st = pclose(f);
    *codigo = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

}  // namespace rieles::test
