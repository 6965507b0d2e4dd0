#pragma once
// Stored settings: small key-value pairs (int, float, string) that survive restarts and crashes.
//
// All settings live in one file, "settings.json" in Paths::ConfigDir(), a JSON object from key to value
// (integers, decimals and texts keep their kind). The file is read on first use and rewritten atomically
// after every change, so a crash never loses a change already made nor leaves a half-written file. A file
// that cannot be read or parsed is set aside under a new name (never deleted), one warning line is logged
// and the defaults are used; the game never fails over it.
//
// Reading a key with another kind than the one stored gives the default (a stored integer also reads as a
// float). Main thread use; the calls are
// also safe from other threads.

#include <filesystem>
#include <string>
#include <string_view>

namespace rieles {

class Settings {
public:
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});

    static void SetInt(std::string_view key, int value);
    // Values that are not finite are refused (with a warning): they have no form in the file.
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);

    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Writes the file if a change has not reached it yet (every change is already written when made).
    static void Save();
    // Forgets what is held in memory; the next call reads the file again (as after a restart).
    static void Reload();

    static std::filesystem::path FilePath();
};

}  // namespace rieles
