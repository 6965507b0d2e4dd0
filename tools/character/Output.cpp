/*
 * Writes the character as glTF, writes pictures as PNG, and draws garment previews on the CPU. For
 * glTF, Buffer gathers the raw numbers while it adds matching views and accessors to the JSON
 * document; the parts and clips then refer to these by index, and Finish has to come after the
 * last Add. The skeleton's joints become the first nodes, so a joint number is also a node number.
 * RenderPreview touches no file: it returns a picture of the kind WritePng takes.
 */
#include "character/Character.h"

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace rieles::tools {
namespace {

using nlohmann::ordered_json;

// Each three bytes become four 6-bit characters. At the end missing bytes count as 0 and their
// characters become '=': a lone byte 77 splits into 19 and 16 and gives "TQ==".
std::string Base64(const std::vector<std::uint8_t>& data) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::uint32_t a = data[i], b = i + 1 < data.size() ? data[i + 1] : 0u, c = i + 2 < data.size() ? data[i + 2] : 0u;
        const std::uint32_t n = (a << 16) | (b << 8) | c;
        out += k[(n >> 18) & 63];
        out += k[(n >> 12) & 63];
        out += i + 1 < data.size() ? k[(n >> 6) & 63] : '=';
        out += i + 2 < data.size() ? k[n & 63] : '=';
    }
    return out;
}

// Builds the binary buffer and the accessors that describe it.
class Buffer {
public:
    // Keeps a reference to the document, which must outlive this object and is changed by each Add
    // and by Finish.
    explicit Buffer(ordered_json& doc) : doc_(doc) {}

    // Appends the values as one buffer view with one accessor over it and returns the accessor's
    // index. `count` is in elements, not numbers: 30 floats of type VEC3 need count 10. Left at 0
    // it becomes the number of values, which is right for SCALAR. The memory is copied as it lies,
    // and glTF data is little-endian, so the host must be too.
    template <typename T>
    int Add(const std::vector<T>& values, int componentType, const char* type, int target,
            const ordered_json& min = nullptr, const ordered_json& max = nullptr, std::size_t count = 0) {
        while (bytes_.size() % 4) bytes_.push_back(0);
        const std::size_t offset = bytes_.size();
        const std::size_t size = values.size() * sizeof(T);
        bytes_.resize(offset + size);
        std::memcpy(bytes_.data() + offset, values.data(), size);
        ordered_json view{{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}};
        // Only vertex and index data carry a target; matrices and animation data pass 0 and the
        // key is left out.
        if (target) view["target"] = target;
        doc_["bufferViews"].push_back(view);
        ordered_json acc{{"bufferView", doc_["bufferViews"].size() - 1},
                         {"componentType", componentType},
                         {"count", count ? count : values.size()},
                         {"type", type}};
        if (!min.is_null()) acc["min"] = min;
        if (!max.is_null()) acc["max"] = max;
        doc_["accessors"].push_back(acc);
        return static_cast<int>(doc_["accessors"].size() - 1);
    }

    // Call it once, after the last Add: the text is encoded from the bytes present now, and later
    // data would have views but no bytes behind them.
    void Finish() {
        doc_["buffers"] = ordered_json::array(
            {{{"byteLength", bytes_.size()}, {"uri", "data:application/octet-stream;base64," + Base64(bytes_)}}});
    }

private:
    ordered_json& doc_;
    std::vector<std::uint8_t> bytes_;
};

// Component types and buffer targets, in the numbering glTF takes over from OpenGL.
constexpr int kFloat = 5126, kUShort = 5123, kUInt = 5125;
constexpr int kArray = 34962, kElements = 34963;

// The rightmost turn acts first. With (90, 0, 90), +y goes to +z by the turn about x and is then
// left alone by the turn about z; in the opposite order it would end at -x.
glm::quat Euler(glm::vec3 deg) {
    const glm::vec3 r = glm::radians(deg);
    return glm::angleAxis(r.z, glm::vec3(0, 0, 1)) * glm::angleAxis(r.y, glm::vec3(0, 1, 0)) *
           glm::angleAxis(r.x, glm::vec3(1, 0, 0));
}

}  // namespace

void WriteGltf(const std::filesystem::path& file, const std::vector<Part>& parts, const std::vector<Clip>& clips) {
    ordered_json doc;
    doc["asset"] = {{"version", "2.0"}, {"generator", "rieles-character"}};
    doc["scene"] = 0;
    doc["bufferViews"] = ordered_json::array();
    doc["accessors"] = ordered_json::array();
    Buffer buf(doc);

    const auto& skel = Skeleton();
    ordered_json nodes = ordered_json::array();
    // Joints go in before any mesh node, so joint i is node i. The skin's joint list, the children
    // and the animation targets all rely on that.
    for (std::size_t i = 0; i < skel.size(); ++i) {
        const Joint& j = skel[i];
        // Node translations are relative to the parent. Subtracting positions is enough because
        // the bind pose has no rotations: the head is 1.54 - 1.46 = 0.08 above the neck.
        const glm::vec3 local = j.parent < 0 ? j.position : j.position - skel[static_cast<std::size_t>(j.parent)].position;
        ordered_json n{{"name", j.name}, {"translation", {local.x, local.y, local.z}}};
        ordered_json children = ordered_json::array();
        for (std::size_t c = 0; c < skel.size(); ++c)
            if (skel[c].parent == static_cast<int>(i)) children.push_back(c);
        // glTF does not allow an empty children array, so end joints go without the key.
        if (!children.empty()) n["children"] = children;
        nodes.push_back(n);
    }
    std::vector<float> ibm;
    for (const Joint& j : skel) {
        // glTF matrices are stored column by column, so the last four numbers are the translation.
        // Moving by minus the joint's position undoes the bind pose. The order must match the
        // joint list of the skin.
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -j.position.x, -j.position.y, -j.position.z, 1};
        ibm.insert(ibm.end(), m, m + 16);
    }
    ordered_json jointList = ordered_json::array();
    for (std::size_t i = 0; i < skel.size(); ++i) jointList.push_back(i);
    doc["skins"] = ordered_json::array(
        {{{"name", "vosk"}, {"inverseBindMatrices", buf.Add(ibm, kFloat, "MAT4", 0, nullptr, nullptr, skel.size())},
          {"skeleton", 0}, {"joints", jointList}}});

    // The scene starts with node 0, the root joint. Mesh nodes are added beside it instead of
    // under a bone, since the skin alone places their vertices.
    ordered_json meshes = ordered_json::array(), materials = ordered_json::array(), images = ordered_json::array(),
                 textures = ordered_json::array(), sceneNodes = ordered_json::array({0});
    for (const Part& part : parts) {
        const auto& vs = part.mesh.vertices;
        std::vector<float> pos, nor, uv, col, wts;
        std::vector<std::uint16_t> jts;
        // Bounds of the positions, which glTF requires on the POSITION accessor.
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const Vertex& v : vs) {
            pos.insert(pos.end(), {v.position.x, v.position.y, v.position.z});
            nor.insert(nor.end(), {v.normal.x, v.normal.y, v.normal.z});
            uv.insert(uv.end(), {v.uv.x, v.uv.y});
            col.insert(col.end(), {v.color.r, v.color.g, v.color.b, v.color.a});
            jts.insert(jts.end(), v.joints.begin(), v.joints.end());
            wts.insert(wts.end(), {v.weights.x, v.weights.y, v.weights.z, v.weights.w});
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        const std::size_t n = vs.size();
        ordered_json attrs{
            {"POSITION", buf.Add(pos, kFloat, "VEC3", kArray, {lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}, n)},
            {"NORMAL", buf.Add(nor, kFloat, "VEC3", kArray, nullptr, nullptr, n)},
            {"TEXCOORD_0", buf.Add(uv, kFloat, "VEC2", kArray, nullptr, nullptr, n)},
            {"COLOR_0", buf.Add(col, kFloat, "VEC4", kArray, nullptr, nullptr, n)},
            {"JOINTS_0", buf.Add(jts, kUShort, "VEC4", kArray, nullptr, nullptr, n)},
            {"WEIGHTS_0", buf.Add(wts, kFloat, "VEC4", kArray, nullptr, nullptr, n)},
        };
        // Metalness has to be written out, because glTF takes a missing value as fully metallic.
        // The vertex colours multiply the texture, or stand alone when there is none.
        ordered_json material{{"name", part.mesh.name},
                              {"pbrMetallicRoughness", {{"metallicFactor", 0.0}, {"roughnessFactor", 1.0}}}};
        if (!part.texture.empty()) {
            // Image and texture are added in pairs, one pair per textured part, even if two parts
            // name the same file.
            images.push_back({{"uri", part.texture}});
            textures.push_back({{"source", images.size() - 1}});
            material["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", textures.size() - 1}};
        }
        materials.push_back(material);
        meshes.push_back({{"name", part.mesh.name},
                          {"primitives",
                           {{{"attributes", attrs},
                             {"indices", buf.Add(part.mesh.indices, kUInt, "SCALAR", kElements)},
                             {"material", materials.size() - 1}}}}});
        nodes.push_back({{"name", part.mesh.name}, {"mesh", meshes.size() - 1}, {"skin", 0}});
        // The node was just added, so its index is the last one: the first part follows the 18
        // joints as node 18.
        sceneNodes.push_back(nodes.size() - 1);
    }

    ordered_json animations = ordered_json::array();
    for (const Clip& clip : clips) {
        ordered_json samplers = ordered_json::array(), channels = ordered_json::array();
        for (const Clip::Track& t : clip.tracks) {
            // A track needs at least one key and rising times, with one value per time. The first
            // time serves as the minimum, and glTF requires both bounds on an animation's input.
            const float tmax = *std::max_element(t.times.begin(), t.times.end());
            const int input = buf.Add(t.times, kFloat, "SCALAR", 0, {t.times.front()}, {tmax});
            std::vector<float> out;
            // The joint's translation relative to its parent, the same value its node got above.
            const glm::vec3 bind = skel[static_cast<std::size_t>(t.joint)].position -
                                   (skel[static_cast<std::size_t>(t.joint)].parent < 0
                                        ? glm::vec3(0)
                                        : skel[static_cast<std::size_t>(skel[static_cast<std::size_t>(t.joint)].parent)].position);
            int output;
            // Rotations can be written as they are, because the bind pose has none to combine
            // with. glTF stores quaternions as x, y, z, w, so the real part goes last.
            if (t.path == "rotation") {
                for (glm::vec3 v : t.values) {
                    const glm::quat q = Euler(v);
                    out.insert(out.end(), {q.x, q.y, q.z, q.w});
                }
                output = buf.Add(out, kFloat, "VEC4", 0, nullptr, nullptr, t.values.size());
            } else {
                // An animated translation replaces the node's own, so the bind offset must be
                // added back. The hips sit 0.90 above the root; a value of -0.05 in y is written
                // as 0.85, and 0 leaves them in place.
                for (glm::vec3 v : t.values) out.insert(out.end(), {bind.x + v.x, bind.y + v.y, bind.z + v.z});
                output = buf.Add(out, kFloat, "VEC3", 0, nullptr, nullptr, t.values.size());
            }
            samplers.push_back({{"input", input}, {"output", output}, {"interpolation", "LINEAR"}});
            // Each track adds one sampler and one channel, so the channel refers to the sampler
            // just added. The joint number is used directly as the node number.
            channels.push_back({{"sampler", samplers.size() - 1}, {"target", {{"node", t.joint}, {"path", t.path}}}});
        }
        animations.push_back({{"name", clip.name}, {"samplers", samplers}, {"channels", channels}});
    }

    doc["nodes"] = nodes;
    doc["scenes"] = ordered_json::array({{{"nodes", sceneNodes}}});
    doc["meshes"] = meshes;
    doc["materials"] = materials;
    if (!images.empty()) {
        doc["images"] = images;
        doc["samplers"] = ordered_json::array({{{"magFilter", 9729}, {"minFilter", 9987}}});
        // All textures share one sampler. It names no wrap mode, so the glTF default, repeat,
        // applies.
        for (auto& t : textures) t["sampler"] = 0;
        doc["textures"] = textures;
    }
    if (!animations.empty()) doc["animations"] = animations;
    // The last Add is behind us, so the bytes can now go into the document.
    buf.Finish();

    std::filesystem::create_directories(file.parent_path());
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    // Names and texture paths must be valid UTF-8, or dump throws.
    f << doc.dump(1);
    if (!f) throw std::runtime_error("cannot write " + file.string());
}

// Builds the whole file in memory, then writes it at once. The picture must hold width · height ·
// 4 bytes, as the rows are copied without a check.
void WritePng(const std::filesystem::path& file, const Picture& p) {
    std::vector<std::uint8_t> raw;
    const std::size_t row = static_cast<std::size_t>(p.width) * 4;
    for (int y = 0; y < p.height; ++y) {
        // PNG puts a filter number before each row; 0 means the bytes follow unchanged. A 2 by 2
        // picture thus gives 2 · (1 + 8) = 18 bytes to compress.
        raw.push_back(0);
        raw.insert(raw.end(), p.rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)),
                   p.rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y + 1)));
    }
    // The buffer starts at zlib's worst-case size. compress2 replaces zlen with the real size, and
    // the resize below cuts the unused tail so that it does not end up in the file.
    uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> z(zlen);
    if (compress2(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        throw std::runtime_error("cannot compress " + file.string());
    z.resize(zlen);

    std::string out("\x89PNG\r\n\x1a\n", 8);
    // The length counts the data alone, while the checksum covers the type and the data. Both are
    // written with the highest byte first, so a length of 256 becomes 0, 0, 1, 0. The type must
    // have four characters.
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        const auto n = static_cast<std::uint32_t>(data.size());
        for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((n >> s) & 0xff);
        std::string body(type, 4);
        body.append(reinterpret_cast<const char*>(data.data()), data.size());
        out += body;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((crc >> s) & 0xff);
    };
    std::vector<std::uint8_t> ihdr;
    for (std::uint32_t v : {static_cast<std::uint32_t>(p.width), static_cast<std::uint32_t>(p.height)})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<std::uint8_t>((v >> s) & 0xff));
    // 8 bits per channel, colour type 6 (RGBA), the standard compression and filter methods, no
    // interlacing. With width and height this makes the 13 bytes PNG expects.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", z);
    chunk("IEND", {});
    std::filesystem::create_directories(file.parent_path());
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!f) throw std::runtime_error("cannot write " + file.string());
}

// Draws the triangles with a depth buffer on a grid twice as fine as the result, then averages.
// The garment's texture must have at least one pixel; a garment without parts gives a fully
// transparent picture.
Picture RenderPreview(const Garment& g, int size) {
    const int ss = 2, n = size * ss;
    // The view looks along -z. This turn brings the character's left side (+x) a little towards
    // the viewer.
    const glm::mat3 turn = glm::mat3_cast(glm::angleAxis(glm::radians(-22.0f), glm::vec3(0, 1, 0)));
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const auto& part : g.parts)
        for (const auto& v : part.vertices) {
            const glm::vec3 p = turn * v.position;
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    // One extent for both axes keeps the proportions, and 1.15 leaves a margin: the longer side
    // fills about 87% of the picture. The bounds are taken after the turn, so the turned shape is
    // what gets centred.
    const float extent = std::max(hi.x - lo.x, hi.y - lo.y) * 1.15f;
    const glm::vec2 mid{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f};
    // y is flipped because picture rows run downwards. z stays in metres and serves as depth,
    // larger being nearer.
    auto toScreen = [&](glm::vec3 p) {
        return glm::vec3((p.x - mid.x) / extent * static_cast<float>(n) + static_cast<float>(n) * 0.5f,
                         (mid.y - p.y) / extent * static_cast<float>(n) + static_cast<float>(n) * 0.5f, p.z);
    };
    std::vector<float> depth(static_cast<std::size_t>(n * n), -1e9f);
    std::vector<glm::vec4> color(static_cast<std::size_t>(n * n), glm::vec4(0.0f));
    const glm::vec3 light = glm::normalize(glm::vec3(-0.4f, 0.7f, 0.8f));
    auto texel = [&](glm::vec2 uv) {
        const Picture& t = g.texture;
        // Picks the nearest texel. A coordinate of exactly 1 would land one past the last column,
        // so it is clamped; values beyond 0..1 repeat the edge instead of tiling.
        const int x = std::clamp(static_cast<int>(uv.x * static_cast<float>(t.width)), 0, t.width - 1);
        const int y = std::clamp(static_cast<int>(uv.y * static_cast<float>(t.height)), 0, t.height - 1);
        const auto i = static_cast<std::size_t>((y * t.width + x) * 4);
        return glm::vec3(t.rgba[i], t.rgba[i + 1], t.rgba[i + 2]) / 255.0f;
    };
    for (const auto& part : g.parts) {
        // The k + 2 test leaves out an incomplete triangle at the end of the list.
        for (std::size_t k = 0; k + 2 < part.indices.size(); k += 3) {
            const Vertex* v[3] = {&part.vertices[part.indices[k]], &part.vertices[part.indices[k + 1]],
                                  &part.vertices[part.indices[k + 2]]};
            glm::vec3 s[3];
            for (int i = 0; i < 3; ++i) s[i] = toScreen(turn * v[i]->position);
            // Twice the triangle's signed area. The weights below are divided by it with its sign,
            // so they come out positive inside for either winding and both sides of a surface are
            // drawn. Triangles without area, such as those at the pole of a cap, are skipped
            // before the division.
            const float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
            if (std::fabs(area) < 1e-9f) continue;
            const int x0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].x, s[1].x, s[2].x}))));
            const int x1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({s[0].x, s[1].x, s[2].x}))));
            const int y0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].y, s[1].y, s[2].y}))));
            const int y1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({s[0].y, s[1].y, s[2].y}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                    // Shares of the three corners at the pixel's centre. For corners (0,0), (4,0),
                    // (0,4) the area is 16 and pixel (0,0), sampled at (0.5, 0.5), gives 0.75,
                    // 0.125 and 0.125. A negative share means the point lies outside.
                    const float w0 = ((s[1].x - px) * (s[2].y - py) - (s[2].x - px) * (s[1].y - py)) / area;
                    const float w1 = ((s[2].x - px) * (s[0].y - py) - (s[0].x - px) * (s[2].y - py)) / area;
                    const float w2 = 1.0f - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    const float z = w0 * s[0].z + w1 * s[1].z + w2 * s[2].z;
                    const auto idx = static_cast<std::size_t>(y * n + x);
                    // At equal depth the triangle drawn first stays.
                    if (z <= depth[idx]) continue;
                    depth[idx] = z;
                    glm::vec3 nrm = glm::normalize(turn * (w0 * v[0]->normal + w1 * v[1]->normal + w2 * v[2]->normal));
                    // Inner sides are drawn too, so a normal facing away is turned to the viewer
                    // to be lit like a front.
                    if (nrm.z < 0) nrm = -nrm;
                    const glm::vec2 uv = w0 * v[0]->uv + w1 * v[1]->uv + w2 * v[2]->uv;
                    const glm::vec4 vc = w0 * v[0]->color + w1 * v[1]->color + w2 * v[2]->color;
                    const float lambert = std::max(0.0f, glm::dot(nrm, light));
                    // Brightens the outline: nothing where the surface faces the viewer, 0.35
                    // where it is seen edge-on.
                    const float rim = std::pow(1.0f - std::max(0.0f, nrm.z), 3.0f) * 0.35f;
                    // Fully lit colours reach 1.10 and are clamped on the next line. The alpha of
                    // texture and vertex colours is not used; a covered sample is opaque.
                    const glm::vec3 c = texel(uv) * glm::vec3(vc) * (0.38f + 0.72f * lambert) + glm::vec3(rim);
                    color[idx] = glm::vec4(glm::clamp(c, 0.0f, 1.0f), 1.0f);
                }
        }
    }
    Picture p{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size * size * 4))};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            glm::vec4 sum(0.0f);
            for (int dy = 0; dy < ss; ++dy)
                for (int dx = 0; dx < ss; ++dx) {
                    const glm::vec4 c = color[static_cast<std::size_t>((y * ss + dy) * n + x * ss + dx)];
                    // Colours are weighted by alpha, so empty samples do not darken the edges. If
                    // one of four samples is pure red, the sum divides to red 0.25 and alpha 0.25;
                    // dividing by alpha restores red 1, stored as 255 with alpha 64.
                    sum += glm::vec4(glm::vec3(c) * c.a, c.a);
                }
            sum /= static_cast<float>(ss * ss);
            // A pixel with no covered sample has alpha 0 and must not be divided by it.
            const glm::vec3 rgb = sum.a > 0 ? glm::vec3(sum) / sum.a : glm::vec3(0);
            const auto i = static_cast<std::size_t>((y * size + x) * 4);
            for (int k = 0; k < 3; ++k) p.rgba[i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(std::lround(rgb[k] * 255));
            p.rgba[i + 3] = static_cast<std::uint8_t>(std::lround(sum.a * 255));
        }
    return p;
}

}  // namespace rieles::tools
