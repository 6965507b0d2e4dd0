// The free-gift time: written as ISO 8601 local time; read in that form and in the forms other devices wrote.
#include "progress/FechaLocal.h"

#include <gtest/gtest.h>

namespace rieles {
namespace {

TEST(FechaLocal, ReadsTheFormsOfEnglishAndSpanishDevices) {
    const std::pair<const char*, const char*> cases[] = {
        {"2026-12-23T14:05:09", "2026-12-23T14:05:09"},
        {"12/23/2026 14:05:09", "2026-12-23T14:05:09"},     // English (United States), 24 h
        {"12/23/2026 2:05:09 PM", "2026-12-23T14:05:09"},   // English (United States), 12 h
        {"12/23/2026 12:05:09 AM", "2026-12-23T00:05:09"},
        {"1/2/2026 12:00:00 PM", "2026-01-02T12:00:00"},    // month first when both readings are valid
        {"23/12/2026 14:05:09", "2026-12-23T14:05:09"},     // Spanish
        {"2/1/2026 2:05:09 p. m.", "2026-01-02T14:05:09"},  // Spanish day-period marker: day first
        {"23/12/2026 9:05", "2026-12-23T09:05:00"},
        {" 2026-02-28T23:59:59.123 ", "2026-02-28T23:59:59"},
    };
    for (auto [text, iso] : cases) {
        auto t = ParseFechaLocal(text);
        ASSERT_TRUE(t) << text;
        EXPECT_EQ(FormatFechaLocal(*t), iso) << text;
    }
}

TEST(FechaLocal, RejectsWhatIsNotADate) {
    for (const char* bad : {"", "yesterday", "13/13/2026 10:00:00", "2/30/2026 10:00:00", "12/23/2026 25:00:00",
                            "12/23/2026 13:00:00 PM", "2026-12-23", "12/23/2026 10:00:00 XM", "2026-13-01T00:00:00"})
        EXPECT_FALSE(ParseFechaLocal(bad)) << bad;
}

TEST(FechaLocal, EarliestDateRoundTrips) {
    EXPECT_EQ(FormatFechaLocal(FechaMinima()), "0001-01-01T00:00:00");
    EXPECT_EQ(ParseFechaLocal(FormatFechaLocal(FechaMinima())), FechaMinima());
}

}  // namespace
}  // namespace rieles
