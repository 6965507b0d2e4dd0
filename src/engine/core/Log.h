#pragma once
// Logging: debug, warning and error lines. The game's diagnostic lines go through here; they never reach
// the player. Tests can capture lines with a sink.

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace rieles {

enum class LogLevel { Debug = 0, Warning = 1, Error = 2 };

namespace Log {

using Sink = std::function<void(LogLevel, std::string_view)>;

// Replaces the sink (by default: stderr, with a level prefix). Returns the previous one.
Sink SetSink(Sink sink);
// Lines below this level are dropped (default: Debug when RIELES_LOG_DEBUG is set, otherwise Warning).
void SetMinLevel(LogLevel level);
LogLevel MinLevel();

void Write(LogLevel level, std::string_view line);

// The text with control characters written as escapes (\n, \x1b, \u009b, ...) and each byte of invalid UTF-8 as
// \xNN, for log lines and terminal output that quote outside text: nothing in it acts on the terminal.
std::string Escaped(std::string_view s);

template <typename... A>
void Debug(fmt::format_string<A...> f, A&&... a) {
    if (MinLevel() <= LogLevel::Debug) Write(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...));
}
template <typename... A>
void Warning(fmt::format_string<A...> f, A&&... a) {
    if (MinLevel() <= LogLevel::Warning) Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
}
template <typename... A>
void Error(fmt::format_string<A...> f, A&&... a) {
    Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
}

}  // namespace Log
}  // namespace rieles
