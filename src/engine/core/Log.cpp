/*
 * Passes log lines to one replaceable sink and makes outside text printable. The level filter sits
 * in the header's templates, so a direct call to Write is not filtered. One mutex covers both
 * replacing the sink and running it, which keeps lines from different threads apart.
 */
#include "engine/core/Log.h"

#include "engine/core/Utf8.h"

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
    // The precision bounds the output because a string_view need not end in a null byte.
    std::fprintf(stderr, "[%s] %.*s\n", prefix, static_cast<int>(line.size()), line.data());
}

Sink& CurrentSink() {
    static Sink sink = DefaultSink;
    return sink;
}

LogLevel& CurrentMin() {
    // The environment is looked at once, on first use; later changes go through SetMinLevel.
    static LogLevel level = std::getenv("RIELES_LOG_DEBUG") ? LogLevel::Debug : LogLevel::Warning;
    return level;
}

}  // namespace

Sink SetSink(Sink sink) {
    std::lock_guard lock(Mutex());
    Sink old = std::move(CurrentSink());
    // An empty function restores the default sink, so CurrentSink can be called without a check.
    CurrentSink() = sink ? std::move(sink) : Sink(DefaultSink);
    return old;
}

void SetMinLevel(LogLevel level) { CurrentMin() = level; }
LogLevel MinLevel() { return CurrentMin(); }

void Write(LogLevel level, std::string_view line) {
    std::lock_guard lock(Mutex());
    // The sink runs with the mutex held, so it must not log or call SetSink itself.
    CurrentSink()(level, line);
}

std::string Escaped(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size());
    auto hexByte = [&](unsigned char b) {
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 15];
    };
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t at = i;
        bool valid = true;
        const char32_t cp = DecodeUtf8(s, i, &valid);
        if (!valid) {
            // Every byte the decoder consumed is written out, so nothing of a broken sequence is
            // lost: a lone 0xff becomes \xff.
            for (std::size_t k = at; k < i; ++k) hexByte(static_cast<unsigned char>(s[k]));
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp < 0x20 || cp == 0x7F) {
            hexByte(static_cast<unsigned char>(cp));
        } else if (cp >= 0x80 && cp < 0xA0) {  // the C1 controls: terminals act on them too
            out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
        } else {
            out.append(s.substr(at, i - at));
        }
    }
    return out;
}

}  // namespace rieles::Log
