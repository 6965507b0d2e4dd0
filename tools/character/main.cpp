// rieles-character --out DIR: writes the menu character and its garments as glTF 2.0 files with their
// textures and preview pictures into DIR/character.
#include "character/Character.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    using namespace rieles::tools;
    std::filesystem::path out;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--out") out = argv[i + 1];
    if (out.empty()) {
        std::fprintf(stderr, "usage: rieles-character --out DIR\n");
        return 2;
    }
    try {
        const auto dir = out / "character";
        WriteGltf(dir / "vosk.gltf", BodyParts(), Clips());
        WritePng(dir / "vosk_arlequin.png", ArlequinGlove());
        for (const Garment& g : Garments()) {
            std::vector<Part> parts;
            MeshPart merged;
            merged.name = g.id;
            for (const auto& p : g.parts) merged.Append(p);
            parts.push_back({merged, g.id + ".png"});
            WriteGltf(dir / "ropa" / (g.id + ".gltf"), parts, {});
            WritePng(dir / "ropa" / (g.id + ".png"), g.texture);
            WritePng(dir / "ropa" / (g.id + "_preview.png"), RenderPreview(g, 128));
        }
        // The garment without a mesh still has a texture and a preview: the bare head with its hair.
        Garment none{"face_empty", {}, Picture{4, 4, std::vector<std::uint8_t>(64, 255)}};
        for (const Part& p : BodyParts())
            if (p.mesh.name == "hair") none.parts.push_back(p.mesh);
        WritePng(dir / "ropa" / "face_empty.png", none.texture);
        WritePng(dir / "ropa" / "face_empty_preview.png", RenderPreview(none, 128));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rieles-character: %s\n", e.what());
        return 1;
    }
    return 0;
}
