#pragma once
// Graphics quality: four levels, a default picked from the processor speed the first time, applied through
// the renderer's quality hook and stored as the setting "GraphicsQuality".

#include "engine/scene/SingleInstance.h"
#include "services/StoredInt.h"

#include <functional>
#include <optional>
#include <string>

namespace rieles {

enum class GraphicsQuality { Low = 0, Medium = 1, High = 2, Ultra = 3 };

// One for the whole run, kept across scene loads (a later copy destroys itself).
class QualityManager : public SingleInstance<QualityManager> {
public:
    using Store = StoredInt;
    static constexpr const char* kSettingKey = "GraphicsQuality";

    // Set before the object wakes: where the level is stored (by default the setting "GraphicsQuality"), how
    // a level is applied to the renderer, and the processor speed (by default read from the machine).
    Store store = StoredInt::Setting(kSettingKey);
    std::function<void(GraphicsQuality)> apply;
    std::function<double()> processorMHz = ReadProcessorMHz;

    // Start of the run: the stored level, or the default from the processor when none is stored; a stored
    // value outside 0..3 changes nothing.
    void StartManager();
    GraphicsQuality GetGraphicsSettings() const { return currentSettings; }
    void SetGraphicsSettings(GraphicsQuality settings);
    void UpdateSettings();
    void UpdateResolution();
    GraphicsQuality SetDefaultValue() const;

    static GraphicsQuality LevelForFrequency(double mhz);
    // The fastest "cpu MHz" (or the maximum frequency from cpufreq) of this machine, 0 when unknown.
    static double ReadProcessorMHz();
    static double ParseCpuInfoMHz(const std::string& cpuinfo);

    static inline GraphicsQuality currentSettings = GraphicsQuality::High;

protected:
    void Start() override { StartManager(); }
};

}  // namespace rieles
