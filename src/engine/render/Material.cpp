/*
 * Holds texture pixels with a short history of changed rectangles, and a process-wide table of
 * named shader vectors. Each accepted MarkChanged raises the version, stores its rectangle in a
 * ring and widens the content bounds. ChangedSince joins the rectangles after a given version, or
 * falls back to the whole picture when the ring cannot answer. Pixels must be edited before they
 * are marked, since marking only records where they changed.
 */
#include "engine/render/Material.h"

#include <algorithm>
#include <atomic>

namespace rieles {
namespace {
// Atomic, so textures created on different threads still get distinct ids.
std::atomic<std::uint64_t> nextTextureId{1};

// The bounding rectangle of two (an empty one adds nothing).
TextureRegion Bounds(const TextureRegion& a, const TextureRegion& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    // The gap between the two is included: a 2×2 region at (0, 0) and a 1×1 region at (5, 5) give
    // 6×6 at (0, 0).
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x + a.width, b.x + b.width) - x0, std::max(a.y + a.height, b.y + b.height) - y0};
}

std::vector<std::pair<std::string, glm::vec4>>& GlobalVectors() {
    static std::vector<std::pair<std::string, glm::vec4>> values;
    return values;
}
}  // namespace

Texture::Texture(int width, int height, std::vector<std::uint8_t> pixels, std::string name, TextureFormat format)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), format_(format), pixels_(std::move(pixels)),
      name_(std::move(name)), id_(nextTextureId++) {
    // Makes the buffer match the dimensions: missing bytes become 255 and surplus ones are cut
    // off.
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) *
                       static_cast<std::size_t>(BytesPerPixel()),
                   255);
    content_ = {0, 0, width_, height_};
}

std::shared_ptr<Texture> Texture::Blank(int width, int height, std::string name, TextureFormat format) {
    const std::size_t bytes = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) *
                              (format == TextureFormat::Alpha8 ? 1u : 4u);
    auto t = std::make_shared<Texture>(width, height, std::vector<std::uint8_t>(bytes, 0), std::move(name), format);
    // The constructor marks the whole picture as content; an all-zero one has none until something
    // is marked.
    t->content_ = {};
    return t;
}

void Texture::MarkChanged(TextureRegion r) {
    const int x0 = std::clamp(r.x, 0, width_), y0 = std::clamp(r.y, 0, height_);
    // Cuts the rectangle to the picture: x = -2 with width 5 keeps columns 0 to 2. One wholly
    // outside changes nothing, not even the version.
    const int x1 = std::clamp(r.x + std::max(r.width, 0), 0, width_), y1 = std::clamp(r.y + std::max(r.height, 0), 0, height_);
    if (x1 <= x0 || y1 <= y0) return;
    ++version_;
    // Overwrites the entry from 64 versions earlier. The version is stored with it so a reader can
    // tell whose rectangle the slot holds.
    changes_[version_ % changes_.size()] = {version_, {x0, y0, x1 - x0, y1 - y0}};
    content_ = Bounds(content_, {x0, y0, x1 - x0, y1 - y0});
}

TextureRegion Texture::ChangedSince(std::uint64_t since) const {
    if (since >= version_) return {};
    // At version 70, a caller holding 6 needs changes 7 to 70, which just fit the 64 slots; one
    // holding 5 gets the whole picture.
    if (version_ - since > changes_.size()) return {0, 0, width_, height_};
    TextureRegion r;
    for (std::uint64_t v = since + 1; v <= version_; ++v) {
        const Change& c = changes_[v % changes_.size()];
        // Version 1 is the initial picture and has no entry, so asking since 0 ends here with the
        // whole picture.
        if (c.version != v) return {0, 0, width_, height_};
        r = Bounds(r, c.region);
    }
    return r;
}

std::shared_ptr<Texture> Texture::Solid(Color c) {
    // Adding 0.5 rounds to the nearest byte, so 0.5 becomes 128; clamping first keeps the
    // conversion in range.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return std::make_shared<Texture>(1, 1, std::vector<std::uint8_t>{byte(c.r), byte(c.g), byte(c.b), byte(c.a)},
                                     "solid");
}

namespace ShaderGlobals {

void SetVector(std::string_view name, glm::vec4 v) {
    for (auto& [n, value] : GlobalVectors()) {
        if (n == name) {
            value = v;
            return;
        }
    }
    GlobalVectors().emplace_back(std::string(name), v);
}

// Returns a copy, so a later SetVector or Clear does not affect it.
std::optional<glm::vec4> GetVector(std::string_view name) {
    for (auto& [n, value] : GlobalVectors())
        if (n == name) return value;
    return std::nullopt;
}

void Clear() { GlobalVectors().clear(); }

}  // namespace ShaderGlobals
}  // namespace rieles
