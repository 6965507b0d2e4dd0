// The program's start (the `rieles` program; skipped when it has not been built): a headless command maps
// none of the window's, drawing's or sound's libraries, and a command that needs the sound card gets them by
// loading the window part, whose entries then run.
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace rieles::test {
namespace {

std::string Salida(const std::string& cmd, int* codigo) {
    std::string out;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    const int st = pclose(f);
    *codigo = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

TEST(Arranque, HeadlessCommandsLoadNoDisplayOrSoundLibrariesAndSoundLoadsItsPartWhenAsked) {
    const fs::path rieles = fs::path(RIELES_BUILD_DIR) / "src/app/rieles";
    if (!fs::is_regular_file(rieles)) GTEST_SKIP() << "the rieles program is not built";
    TempDir data;
    const std::string env = "RIELES_DATA_DIR='" + data.path().string() + "' RIELES_CONFIG_DIR='" + data.path().string() + "' ";
    int codigo = -1;
    // The libraries the loader maps for the program (the paths are ours: the build folder, a temporary one).
    const std::string libs = Salida(env + "LD_TRACE_LOADED_OBJECTS=1 '" + rieles.string() + "' --help", &codigo);
    ASSERT_EQ(codigo, 0);
    ASSERT_NE(libs.find("libc.so"), std::string::npos) << libs;
    for (const char* lib : {"libSDL2", "libepoxy", "libGL", "libasound", "libpulse"})
        EXPECT_EQ(libs.find(lib), std::string::npos) << lib << " is loaded by a headless command";

    // `sound` runs in the window part: it loads, registers its entry and plays on a device (the dummy one).
    const std::string out = Salida(env + "SDL_AUDIODRIVER=dummy '" + rieles.string() + "' sound PopWinAnim --seconds 0.1 2>&1", &codigo);
    EXPECT_EQ(codigo, 0) << out;
    EXPECT_NE(out.find("PopWinAnim"), std::string::npos) << out;
    EXPECT_NE(out.find("256-frame buffer"), std::string::npos) << out;
}

}  // namespace
}  // namespace rieles::test
