#pragma once
// A private X display (Xvfb) for window tests, benchmarks and screenshots on machines without a screen.
// Start() launches Xvfb on a free display number and points DISPLAY at it; the destructor stops that
// process and puts DISPLAY back. The server also ends when the process that started it dies, however it dies.

#include <optional>
#include <string>
#include <sys/types.h>

namespace rieles::sdl {

class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Whether an Xvfb program is on the PATH.
    static bool Available();
    // One display for the whole program, started on first use and stopped at exit. Null when it could not
    // start; `error` then says why (and is empty when Xvfb is simply not installed).
    static VirtualDisplay* Shared(std::string* error);
    // False, with `error`, when Xvfb is missing or did not come up.
    bool Start(std::string* error, int width = 1280, int height = 720);
    bool running() const { return pid_ > 0; }
    const std::string& name() const { return name_; }  // ":N"

private:
    pid_t pid_ = -1;
    std::string name_;
    std::optional<std::string> oldDisplay_;
};

}  // namespace rieles::sdl
