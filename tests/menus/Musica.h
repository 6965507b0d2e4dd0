#pragma once
// A music file for the tests of "Add your music": clicks on a steady beat, as a mono 16-bit WAV file.

#include <filesystem>

namespace rieles::test {

void EscribirClicks(const std::filesystem::path& path, double bpm, double seconds);

}  // namespace rieles::test
