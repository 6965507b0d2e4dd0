#pragma once
// The menu character "Vosk": its body parts, its 24 garments, its animation clips, their textures, and the
// glTF 2.0 files and preview pictures written from them.

#include "character/Geometry.h"

#include <filesystem>
#include <string>
#include <vector>

namespace rieles::tools {

// An RGBA8 picture, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

struct Part {
    MeshPart mesh;
    std::string texture;  // file name next to the model, or empty for vertex colours only
};

struct Clip {
    struct Track {
        int joint;
        std::string path;  // "rotation" (x, y, z degrees, applied z·y·x) or "translation" (metres, added to bind)
        std::vector<float> times;
        std::vector<glm::vec3> values;
    };
    std::string name;
    std::vector<Track> tracks;
};

struct Garment {
    std::string id;  // the catalogue's id
    std::vector<MeshPart> parts;
    Picture texture;
};

// The body parts: "body" (skin, eyes, mouth), "hair", "hands", "hands_arlequin".
std::vector<Part> BodyParts();
std::vector<Clip> Clips();
// Every garment of the catalogue that has a mesh (face_empty has none: it only shows the hair).
std::vector<Garment> Garments();

// The pattern of the alternative (harlequin) gloves, "vosk_arlequin.png".
Picture ArlequinGlove();

// Writes a glTF 2.0 file with the skeleton, a skin, the parts (each its own node and mesh) and the clips. The
// binary data is embedded as a base64 buffer; textures are referenced by their file name.
void WriteGltf(const std::filesystem::path& file, const std::vector<Part>& parts, const std::vector<Clip>& clips);

// PNG through zlib; throws on a write error.
void WritePng(const std::filesystem::path& file, const Picture& picture);
// A small square picture of the garment's meshes in the bind pose, lit from the front, on a transparent
// background.
Picture RenderPreview(const Garment& g, int size);

}  // namespace rieles::tools
