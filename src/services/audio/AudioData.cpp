/*
 * Builds the sound table from JSON and translates between sound ids and their names. LoadDefault
 * reads the asset file and passes its text to FromJson, which checks the overall shape strictly
 * but each entry leniently: a bad field falls back to its default, and an entry without a usable
 * id is dropped. Clips are loaded while the table is being read, so the cost of decoding effects
 * falls on this call. A failed load yields an empty table rather than an error for the caller.
 */
#include "services/audio/AudioData.h"

#include <algorithm>

#include "engine/core/Files.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace rieles {

namespace {
// The position in this list is the id's numeric value, so the order must match the AudioId enum
// exactly. The array size catches surplus names, but not two that are swapped.
constexpr std::array<std::string_view, kAudioIdCount> kNames = {
    "MainMenu",      "MenuBotones",   "EquiparRopa",    "SlideDerecha",         "SlideIzquierda", "PlayDisparo",
    "JuntarMonedas", "ObtuvoBonus2",  "ObtuvoBonus3",   "ObtuvoBonus4",         "PerdioBonus",    "SettingsButton",
    "CategoriaRopaBotones", "TransicionIn", "TituloGraffiti", "PerdioNota", "EquiparRopaYaEquipada",
    "TransicionOut", "CofreLoop",     "CofreOpen",      "PopWinAnim",           "EstrellaPop1",   "EstrellaPop2",
    "EstrellaPop3",  "EstrellaPop4",  "EstrellaPop5",   "CofreStart",           "EstrellaGame1",  "EstrellaGame2",
    "EstrellaGame3", "EstrellaGame4", "EstrellaGame5",  "PopOptionsOpen",       "ObjetivoCompletado",
    "Rebobinar",     "PopReviviste",  "PopPause"};

// A clip path from the table: relative, inside the clip folder.
bool SafeRelative(const std::filesystem::path& p) {
    // The root name is tested separately because a Windows path such as "C:file" has a drive and
    // yet isn't absolute.
    if (p.empty() || p.is_absolute() || p.has_root_name()) return false;
    // Any ".." part is refused, even in "a/../b", which would stay inside the folder.
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

// The table is read leniently: a value of the wrong kind (or out of range) is the field's default.
template <typename T>
std::optional<T> Maybe(const Json& j, const char* key) {
    auto it = j.find(key);
    // A missing key and a value that JsonAs can't convert both end as nullopt, so callers need a
    // single fallback.
    return it == j.end() ? std::nullopt : JsonAs<T>(*it);
}
template <typename T>
T Value(const Json& j, const char* key, T fallback) {
    return Maybe<T>(j, key).value_or(fallback);
}

std::optional<AudioId> IdOf(const Json& v) {
    // A string is settled by name alone: an unknown name gives nullopt and a numeric string such
    // as "5" isn't read as an id.
    if (auto name = JsonAs<std::string>(v)) return AudioIdFromName(*name);
    // The range is checked in 64 bits before the cast, so a huge number can't wrap round into a
    // valid id.
    if (auto n = JsonAs<std::int64_t>(v); n && *n >= 0 && *n < kAudioIdCount) return static_cast<AudioId>(*n);
    return std::nullopt;
}
}  // namespace

std::string_view AudioIdName(AudioId id) {
    // A negative id becomes a very large unsigned value, so the single upper bound below covers
    // both ends.
    auto i = static_cast<std::size_t>(id);
    return i < kNames.size() ? kNames[i] : std::string_view{};
}

std::optional<AudioId> AudioIdFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<AudioId>(i);
    return std::nullopt;
}

std::optional<AudioDatabase> AudioDatabase::FromJson(std::string_view text, const std::filesystem::path& clipDir,
                                                     std::string& error) {
    // Exceptions are switched off for this parse; malformed text comes back as a discarded value,
    // which the next line must test.
    auto doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "the audio table is not a JSON object";
        return std::nullopt;
    }
    auto lib = doc.find("_audioLibrary");
    if (lib == doc.end() || !lib->is_array()) {
        error = "the audio table has no \"_audioLibrary\" list";
        return std::nullopt;
    }
    AudioDatabase db;
    // Clamped before narrowing to int: 1000 becomes 256 and -5 becomes 0, while a missing field
    // keeps the struct's default.
    if (auto n = Maybe<std::int64_t>(doc, "_initialSourcesAmount"))
        db._initialSourcesAmount = static_cast<int>(std::clamp<std::int64_t>(*n, 0, 256));
    if (auto it = doc.find("_mainTheme"); it != doc.end()) db._mainTheme = IdOf(*it);
    for (const auto& e : *lib) {
        if (!e.is_object()) continue;
        auto idIt = e.find("_audioId");
        std::optional<AudioId> id = idIt != e.end() ? IdOf(*idIt) : std::nullopt;
        if (!id) {
            Log::Warning("audio table: skipped an entry without a known \"_audioId\"");
            continue;
        }
        if (std::any_of(db._audioLibrary.begin(), db._audioLibrary.end(),
                        [&](const AudioData& d) { return d._audioId == *id; })) {
            Log::Warning("audio table: \"{}\" appears twice; the first one is kept", AudioIdName(*id));
            continue;
        }
        AudioData d;
        d._audioId = *id;
        // The type may be given as the name "Music" or the number 1; anything else counts as an
        // effect. It has to be known before the clip is loaded, since it selects streaming or
        // decoding.
        d._audioType = Value<std::string>(e, "_audioType", "") == "Music" || Value<std::int64_t>(e, "_audioType", 0) == 1
                           ? TypeOfAudio::Music
                           : TypeOfAudio::Sfx;
        d._loop = Value(e, "_loop", false);
        d._audioVolume = std::clamp(Value(e, "_audioVolume", 1.0f), 0.0f, 1.0f);
        // A pitch of 5 is cut to 3, a negative one to 0.
        d._audioPitch = std::clamp(Value(e, "_audioPitch", 1.0f), 0.0f, 3.0f);
        d._randomVolume = Value(e, "_randomVolume", false);
        d._randomPitch = Value(e, "_randomPitch", false);
        if (auto clip = Maybe<std::string>(e, "_audioClip")) {
            std::filesystem::path rel = *clip;
            std::string why;
            if (!SafeRelative(rel))
                why = "not a path inside the sound folder";
            else
                d._audioClip = ClipLoader::Load(clipDir / rel, d._audioType == TypeOfAudio::Music ? ClipLoadMode::Streamed
                                                                                                : ClipLoadMode::Decoded,
                                                why);
            if (!d._audioClip) Log::Warning("audio table: no sound for \"{}\": {}", AudioIdName(*id), why);
        }
        db._audioLibrary.push_back(std::move(d));
    }
    return db;
}

AudioDatabase AudioDatabase::LoadDefault() {
    std::string error;
    auto text = Files::ReadFile(Paths::AssetsDir() / "audio.json", &error);
    if (text) {
        if (auto db = FromJson(*text, Paths::GeneratedAssetsDir(), error)) return std::move(*db);
    }
    Log::Error("audio table not read: {}", error);
    return {};
}

}  // namespace rieles
