#include "engine/render/Material.h"

#include <algorithm>
#include <atomic>

namespace rieles {
namespace {
std::atomic<std::uint64_t> nextTextureId{1};

std::vector<std::pair<std::string, glm::vec4>>& GlobalVectors() {
    static std::vector<std::pair<std::string, glm::vec4>> values;
    return values;
}
}  // namespace

Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba, std::string name)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), rgba_(std::move(rgba)), name_(std::move(name)),
      id_(nextTextureId++) {
    rgba_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 255);
}

std::shared_ptr<Texture> Texture::Solid(Color c) {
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

std::optional<glm::vec4> GetVector(std::string_view name) {
    for (auto& [n, value] : GlobalVectors())
        if (n == name) return value;
    return std::nullopt;
}

void Clear() { GlobalVectors().clear(); }

}  // namespace ShaderGlobals
}  // namespace rieles
