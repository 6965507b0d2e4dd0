/*
 * Turns a stored or measured quality level into engine settings. StartManager reads the store or
 * falls back to the processor speed, and a valid level goes through SetGraphicsSettings to
 * UpdateResolution, which hands it to the engine, then to the optional hook, then to the store.
 * The current level is static, so it is shared by the whole class rather than kept per object. The
 * rest reads the level table and the processor speed, each with a fallback when its file is
 * unusable.
 */
#include "services/QualityManager.h"

#include "engine/core/Files.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace rieles {

void QualityManager::StartManager() {
    std::optional<int> stored = store.read ? store.read() : std::nullopt;
    int value = stored ? *stored : static_cast<int>(SetDefaultValue());
    if (value >= 0 && value <= 3) SetGraphicsSettings(static_cast<GraphicsQuality>(value));
    else Log::Warning("the stored graphics quality {} is not a level (0..3); it is ignored", value);
}

void QualityManager::SetGraphicsSettings(GraphicsQuality settings) {
    currentSettings = settings;
    UpdateResolution();
}

void QualityManager::UpdateSettings() { UpdateResolution(); }

void QualityManager::UpdateResolution() {
    const int level = static_cast<int>(currentSettings);
    if (level >= 0 && level < static_cast<int>(scriptableRendering.size()))
        QualitySettings::SetActive(scriptableRendering[static_cast<std::size_t>(level)]);
    QualitySettings::SetLevel(level);
    if (apply) apply(currentSettings);
    // A level picked from the processor is written here as well, so the next start finds it stored
    // and doesn't measure again.
    if (store.write) store.write(static_cast<int>(currentSettings));
}

QualityManager::Levels QualityManager::DefaultLevels() {
    return {RenderPipelineSettings{0.5f, 0.25f}, RenderPipelineSettings{0.75f, 0.5f}, RenderPipelineSettings{1.0f, 0.75f},
            RenderPipelineSettings{1.0f, 1.0f}};
}

std::optional<QualityManager::Levels> QualityManager::ParseLevels(std::string_view json, std::string* why) {
    try {
        const Json doc = ParseJson(json);
        const std::vector<JsonField> items = JsonField(doc).Object().At("levels").Items();
        if (items.size() != 4) JsonField(doc).At("levels").Fail("expected 4 levels (Low, Medium, High, Ultra)");
        Levels out = DefaultLevels();
        for (std::size_t i = 0; i < items.size(); ++i) {
            const JsonField& level = items[i].Object();
            const float scale = level.At("renderScale").As<float>();
            const float share = level.At("particles").As<float>();
            // The range is tested in negated form so that a NaN, which fails both comparisons, is
            // refused as well.
            if (!(scale >= 0.25f && scale <= 1.0f)) level.At("renderScale").Fail("expected a scale from 0.25 to 1");
            if (!(share >= 0.0f && share <= 1.0f)) level.At("particles").Fail("expected a share from 0 to 1");
            out[i] = {scale, share};
        }
        return out;
    } catch (const JsonError& e) {
        if (why) *why = e.what();
        return std::nullopt;
    }
}

QualityManager::Levels QualityManager::LoadLevels(const std::filesystem::path& file) {
    std::string why;
    // Both steps report into the same string, so the warning below names whichever one failed.
    if (auto text = Files::ReadFile(file, &why))
        if (auto levels = ParseLevels(*text, &why)) return *levels;
    Log::Warning("the graphics quality levels cannot be read from {} ({}); the built-in ones are used", file.string(), why);
    return DefaultLevels();
}

GraphicsQuality QualityManager::SetDefaultValue() const {
    return LevelForFrequency(processorMHz ? processorMHz() : 0.0);
}

GraphicsQuality QualityManager::LevelForFrequency(double f) {
    // Each bound belongs to the level above it: 1599 gives Medium, 1600 gives High. An unknown
    // speed arrives as 0 and so gives Low.
    if (f < 1200) return GraphicsQuality::Low;
    if (f < 1600) return GraphicsQuality::Medium;
    if (f < 2400) return GraphicsQuality::High;
    return GraphicsQuality::Ultra;
}

double QualityManager::ParseCpuInfoMHz(const std::string& cpuinfo) {
    double best = 0;
    std::istringstream in(cpuinfo);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("cpu MHz", 0) != 0) continue;
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string v = line.substr(colon + 1);
        // from_chars doesn't skip leading blanks, so they are removed first. If nothing but blanks
        // follows the colon, the whole string is erased, the parse fails and the line is passed
        // over.
        v.erase(0, v.find_first_not_of(" \t"));
        double mhz = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), mhz);
        if (ec == std::errc()) best = std::max(best, mhz);
    }
    return best;
}

double QualityManager::ReadProcessorMHz() {
    // The rated maximum is the better measure of the device than the momentary clock.
    if (auto khz = Files::ReadFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")) {
        double v = 0;
        auto [p, ec] = std::from_chars(khz->data(), khz->data() + khz->size(), v);
        // cpufreq reports kHz: 1800000 becomes 1800 MHz, which LevelForFrequency rates High. An
        // unreadable or zero value falls through to /proc/cpuinfo.
        if (ec == std::errc() && v > 0) return v / 1000.0;
    }
    if (auto info = Files::ReadFile("/proc/cpuinfo")) return ParseCpuInfoMHz(*info);
    return 0;
}

}  // namespace rieles
