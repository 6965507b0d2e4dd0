// The draw recorder under the engine's frame loop: a frame's submissions move to the recorder once the next
// frame begins, whether or not a backend ended the frame.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/render/Graphics.h"

namespace rieles {
namespace {

TEST(RenderRecorder, FramesNobodyEndedStillRotate) {
    Engine engine;
    Mesh mesh = Meshes::Quad();
    Material mat;
    const std::size_t before = Graphics::Recorder().framesRecorded();
    engine.RunFrame(1.0 / 60);
    for (int i = 0; i < 3; ++i) Graphics::DrawMesh(mesh, glm::mat4(1.0f), mat);
    EXPECT_EQ(Graphics::Pending().size(), 3u);
    engine.RunFrame(1.0 / 60);  // draws nothing
    EXPECT_EQ(Graphics::Pending().size(), 0u);
    EXPECT_EQ(Graphics::Recorder().LastFrame().CountMesh(&mesh), 3u);
    Graphics::DrawMesh(mesh, glm::mat4(1.0f), mat);
    Graphics::EndFrame();  // a backend that draws ends its frame itself
    EXPECT_EQ(Graphics::Recorder().LastFrame().size(), 1u);
    engine.RunFrame(1.0 / 60);
    EXPECT_EQ(Graphics::Pending().size(), 0u);
    EXPECT_GE(Graphics::Recorder().framesRecorded(), before + 2);
}

}  // namespace
}  // namespace rieles
