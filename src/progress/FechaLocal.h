#pragma once
// Local date and time of the free-gift wait, and its text forms.
//
// Written unambiguously as ISO 8601 local time ("2026-12-23T14:05:09"). Read: that form, and the general
// date-and-time forms that records from other devices carry: English (United States) "12/23/2026 14:05:09" or
// "12/23/2026 2:05:09 PM", and Spanish "23/12/2026 14:05:09" or "23/12/2026 2:05:09 p. m." (day first). A
// slashed date is read month first unless only the day-first reading is a valid date or a Spanish day-period
// marker says so.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace rieles {

using FechaLocal = std::chrono::local_seconds;

// The earliest date (0001-01-01 00:00:00), the default of a never-set time.
FechaLocal FechaMinima();
FechaLocal AhoraLocal();
std::string FormatFechaLocal(FechaLocal t);
std::optional<FechaLocal> ParseFechaLocal(std::string_view text);

}  // namespace rieles
