/*
 * Keeps the player's settings in memory as one JSON object and writes the whole file again on each
 * change. Every access except Reload locks the store and calls Load, which reads the file on first
 * use or when the config folder has changed. A failed write leaves the store dirty for Save to try
 * again. Load and Write may log while the mutex is held, so a log sink must not call Settings.
 */
#include "engine/core/Settings.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include "engine/core/Files.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace rieles {
namespace {

constexpr const char* kFileName = "settings.json";

struct Store {
    std::mutex mutex;
    bool loaded = false;
    bool dirty = false;
    std::filesystem::path path;
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
};

Store& S() {
    static Store* store = new Store();  // used until exit, also from other statics' destructors
    return *store;
}

// The caller holds s.mutex. The store is reset and marked loaded before the file is read, so a
// missing or unreadable file means empty settings and is not tried again on each access.
void Load(Store& s) {
    const std::filesystem::path path = Settings::FilePath();
    if (s.loaded && s.path == path) return;
    s.loaded = true;
    s.dirty = false;
    s.path = path;
    s.values = nlohmann::ordered_json::object();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;

    std::string error;
    std::optional<std::string> bytes = Files::ReadFile(path, &error, Files::SizeCap{1u << 20, "a settings file"});
    if (bytes) {
        // The last argument turns exceptions off; bad text gives a discarded value, which is not
        // an object.
        nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(*bytes, nullptr, false);
        if (parsed.is_object()) {
            // Only numbers and strings are taken over, the kinds the setters store.
            for (auto& [key, value] : parsed.items())
                if (value.is_number() || value.is_string()) s.values[key] = value;
            return;
        }
        error = parsed.is_discarded() ? "not valid JSON" : "not a JSON object";
    }
    // Moved away so that the next Write does not replace the player's file.
    const auto aside = Files::SetAside(path);
    Log::Warning("settings file {} could not be read ({}); moved to {}, using default settings", path.string(),
                 error, aside ? aside->string() : std::string("(could not be moved)"));
}

// The caller holds s.mutex and has called Load, which sets s.path. On failure the values stay in
// memory and dirty stays set.
void Write(Store& s) {
    if (!Paths::EnsureDir(s.path.parent_path())) {
        s.dirty = true;
        return;
    }
    std::string error;
    s.dirty = !Files::WriteFileAtomic(s.path, s.values.dump(2) + "\n", &error);
    if (s.dirty) Log::Warning("settings could not be written to {}: {}", s.path.string(), error);
}

template <typename T>
void Set(std::string_view key, T value) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    Load(s);
    const std::string k(key);
    nlohmann::ordered_json v = std::move(value);
    // An unchanged value costs no write. The types are compared too because the library holds 1
    // and 1.0 equal, and a setting that changes from integer to decimal must be stored.
    if (auto it = s.values.find(k); it != s.values.end() && *it == v && it->type() == v.type()) return;
    s.values[k] = std::move(v);
    Write(s);
}

template <typename F>
auto Get(std::string_view key, F&& read) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    Load(s);
    auto it = s.values.find(std::string(key));
    // The pointer is good only while the lock is held, so read must return a value and keep no
    // reference.
    return read(it == s.values.end() ? nullptr : &*it);
}

// A stored value of another kind, or out of the kind's range, reads as the default.
template <typename T>
T Typed(std::string_view key, T defaultValue) {
    return Get(key, [&](const Json* v) { return v ? JsonAs<T>(*v).value_or(defaultValue) : defaultValue; });
}

}  // namespace

std::filesystem::path Settings::FilePath() { return Paths::ConfigDir() / kFileName; }

// A decimal reads as the default, even a whole one: 3.0 stored by SetFloat is not an integer to
// JsonAs.
int Settings::GetInt(std::string_view key, int defaultValue) { return Typed(key, defaultValue); }

// A whole number (written by hand, say) reads as a decimal too; one beyond a float's range does not.
float Settings::GetFloat(std::string_view key, float defaultValue) { return Typed(key, defaultValue); }

std::string Settings::GetString(std::string_view key, std::string_view defaultValue) {
    return Typed(key, std::string(defaultValue));
}

void Settings::SetInt(std::string_view key, int value) { Set(key, value); }

void Settings::SetFloat(std::string_view key, float value) {
    // JSON has no NaN or infinity; the library would write null, which Load leaves out.
    if (!std::isfinite(value)) {
        Log::Warning("setting {} not stored: {} is not a finite number", key, value);
        return;
    }
    // Widening is exact, so GetFloat gets the same float back.
    Set(key, static_cast<double>(value));
}

void Settings::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

// True for a stored value of either kind, even where a typed getter would give its default.
bool Settings::HasKey(std::string_view key) {
    return Get(key, [](const nlohmann::ordered_json* v) { return v != nullptr; });
}

void Settings::DeleteKey(std::string_view key) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    Load(s);
    // erase returns the number removed, so deleting an absent key leaves the file alone.
    if (s.values.erase(std::string(key)) > 0) Write(s);
}

void Settings::DeleteAll() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    Load(s);
    if (s.values.empty()) return;
    s.values = nlohmann::ordered_json::object();
    Write(s);
}

void Settings::Save() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    Load(s);
    // Setters write at once, so there is work here only after a failed write.
    if (s.dirty) Write(s);
}

void Settings::Reload() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    // The next access reads the file again and replaces the values in memory, including ones that
    // could not be written.
    s.loaded = false;
}

}  // namespace rieles
