/*
 * Holds the process-wide quality level and render settings, and turns window sizes into scene
 * sizes.
 */
#include "engine/render/Quality.h"

#include <algorithm>
#include <cmath>

namespace rieles::QualitySettings {
namespace {
int g_level = 0;
RenderPipelineSettings g_active;
}  // namespace

int Level() { return g_level; }
// Only stores the number; the settings in force change through SetActive alone.
void SetLevel(int level) { g_level = level; }

const RenderPipelineSettings& Active() { return g_active; }

void SetActive(const RenderPipelineSettings& s) {
    // NaN fails both comparisons of clamp's bounds: it becomes the full value.
    g_active.renderScale = std::isfinite(s.renderScale) ? std::clamp(s.renderScale, 0.25f, 1.0f) : 1.0f;
    g_active.particleFraction = std::isfinite(s.particleFraction) ? std::clamp(s.particleFraction, 0.0f, 1.0f) : 1.0f;
}

glm::ivec2 ScaledSize(glm::ivec2 window, float renderScale) {
    const float k = std::isfinite(renderScale) ? std::clamp(renderScale, 0.25f, 1.0f) : 1.0f;
    // Rounds to the nearest pixel, then keeps at least one: 1366 at 0.75 is 1024.5 and gives 1025,
    // while 1 at 0.25 gives 1.
    auto side = [k](int n) { return std::max(1, static_cast<int>(std::lround(static_cast<float>(n) * k))); };
    return {side(window.x), side(window.y)};
}

}  // namespace rieles::QualitySettings
