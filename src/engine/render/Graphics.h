#pragma once
// Immediate draw submission. Game code submits a mesh with a world matrix, a material and an optional
// property block each frame; the backend draws the frame's submissions for every camera and then the list is
// handed to the recorder, where tests (and the headless backend) count and inspect what was drawn.
//
// Submissions keep pointers: the mesh, material and block must live until the frame has been drawn, and a
// change to them before that shows in the frame (the game keeps them as fields of its components).

#include <glm/glm.hpp>

#include <cstddef>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace rieles {

struct DrawCommand {
    const Mesh* mesh = nullptr;
    glm::mat4 matrix{1.0f};
    const Material* material = nullptr;
    const MaterialPropertyBlock* block = nullptr;  // none or empty: the material alone
    int layer = 0;

    // The colour this draw shows for `property`: the block's value, else the material's, else white.
    Color ColorOf(std::string_view property = "_BaseColor") const;
};

class DrawList {
public:
    void Add(const DrawCommand& c) { commands_.push_back(c); }
    void Clear() { commands_.clear(); }
    std::size_t size() const { return commands_.size(); }
    bool empty() const { return commands_.empty(); }
    const DrawCommand& operator[](std::size_t i) const { return commands_[i]; }
    const std::vector<DrawCommand>& commands() const { return commands_; }
    void Swap(DrawList& other) { commands_.swap(other.commands_); }

    std::size_t CountMesh(const Mesh* mesh) const;
    std::size_t CountMaterial(const Material* material) const;
    std::size_t CountBlock(const MaterialPropertyBlock* block) const;

private:
    std::vector<DrawCommand> commands_;
};

// Keeps what the last finished frame submitted.
class DrawRecorder {
public:
    const DrawList& LastFrame() const { return last_; }
    std::size_t framesRecorded() const { return frames_; }
    // Takes the frame's submissions (leaving `pending` empty, its storage kept for reuse).
    void Record(DrawList& pending);

private:
    DrawList last_;
    std::size_t frames_ = 0;
};

namespace Graphics {
void DrawMesh(const Mesh& mesh, const glm::mat4& matrix, const Material& material,
              const MaterialPropertyBlock* block = nullptr, int layer = 0);
// The submissions of the frame being built (empty again once a new frame of the engine has begun).
DrawList& Pending();
// Ends the frame: its submissions go to the recorder. Backends call this after drawing; a frame nobody
// ended goes to the recorder when the next frame first submits or reads the list.
void EndFrame();
DrawRecorder& Recorder();
}  // namespace Graphics

}  // namespace rieles
