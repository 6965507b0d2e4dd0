// The desktop's opener is started as a program of its own with the address as its one argument: a stand-in
// opener writes down what it received, shell characters included, and a missing opener is reported.

#include "platform/browser/UrlOpener.h"
#include "support/TestSupport.h"

#include "engine/core/Files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace rieles::platform {
namespace {

// Uses a small shell script as the opener, so the test can read back exactly which arguments the
// started program was given.
TEST(UrlOpener, ArgumentsReachTheOpenerUntouched) {
    test::TempDir dir;
    const auto script = dir.path() / "abrir";
    {
        std::ofstream out(script);
        // Writes the argument count and then each argument on its own line. The output goes to a
        // temporary name and is renamed when complete, so the wait below can never read a
        // half-written file.
        out << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n";
    }
    // A new file has no execute permission, and without it the script could not be started.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    DesktopUrlOpener opener;
    opener.program = script.string();
    // Holds characters a shell would act on: command substitution in two forms, separators, a
    // pipe, a redirection and both kinds of quote.
    const std::string url = "https://tienda.test/a?b=$(id)&c=`id`;d|e>f'g\"h";
    std::string why;
    ASSERT_TRUE(opener.Open(url, &why)) << why;
    const auto args = dir.path() / "abrir.args";
    // Open does not wait for the script to finish, so its result is polled for, up to 500 × 10 ms
    // = 5 s.
    for (int i = 0; i < 500 && !std::filesystem::exists(args); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto got = Files::ReadFile(args);
    ASSERT_TRUE(got) << "the opener ran";
    // The leading 1 is the argument count: the address was not split, and nothing was added to it.
    EXPECT_EQ(*got, "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "f")) << "no shell redirected anything";

    opener.program = (dir.path() / "no-such-opener").string();
    EXPECT_FALSE(opener.Open("https://tienda.test/", &why));
    EXPECT_NE(why.find("cannot start"), std::string::npos) << why;
}

// Accepts http and https in any letter case, but only with a host after the slashes; control
// characters, other schemes and a leading option are refused.
TEST(UrlOpener, OnlyWebAddressesAreOpened) {
    struct Caso {
        const char* url;
        bool ok;
    } casos[] = {{"https://tienda.test/", true},     {"HTTP://tienda.test", true},   {"http://", false},
                 {"https:///etc/passwd", false},     {"file:///etc/passwd", false},  {"-x https://a.test", false},
                 {"https://a.test/\nrm", false},     {"https://a.test/\x7f", false}, {"", false},
                 {"mailto:a@b.test", false}};
    for (const Caso& c : casos) {
        std::string why;
        EXPECT_EQ(IsWebAddress(c.url, &why), c.ok) << c.url;
        // The reason is filled in exactly when the address is refused.
        EXPECT_EQ(why.empty(), c.ok) << c.url;
    }
    // 15 + 3000 characters is over the length limit. The null pointer shows that a caller may
    // leave out the reason.
    EXPECT_FALSE(IsWebAddress("https://a.test/" + std::string(3000, 'a'), nullptr));
}

}  // namespace
}  // namespace rieles::platform
