#pragma once
// Graphics quality: four levels, a default picked from the processor speed the first time, applied through
// the renderer's quality hook and stored as the setting "GraphicsQuality".

#include <functional>
#include <optional>
#include <string>

namespace rieles {

enum class GraphicsQuality { Low = 0, Medium = 1, High = 2, Ultra = 3 };

class QualityManager {
public:
    struct Store {
        std::function<std::optional<int>()> read;  // the stored "GraphicsQuality", if any
        std::function<void(int)> write;
    };
    // `apply` makes a level the active render settings; `processorMHz` reports the processor speed.
    QualityManager(Store store, std::function<void(GraphicsQuality)> apply, std::function<double()> processorMHz);

    static constexpr const char* kSettingKey = "GraphicsQuality";

    // Start of the run: the stored level, or the default from the processor when none is stored; a stored
    // value outside 0..3 changes nothing.
    void Start();
    GraphicsQuality GetGraphicsSettings() const { return currentSettings; }
    void SetGraphicsSettings(GraphicsQuality settings);
    void UpdateSettings();
    void UpdateResolution();
    GraphicsQuality SetDefaultValue() const;

    static GraphicsQuality LevelForFrequency(double mhz);
    // The fastest "cpu MHz" (or the maximum frequency from cpufreq) of this machine, 0 when unknown.
    static double ReadProcessorMHz();
    static double ParseCpuInfoMHz(const std::string& cpuinfo);

    GraphicsQuality currentSettings = GraphicsQuality::High;

private:
    Store store_;
    std::function<void(GraphicsQuality)> apply_;
    std::function<double()> processorMHz_;
};

}  // namespace rieles
