/*
 * Measures start-up by writing each phase to stderr as milliseconds since one fixed origin. The
 * origin is built once and holds both the on/off switch, read from the environment, and the zero
 * moment. A reference initialised with the program's static objects forces it early, so the zero
 * does not wait for the first mark. Each mark then subtracts it from a fresh monotonic reading.
 */
#include "engine/core/StartupTrace.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace rieles::StartupTrace {
namespace {

double MonotonicMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// How long ago the kernel started this process, in ms (its clock-tick resolution, 10 ms on most systems);
// negative when unknown.
double ProcessAgeMs() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');  // the command name may hold spaces
    if (close == std::string::npos) return -1.0;
    // Skips the parenthesis and the space after it, so the first token read is field 3. Field 22
    // is the start time in clock ticks since boot: 12345 ticks at 100 per second is 123450 ms.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i != 22) continue;
        timespec boot{};
        // The boot-time clock counts suspended time, as the kernel's start field does, so the two
        // can be subtracted.
        clock_gettime(CLOCK_BOOTTIME, &boot);
        const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
        const double startedMs = std::strtod(field.c_str(), nullptr) * 1000.0 / ticks;
        return static_cast<double>(boot.tv_sec) * 1000.0 + static_cast<double>(boot.tv_nsec) / 1e6 - startedMs;
    }
    return -1.0;
}

struct Origin {
    bool on = false;
    double ms = 0.0;
    Origin() {
        const char* v = std::getenv("RIELES_TRAZA_ARRANQUE");
        if (!v || !*v || std::strcmp(v, "0") == 0) return;
        on = true;
        const double given = std::strtod(v, nullptr);
        if (given > 1e6) {
            ms = given / 1e6;  // the launcher's moment
        } else {
            ms = MonotonicMs();
            const double age = ProcessAgeMs();
            if (age >= 0.0) std::fprintf(stderr, "[start-up] %.1f ms before the program's first code (kernel estimate)\n", age);
        }
    }
};

const Origin& TheOrigin() {
    static const Origin origin;
    return origin;
}

// Taken while the program's static objects are made, before main.
[[maybe_unused]] const Origin& kTakenEarly = TheOrigin();

}  // namespace

bool On() { return TheOrigin().on; }

void Mark(const char* phase) {
    const Origin& o = TheOrigin();
    if (!o.on) return;
    char line[256];
    const int n = std::snprintf(line, sizeof line, "[start-up] %.1f %s\n", MonotonicMs() - o.ms, phase);
    // snprintf returns the length the full text would need, so the count is capped at the 255
    // characters the buffer can hold.
    if (n > 0) std::fwrite(line, 1, static_cast<std::size_t>(std::min(n, static_cast<int>(sizeof line) - 1)), stderr);
}

}  // namespace rieles::StartupTrace
