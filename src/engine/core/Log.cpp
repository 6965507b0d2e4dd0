#include "engine/core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace rieles::Log {
namespace {

std::mutex& Mutex() {
    static std::mutex m;
    return m;
}

void DefaultSink(LogLevel level, std::string_view line) {
    const char* prefix = level == LogLevel::Debug ? "debug" : level == LogLevel::Warning ? "warning" : "error";
    std::fprintf(stderr, "[%s] %.*s\n", prefix, static_cast<int>(line.size()), line.data());
}

Sink& CurrentSink() {
    static Sink sink = DefaultSink;
    return sink;
}

LogLevel& CurrentMin() {
    static LogLevel level = std::getenv("RIELES_LOG_DEBUG") ? LogLevel::Debug : LogLevel::Warning;
    return level;
}

}  // namespace

Sink SetSink(Sink sink) {
    std::lock_guard lock(Mutex());
    Sink old = std::move(CurrentSink());
    CurrentSink() = sink ? std::move(sink) : Sink(DefaultSink);
    return old;
}

void SetMinLevel(LogLevel level) { CurrentMin() = level; }
LogLevel MinLevel() { return CurrentMin(); }

void Write(LogLevel level, std::string_view line) {
    std::lock_guard lock(Mutex());
    CurrentSink()(level, line);
}

std::string Escaped(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\n') {
            out += "\\n";
        } else if (b == '\r') {
            out += "\\r";
        } else if (b == '\t') {
            out += "\\t";
        } else if (b < 0x20 || b == 0x7F) {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace rieles::Log
