/*
 * Collects the draws submitted during a frame and hands them to a recorder once the frame is over.
 * Submitting or reading the list first checks the frame counter, so leftovers of an earlier frame
 * are moved out before anything new goes in. EndFrame makes the same handover at once. The pending
 * list and the recorder are process-wide and have no locking.
 */
#include "engine/render/Graphics.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace rieles {

Color DrawCommand::ColorOf(std::string_view property) const {
    if (block)
        if (auto* c = block->FindVector(property)) return *c;
    if (material)
        if (auto* c = material->FindVector(property)) return *c;
    return Colors::White;
}

// Compares addresses, not contents: two meshes with equal vertices count separately. The other
// counts work the same way, so a null block counts the draws that have none.
std::size_t DrawList::CountMesh(const Mesh* mesh) const {
    return static_cast<std::size_t>(
        std::count_if(commands_.begin(), commands_.end(), [&](const DrawCommand& c) { return c.mesh == mesh; }));
}

std::size_t DrawList::CountMaterial(const Material* material) const {
    return static_cast<std::size_t>(std::count_if(commands_.begin(), commands_.end(),
                                                  [&](const DrawCommand& c) { return c.material == material; }));
}

std::size_t DrawList::CountBlock(const MaterialPropertyBlock* block) const {
    return static_cast<std::size_t>(
        std::count_if(commands_.begin(), commands_.end(), [&](const DrawCommand& c) { return c.block == block; }));
}

void DrawRecorder::Record(DrawList& pending) {
    // Swapping before clearing hands the finished frame over without copying and gives pending the
    // older frame's buffer to refill. The two buffers then trade places each time.
    last_.Swap(pending);
    pending.Clear();
    ++frames_;
}

namespace Graphics {
namespace {
struct PendingFrame {
    DrawList list;
    std::uint64_t frame = 0;
};
PendingFrame& PendingState() {
    static PendingFrame state;
    return state;
}
// A frame that no backend ended (the headless one draws nothing) is handed to the recorder when the next
// frame first touches the list, so submissions never pile up across frames.
DrawList& PendingList() {
    auto& s = PendingState();
    const std::uint64_t now = Time::FrameCount();
    // If frame 7 drew but was never ended, the first access in frame 8 records it and then stamps
    // the list 8, so later accesses in frame 8 leave it alone.
    if (now != s.frame) {
        Recorder().Record(s.list);
        s.frame = now;
    }
    return s.list;
}
}  // namespace

void DrawMesh(const Mesh& mesh, const glm::mat4& matrix, const Material& material, const MaterialPropertyBlock* block,
              int layer) {
    PendingList().Add(DrawCommand{&mesh, matrix, &material, block, layer});
}

DrawList& Pending() { return PendingList(); }

void EndFrame() {
    auto& s = PendingState();
    Recorder().Record(s.list);
    // Without this stamp, a frame that ended before touching the list would be recorded again,
    // empty, at the next access, replacing what was just kept.
    s.frame = Time::FrameCount();
}

DrawRecorder& Recorder() {
    static DrawRecorder recorder;
    return recorder;
}

}  // namespace Graphics
}  // namespace rieles
