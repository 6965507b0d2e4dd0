#pragma once
// Graphics quality: four levels, a default picked from the processor speed the first time, applied to the
// engine (the level's render settings: the 3D scene's render scale and the share of particles made; `Low`
// also switches the extra effects off where they are made) and stored as the setting "GraphicsQuality".
// What each level changes is data: assets/graphics_quality.json.

#include "engine/render/Quality.h"
#include "engine/scene/SingleInstance.h"
#include "services/StoredInt.h"

#include <array>
#include <filesystem>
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

    using Levels = std::array<RenderPipelineSettings, 4>;
    // The levels' render settings when no data file says otherwise.
    static Levels DefaultLevels();
    // The levels of a data file ({"levels": [{"renderScale": s, "particles": p}, ...]}, four in level order);
    // none, with the reason, when the text is not that.
    static std::optional<Levels> ParseLevels(std::string_view json, std::string* why);
    // The levels of assets/graphics_quality.json, or the defaults (with one warning) when it cannot be read.
    static Levels LoadLevels(const std::filesystem::path& file);

    // Set before the object wakes: the render settings of each level (indexed by the level's value), where
    // the level is stored (by default the setting "GraphicsQuality"), a further step of applying a level
    // (after the engine got it; optional), and the processor speed (by default read from the machine).
    Levels scriptableRendering = DefaultLevels();
    Store store = StoredInt::Setting(kSettingKey);
    std::function<void(GraphicsQuality)> apply;
    std::function<double()> processorMHz = ReadProcessorMHz;

    // Start of the run: the stored level, or the default from the processor when none is stored; a stored
    // value outside 0..3 changes nothing (one warning; the engine keeps its own settings).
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
