#pragma once
// The render settings in force, chosen by the game's quality level: how large the 3D scene is drawn before it
// is stretched to the window (the interface is always drawn at the window's own resolution), and what
// share of the particles the effects ask for are made. One set for the whole process, main thread.

#include <glm/glm.hpp>

namespace rieles {

struct RenderPipelineSettings {
    float renderScale = 1.0f;       // 3D scene size / window size, per side (0.25 .. 1)
    float particleFraction = 1.0f;  // share of emitted particles made, and of each system's cap (0 .. 1)
};

namespace QualitySettings {
// The engine's quality level (the game's level value; 0 until set).
int Level();
void SetLevel(int level);
// The render settings in force (values outside their ranges are clamped).
const RenderPipelineSettings& Active();
void SetActive(const RenderPipelineSettings& settings);
// Pixel size the 3D scene is drawn at for a window of `window` pixels with `renderScale` (at least 1×1).
glm::ivec2 ScaledSize(glm::ivec2 window, float renderScale);
inline glm::ivec2 ScaledSize(glm::ivec2 window) { return ScaledSize(window, Active().renderScale); }
}  // namespace QualitySettings

}  // namespace rieles
