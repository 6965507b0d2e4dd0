#pragma once
// Skinned 3D models read from glTF 2.0 files: the node tree, skins, mesh parts (with joints and weights per
// vertex, a base colour and an optional texture) and keyframe animation clips; and the pose math that plays a
// clip and skins a part on the CPU into an ordinary mesh.
//
// Models are outside input: the reader checks every index, count and range it uses, caps the sizes, reads
// external files only from the model's own folder (plain file names) and reports the first fault it finds.

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rieles {

struct ModelNode {
    std::string name;
    int parent = -1;
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
};

struct ModelSkin {
    std::vector<int> joints;              // node indices
    std::vector<glm::mat4> inverseBind;   // one per joint
};

struct ModelPart {
    std::string name;
    Mesh mesh;  // the bind pose (vertex colours included when the file has them)
    std::vector<std::array<std::uint16_t, 4>> joints;  // per vertex, indices into the skin's joints
    std::vector<glm::vec4> weights;                    // per vertex, summing to 1
    int skin = -1;                                     // none: the part is rigid
    Color baseColor{1.0f};
    std::shared_ptr<Texture> texture;                  // none: white
};

struct AnimationChannel {
    enum class Path { Translation, Rotation, Scale };
    int node = 0;
    Path path = Path::Rotation;
    bool step = false;  // STEP interpolation instead of LINEAR
    std::vector<float> times;
    std::vector<glm::vec4> values;  // xyz for translation and scale, quaternion xyzw for rotation
};

struct AnimationClip {
    std::string name;
    float length = 0.0f;  // seconds (the last key of any channel)
    std::vector<AnimationChannel> channels;
};

struct Model {
    std::vector<ModelNode> nodes;
    std::vector<int> order;  // node indices, parents before children
    std::vector<ModelSkin> skins;
    std::vector<ModelPart> parts;
    std::vector<AnimationClip> clips;

    int FindNode(std::string_view name) const;
    const AnimationClip* FindClip(std::string_view name) const;
};

// Limits on what a model may hold.
inline constexpr std::size_t kModelMaxFileBytes = 64u << 20;
inline constexpr std::size_t kModelMaxJoints = 64;
inline constexpr std::size_t kModelMaxNodes = 4096;
inline constexpr std::size_t kModelMaxVertices = 1u << 20;

// Reads a .gltf (JSON, with embedded or neighbouring buffers and pictures) or .glb file. None, with the reason
// (naming the file) in *why.
std::optional<Model> LoadModel(const std::filesystem::path& file, std::string* why);
// The same from bytes; external files are read only from `folder` (none when it is empty).
std::optional<Model> ParseModel(std::string_view bytes, const std::filesystem::path& folder, std::string* why);

// A PNG or JPEG picture of at most 4096x4096 pixels as a texture. None, with the reason in *why.
std::shared_ptr<Texture> LoadPicture(const std::filesystem::path& file, std::string* why);

// A pose: every node's local transform.
struct Pose {
    std::vector<ModelNode> local;
};
// World matrices of every node of the pose (into `out`, reused between calls).
void WorldMatrices(const Model& model, const Pose& pose, std::vector<glm::mat4>& out);

// The model's rest pose (the nodes as stored).
Pose RestPose(const Model& model);
// Writes the clip's values at `time` (clamped to the clip) over the pose's nodes. Clips made for another model
// with the same node names can be played through `nodeMap` (clip node → pose node, -1 to skip).
void SampleClip(const AnimationClip& clip, float time, Pose& pose, const std::vector<int>* nodeMap = nullptr);
// Blends `to` into `from` by t (0 = from, 1 = to): translations and scales linearly, rotations by slerp.
void BlendPose(Pose& from, const Pose& to, float t);

// Skins a part into `out` (positions and normals; uv, colours and indices copied the first time) from the world
// matrices of the skin's joints. `jointMap` turns the part's skin joints into nodes of the pose the matrices
// came from (for garments skinned to a copy of the same skeleton); empty: the part's own skin.
void SkinPart(const Model& model, const ModelPart& part, const std::vector<glm::mat4>& world, Mesh& out,
              const std::vector<int>& jointMap = {});

}  // namespace rieles
