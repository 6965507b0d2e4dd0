/*
 * Draws strings as textured quads one unit in front of a camera, scaled so that one texture pixel
 * covers one screen pixel. Draw looks the text up in a cache, fills it on a miss and marks the
 * entry as used. EndFrame erases the entries not marked since its last call and clears the marks
 * on the rest.
 */
#include "engine/backend/sdl/ScreenText.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace rieles::sdl {

ScreenText::ScreenText(std::unique_ptr<Font> font) : font_(std::move(font)) { material_.depthTest = false; }

void ScreenText::Draw(const Camera& cam, const std::string& text, float x, float y, Color color) {
    if (!font_ || text.empty() || cam.pixelHeight <= 0) return;
    auto& e = cache_[text];
    if (!e.texture) {
        // Rendered in white, so the tint set below gives the color and one texture serves the text
        // in whatever color it is drawn.
        e.texture = font_->Render(text, Colors::White);
        if (!e.texture) {
            // The lookup above has already inserted an empty entry; it is taken out again, and the
            // next Draw tries afresh.
            cache_.erase(text);
            return;
        }
        e.block.SetTexture("_BaseMap", e.texture);
    }
    e.block.SetColor("_BaseColor", color);
    e.used = true;
    // One pixel of the screen, one unit in front of the camera.
    const float d = 1.0f;
    // With a field of view of 90 degrees and a height of 1000 pixels, px is 2 * 1 * 1 / 1000 =
    // 0.002 units.
    const float px = 2.0f * std::tan(glm::radians(cam.fieldOfView) * 0.5f) * d / static_cast<float>(cam.pixelHeight);
    const float w = static_cast<float>(e.texture->width()) * px, h = static_cast<float>(e.texture->height()) * px;
    const float left = (x - static_cast<float>(cam.pixelWidth) * 0.5f) * px;
    const float top = (static_cast<float>(cam.pixelHeight) * 0.5f - y) * px;
    const glm::mat4 local = glm::scale(glm::translate(glm::mat4(1.0f), {left + w * 0.5f, top - h * 0.5f, d}), {w, h, 1.0f});
    Graphics::DrawMesh(quad_, cam.LocalToWorld() * local, material_, &e.block);
}

void ScreenText::EndFrame() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (!it->second.used) {
            it = cache_.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
}

}  // namespace rieles::sdl
