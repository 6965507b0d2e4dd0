#pragma once
// Start-up phase times for measuring how long the program takes to show its first frame. Off unless the
// environment variable RIELES_TRAZA_ARRANQUE is set: "1" counts from the program's own start (an estimate
// of the time the system took before it, from the kernel's process start, comes first); a launcher that knows
// when it started the process passes that moment as CLOCK_MONOTONIC nanoseconds instead. Each mark is one
// line on stderr: "[start-up] <ms> <phase>".

namespace rieles::StartupTrace {

bool On();
// Prints the mark when the trace is on; callable from any thread.
void Mark(const char* phase);

}  // namespace rieles::StartupTrace
