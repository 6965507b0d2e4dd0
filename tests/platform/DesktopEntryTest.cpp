// The launcher entry that makes "rieles:" links open the game: written into a private applications folder and
// checked by the desktop's own validator.
#include "platform/desktop/DesktopEntry.h"
#include "support/TestSupport.h"

#include "engine/core/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace rieles {
namespace {

TEST(DesktopEntry, RegistersTheLinkSchemeAndPassesTheValidator) {
    test::TempDir dir;
    std::string why;
    // A program path with a space and a quote must stay one argument.
    ASSERT_TRUE(platform::InstallDesktopEntry(dir.path() / "applications", "/opt/my games/ri\"eles", &why)) << why;
    const auto file = dir.path() / "applications" / "rieles.desktop";
    auto text = Files::ReadFile(file);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("MimeType=x-scheme-handler/rieles;"), std::string::npos);
    EXPECT_NE(text->find("Exec=\"/opt/my games/ri\\\\\"eles\" open %u"), std::string::npos) << *text;
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) GTEST_SKIP() << "desktop-file-validate is not installed";
    const std::string cmd = "desktop-file-validate '" + file.string() + "' 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    const int status = ::pclose(p);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("error"), std::string::npos) << out;
}

}  // namespace
}  // namespace rieles
