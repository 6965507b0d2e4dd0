// X server times of presses turned into the window's clock.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/backend/sdl/SdlInput.h"

namespace rieles::sdl {
namespace {

TEST(ServerTimeOnLocalClock, PlacesThePressInTheMiddleOfItsMillisecond) {
    struct Case {
        const char* what;
        std::uint32_t serverMs;
        double monotonicMs;  // when the local clock showed 10 s
        double expected;     // seconds on the local clock
    };
    const Case cases[] = {
        {"the same millisecond as the poll", 5000, 5000.75, 10.0 - 0.00025},
        {"8 ms before the poll", 4992, 5000.25, 10.0 - 0.00775},
        {"the server's 32 bits wrapped since the press", 0xFFFFFFF0u, 4294967296.0 + 3.5, 10.0 - 0.019},
        {"the press just after the wrap", 2, 4294967296.0 + 10.0, 10.0 - 0.0075},
        {"a clock far from the server's lands far away", 5000, 9'000'000.0, 10.0 - 8995.0 + 0.0005},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ServerTimeOnLocalClock(c.serverMs, c.monotonicMs, 10.0), c.expected, 1e-6) << c.what;
}

}  // namespace
}  // namespace rieles::sdl
