#pragma once
// Draws a frame's submissions with OpenGL 3.3 core (shaders kept to what OpenGL ES 3.0 also runs).
//
// Submissions that share mesh, material and texture become one instanced draw: each instance carries its
// world matrix and its colour (the property block's "_BaseColor" over the material's). Opaque groups draw
// first with depth writes; transparent groups follow, blended, without depth writes, each group in the order
// of its first submission. Needs a current GL context.
//
// Below a render scale of 1 (QualitySettings) the 3D scene is drawn into a smaller picture that is then
// stretched over the drawable; the interface (materials drawn at full resolution, and the overlay queue)
// is drawn over it at the drawable's own size.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"

namespace rieles::sdl {

struct GlFrameStats {
    std::size_t submissions = 0;
    std::size_t drawCalls = 0;  // GL draw calls issued (clears not counted)
    std::size_t vertices = 0;   // vertices and triangles drawn, every instance counted
    std::size_t triangles = 0;
    std::size_t textureUploads = 0;  // textures made or changed in place
    std::size_t textureUploadBytes = 0;
    // The pixel size the 3D scene was drawn at (the drawable's own unless the quality's render scale is below 1).
    int sceneWidth = 0;
    int sceneHeight = 0;
};

class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // False (with `error`) when the shaders do not build on this context.
    bool Init(std::string* error);

    // Viewport in pixels of the drawable.
    void Clear(Color background, int width, int height);
    // Draws `list` as seen by `camera` into the viewport of the last Clear.
    void Render(const DrawList& list, const Camera& camera);
    const GlFrameStats& stats() const { return stats_; }
    void ResetStats() { stats_ = {}; }

    // Does the work of first draws before the first frame, so that it can overlap other waiting: draws a
    // triangle of no area with each given way of drawing (a software GL driver compiles drawing code for
    // each combination of blending, depth and texture kind on first use), sending each texture up whole (a
    // later frame sends only what changed since). The triangles cover no pixel; the frame is cleared
    // before anything shows.
    struct WarmUpDraw {
        RenderQueue queue = RenderQueue::Opaque;
        bool depthTest = true;
        std::shared_ptr<Texture> texture;  // none: untextured
    };
    void WarmUp(const std::vector<WarmUpDraw>& draws);

    // Reads the drawable back as RGBA rows from the top.
    static std::vector<std::uint8_t> ReadPixels(int width, int height);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    GlFrameStats stats_;
};

}  // namespace rieles::sdl
