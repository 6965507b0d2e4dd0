/*
 * Converts between text and local date-times, which carry no time zone. ParseFechaLocal trims the
 * text and tries ParseIso, then ParseSlashed; each takes the Scanner by value, so the second
 * starts again from the beginning. Both build their result through Make, which turns impossible
 * dates and times into nothing. FormatFechaLocal writes a form that ParseIso reads back.
 */
#include "progress/FechaLocal.h"

#include <fmt/format.h>

#include <cctype>
#include <ctime>
#include <vector>

namespace rieles {
namespace {

using namespace std::chrono;

std::optional<FechaLocal> Make(int y, int mo, int d, int h, int mi, int s) {
    year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // ok() refuses month 13 or 30 February. Without it the conversion below would let 30 February
    // run over into March.
    if (y < 1 || y > 9999 || !ymd.ok() || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return {};
    return local_days{ymd} + hours{h} + minutes{mi} + seconds{s};
}

// A small scanner over the text: numbers, single separator characters, spaces.
struct Scanner {
    std::string_view t;
    size_t i = 0;
    void Spaces() {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    }
    // Stops after maxDigits and leaves further digits in place: Number(1, 2) on "123" gives 12,
    // and the caller then fails on the "3". The largest request here is 9 digits, which fits an
    // int.
    std::optional<int> Number(size_t minDigits, size_t maxDigits) {
        size_t start = i;
        int v = 0;
        // The cast is needed because isdigit is undefined for negative char values, such as the
        // bytes of accented letters.
        while (i < t.size() && i - start < maxDigits && std::isdigit(static_cast<unsigned char>(t[i]))) {
            v = v * 10 + (t[i] - '0');
            ++i;
        }
        if (i - start < minDigits) return {};
        return v;
    }
    bool Char(char c) {
        if (i < t.size() && t[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    bool End() const { return i == t.size(); }
    std::string_view Rest() const { return t.substr(i); }
};

std::optional<FechaLocal> ParseIso(Scanner sc) {
    auto y = sc.Number(4, 4);
    if (!y || !sc.Char('-')) return {};
    auto mo = sc.Number(1, 2);
    if (!mo || !sc.Char('-')) return {};
    auto d = sc.Number(1, 2);
    // Char moves on only when it matches, so the second alternative still looks at the same
    // character.
    if (!d || !(sc.Char('T') || sc.Char(' '))) return {};
    auto h = sc.Number(1, 2);
    if (!h || !sc.Char(':')) return {};
    auto mi = sc.Number(1, 2);
    int s = 0;
    if (!mi) return {};
    if (sc.Char(':')) {
        auto ss = sc.Number(1, 2);
        if (!ss) return {};
        s = *ss;
        // Up to 9 digits are read, so a tenth would remain and fail the End() check, as would a
        // zone suffix such as "Z".
        if (sc.Char('.') && !sc.Number(1, 9)) return {};  // fraction of a second, dropped
    }
    sc.Spaces();
    if (!sc.End()) return {};
    return Make(*y, *mo, *d, *h, *mi, s);
}

// The day-period marker after the time: 0 none, 1 morning, 2 afternoon; -1 something unreadable. Spanish
// markers ("a. m.", "p. m.") also say that the date is day first.
int DayPeriod(std::string_view rest, bool* spanish) {
    std::string m;
    // The bytes C2 A0 are a no-break space in UTF-8. Dropping them with the spaces and dots
    // reduces "p. m." to "pm", whichever space was used.
    for (char c : rest)
        if (c != ' ' && c != '.' && c != '\xc2' && c != '\xa0') m += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    *spanish = rest.find('.') != std::string_view::npos;
    if (m.empty()) return 0;
    if (m == "am") return 1;
    if (m == "pm") return 2;
    return -1;
}

std::optional<FechaLocal> ParseSlashed(Scanner sc) {
    auto a = sc.Number(1, 2);
    if (!a || !sc.Char('/')) return {};
    auto b = sc.Number(1, 2);
    if (!b || !sc.Char('/')) return {};
    auto y = sc.Number(4, 4);
    if (!y) return {};
    sc.Spaces();
    auto h = sc.Number(1, 2);
    if (!h || !sc.Char(':')) return {};
    auto mi = sc.Number(1, 2);
    if (!mi) return {};
    int s = 0;
    if (sc.Char(':')) {
        auto ss = sc.Number(1, 2);
        if (!ss) return {};
        s = *ss;
    }
    sc.Spaces();
    bool spanish = false;
    int period = DayPeriod(sc.Rest(), &spanish);
    if (period < 0) return {};
    int hour = *h;
    if (period != 0) {
        if (hour < 1 || hour > 12) return {};
        // 12 a.m. becomes 0, 12 p.m. becomes 0 + 12 = 12, and 3 p.m. becomes 15.
        hour = hour % 12 + (period == 2 ? 12 : 0);
    }
    // Month first (English, United States) unless only the day-first reading (Spanish) is a valid date, or a
    // Spanish day-period marker says so.
    if (spanish) return Make(*y, *b, *a, hour, *mi, s);
    // 03/04/2024 is read as 4 March. 25/04/2024 has no month 25, so it falls through to 25 April.
    if (auto monthFirst = Make(*y, *a, *b, hour, *mi, s)) return monthFirst;
    return Make(*y, *b, *a, hour, *mi, s);
}

}  // namespace

// Midnight on the earliest day that Make accepts.
FechaLocal FechaMinima() { return local_days{year{1} / January / 1}; }

FechaLocal AhoraLocal() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm counts years from 1900 and months from 0. A leap second (60) is lowered to 59, because
    // Make would refuse it and leave nothing to dereference.
    return *Make(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec);
}

std::string FormatFechaLocal(FechaLocal t) {
    // floor rounds down even before 1970, which keeps the time of day from going negative.
    auto days = floor<std::chrono::days>(t);
    year_month_day ymd{days};
    hh_mm_ss<seconds> hms{t - days};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hms.hours().count(),
                       hms.minutes().count(), hms.seconds().count());
}

std::optional<FechaLocal> ParseFechaLocal(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    Scanner sc{text};
    // The two forms can't be confused: one needs four digits and a dash at the start, the other
    // one or two digits and a slash. Text that fits neither gives nothing.
    if (auto iso = ParseIso(sc)) return iso;
    return ParseSlashed(sc);
}

}  // namespace rieles
