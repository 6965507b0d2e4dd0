#include "services/QualityManager.h"

#include "engine/core/Files.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace rieles {

void QualityManager::StartManager() {
    std::optional<int> stored = store.read ? store.read() : std::nullopt;
    int value = stored ? *stored : static_cast<int>(SetDefaultValue());
    if (value >= 0 && value <= 3) SetGraphicsSettings(static_cast<GraphicsQuality>(value));
}

void QualityManager::SetGraphicsSettings(GraphicsQuality settings) {
    currentSettings = settings;
    UpdateResolution();
}

void QualityManager::UpdateSettings() { UpdateResolution(); }

void QualityManager::UpdateResolution() {
    if (apply) apply(currentSettings);
    if (store.write) store.write(static_cast<int>(currentSettings));
}

GraphicsQuality QualityManager::SetDefaultValue() const {
    return LevelForFrequency(processorMHz ? processorMHz() : 0.0);
}

GraphicsQuality QualityManager::LevelForFrequency(double f) {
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
        if (ec == std::errc() && v > 0) return v / 1000.0;
    }
    if (auto info = Files::ReadFile("/proc/cpuinfo")) return ParseCpuInfoMHz(*info);
    return 0;
}

}  // namespace rieles
