// glTF model bytes (JSON or binary) through the model reader: refused or read, never a crash; a model that
// reads can be posed and skinned.
#include "engine/render/Model.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string why;
    auto model = rieles::ParseModel(std::string_view(reinterpret_cast<const char*>(data), size), {}, &why);
    if (!model) return 0;
    rieles::Pose pose = rieles::RestPose(*model);
    for (const auto& clip : model->clips) rieles::SampleClip(clip, clip.length * 0.5f, pose);
    std::vector<glm::mat4> world;
    rieles::WorldMatrices(*model, pose, world);
    for (const auto& part : model->parts) {
        rieles::Mesh out;
        rieles::SkinPart(*model, part, world, out);
    }
    return 0;
}
