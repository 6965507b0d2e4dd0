#pragma once
// Textures, materials with named properties, per-draw property blocks and global shader values.
//
// Property names are the ones shaders know: "_BaseColor" (colour), "_BaseMap" (texture) and whatever a
// particular shader reads. A property block set on one draw overrides the material's properties of the same
// name for that draw only.

#include <glm/glm.hpp>

#include <cstdint>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rieles {

using Color = glm::vec4;  // linear RGBA, 0..1

namespace Colors {
inline constexpr Color White{1, 1, 1, 1};
inline constexpr Color Black{0, 0, 0, 1};
inline constexpr Color Red{1, 0, 0, 1};
inline constexpr Color Clear{0, 0, 0, 0};
}  // namespace Colors

// How a texture keeps its pixels: four bytes (RGBA) each, or one byte of coverage drawn as white with that
// alpha (glyphs and shapes).
enum class TextureFormat : std::uint8_t { Rgba8, Alpha8 };

// A rectangle of pixels, rows from the top.
struct TextureRegion {
    int x = 0, y = 0, width = 0, height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
};

// A picture, rows from the top. One made in code may change in place: edit the pixels, then MarkChanged the
// rectangle; a drawing backend then uploads only what changed since the version it holds.
class Texture {
public:
    Texture(int width, int height, std::vector<std::uint8_t> pixels, std::string name = {},
            TextureFormat format = TextureFormat::Rgba8);
    // A 1×1 texture of one colour.
    static std::shared_ptr<Texture> Solid(Color c);
    // A texture of zeros to be drawn into (then MarkChanged): see Content.
    static std::shared_ptr<Texture> Blank(int width, int height, std::string name = {},
                                          TextureFormat format = TextureFormat::Rgba8);

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    int BytesPerPixel() const { return format_ == TextureFormat::Alpha8 ? 1 : 4; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    const std::string& name() const { return name_; }
    std::uint64_t id() const { return id_; }

    // For changing pixels in place (then MarkChanged).
    std::vector<std::uint8_t>& EditPixels() { return pixels_; }
    void MarkChanged(TextureRegion region);
    // Goes up with every MarkChanged.
    std::uint64_t version() const { return version_; }
    // What changed after `since` (a version this texture had): the bounding rectangle of the changes, or the
    // whole picture when `since` is older than the changes it remembers.
    TextureRegion ChangedSince(std::uint64_t since) const;
    // The part that may hold anything but zeros: the whole picture, or for a blank one the bounding
    // rectangle of what was marked changed (a backend sends only that up at first).
    TextureRegion Content() const { return content_; }

private:
    struct Change {
        std::uint64_t version = 0;
        TextureRegion region;
    };
    int width_;
    int height_;
    TextureFormat format_;
    std::vector<std::uint8_t> pixels_;
    std::string name_;
    std::uint64_t id_;
    std::uint64_t version_ = 1;
    TextureRegion content_;
    std::array<Change, 64> changes_{};  // the latest, by version modulo the size
};

// A small ordered set of named values. Few properties per material, so a flat vector beats a map.
class ShaderProperties {
public:
    void SetColor(std::string_view name, Color c) { Set(vectors_, name, c); }
    void SetVector(std::string_view name, glm::vec4 v) { Set(vectors_, name, v); }
    void SetFloat(std::string_view name, float f) { Set(floats_, name, f); }
    void SetTexture(std::string_view name, std::shared_ptr<Texture> t) { Set(textures_, name, std::move(t)); }

    const glm::vec4* FindVector(std::string_view name) const { return Find(vectors_, name); }
    const float* FindFloat(std::string_view name) const { return Find(floats_, name); }
    const Texture* FindTexture(std::string_view name) const {
        auto* t = Find(textures_, name);
        return t ? t->get() : nullptr;
    }
    bool HasColor(std::string_view name) const { return FindVector(name) != nullptr; }
    Color GetColor(std::string_view name) const {
        auto* v = FindVector(name);
        return v ? *v : Colors::White;
    }

    bool IsEmpty() const { return vectors_.empty() && floats_.empty() && textures_.empty(); }
    void Clear() {
        vectors_.clear();
        floats_.clear();
        textures_.clear();
    }

private:
    template <typename T>
    using Entries = std::vector<std::pair<std::string, T>>;

    template <typename T, typename V>
    static void Set(Entries<T>& list, std::string_view name, V&& value) {
        for (auto& [n, v] : list) {
            if (n == name) {
                v = std::forward<V>(value);
                return;
            }
        }
        list.emplace_back(std::string(name), std::forward<V>(value));
    }
    template <typename T>
    static const T* Find(const Entries<T>& list, std::string_view name) {
        for (auto& [n, v] : list)
            if (n == name) return &v;
        return nullptr;
    }

    Entries<glm::vec4> vectors_;
    Entries<float> floats_;
    Entries<std::shared_ptr<Texture>> textures_;
};

// Opaque draws may be grouped and drawn in any order (the depth buffer sorts them); transparent draws are
// blended after every opaque one.
// Opaque first, then transparent in order of submission; overlay last, over everything drawn before it (the
// depth buffer is cleared for it), depth-tested among itself: a 3D figure standing in front of an interface.
enum class RenderQueue { Opaque = 0, Transparent = 1, Overlay = 2 };

// Shaders the backends know. Lit: colour × texture × vertex colour with a soft directional light. Unlit: the
// same without light. Rieles: lit, fading out between the two camera depths of the global vector named by
// `fadeVector`.
enum class ShaderKind { Lit, Unlit, Rieles };

class Material : public ShaderProperties {
public:
    explicit Material(std::string materialName = {}, ShaderKind kind = ShaderKind::Lit,
                      RenderQueue renderQueue = RenderQueue::Opaque)
        : name(std::move(materialName)), shader(kind), queue(renderQueue) {}

    std::string name;
    ShaderKind shader;
    RenderQueue queue;
    std::string fadeVector = "_DepthFadeRieles";  // read by ShaderKind::Rieles
    bool depthTest = true;                         // false: drawn over whatever lies in front (markers)
    // Drawn at the window's own resolution whatever the render scale of the quality level (the interface;
    // the overlay queue always is).
    bool fullResolution = false;
};

// Per-draw overrides; an empty block changes nothing.
class MaterialPropertyBlock : public ShaderProperties {};

// Values every shader can read (for instance the rail fade depths).
namespace ShaderGlobals {
void SetVector(std::string_view name, glm::vec4 v);
std::optional<glm::vec4> GetVector(std::string_view name);
void Clear();
}  // namespace ShaderGlobals

}  // namespace rieles
