#pragma once
// Lines of text drawn flat in front of a camera at pixel positions, through SDL2_ttf. Each distinct text is
// rendered once and kept while it is shown every frame.

#include <map>
#include <memory>
#include <string>

#include "engine/backend/sdl/SdlMedia.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"

namespace rieles::sdl {

class ScreenText {
public:
    // Without a font nothing is drawn.
    explicit ScreenText(std::unique_ptr<Font> font);

    // Submits `text` with its top left corner at pixel (x, y), y counted from the top of the screen.
    void Draw(const Camera& camera, const std::string& text, float x, float y, Color color = Colors::White);
    // Call once per frame after drawing: texts not shown this frame are dropped.
    void EndFrame();

private:
    struct Entry {
        std::shared_ptr<Texture> texture;
        MaterialPropertyBlock block;
        bool used = false;
    };
    std::unique_ptr<Font> font_;
    Mesh quad_ = Meshes::Quad();
    Material material_{"ScreenText", ShaderKind::Unlit, RenderQueue::Transparent};
    std::map<std::string, Entry> cache_;
};

}  // namespace rieles::sdl
