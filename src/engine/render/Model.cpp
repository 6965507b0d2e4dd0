/*
 * Turns glTF bytes into a Model and then poses, blends and skins it on the CPU. Loading runs from
 * LoadModel to ParseModel, where tinygltf decodes the bytes through the file and picture callbacks
 * here, and then to Convert, which copies the result into flat lists of nodes, skins, parts and
 * clips and checks indices on the way. The functions for playback rely on those checks. For a
 * frame, start with RestPose, apply SampleClip, optionally mix with BlendPose, then call
 * WorldMatrices and pass its matrices to SkinPart. Loaders return nothing on failure and put the
 * reason in why when it is given.
 */
#include "engine/render/Model.h"

#include "engine/core/Files.h"

#include <tiny_gltf.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

namespace rieles {
namespace fs = std::filesystem;
namespace {

// Longest side accepted, checked before decoding. At this limit an RGBA picture with 8 bits per
// channel takes 4096 * 4096 * 4 bytes, which is 64 MiB, and one with 16 bits takes twice that.
constexpr int kMaxPictureSide = 4096;

// ---- external files: only plain names inside the model's folder ------------------------------------------

struct FileAccess {
    // ParseModel stores this normalised and gives the same text to tinygltf as its base directory,
    // so the paths tinygltf builds can be compared with it.
    fs::path folder;  // empty: no external files at all
};

// Compares paths as text after normalising them. With the folder /a/m, the path /a/m/x.bin passes,
// /a/m/../x.bin becomes /a/x.bin and fails, and /a/m/tex/x.png fails too because its parent is
// /a/m/tex.
bool InsideFolder(const std::string& path, const FileAccess& access) {
    if (access.folder.empty()) return false;
    const fs::path p = fs::path(path).lexically_normal();
    return p.parent_path() == access.folder.lexically_normal() && p.filename() != ".." && !p.filename().empty();
}

// A path outside the folder is reported as absent, so the loader gets the same answer as for a
// file that does not exist.
bool FileExistsCb(const std::string& path, void* user) {
    const auto& access = *static_cast<FileAccess*>(user);
    std::error_code ec;
    return InsideFolder(path, access) && fs::is_regular_file(path, ec);
}

// Hands the path back unchanged, so a home directory sign or a variable name in a model stays
// plain text.
std::string ExpandCb(const std::string& path, void*) { return path; }

// Repeats the folder check instead of counting on FileExistsCb having been called first. Messages
// are appended to err, because tinygltf gathers several in one string; ParseModel trims the last
// line break.
bool ReadWholeFileCb(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    const auto& access = *static_cast<FileAccess*>(user);
    if (!InsideFolder(path, access)) {
        if (err) *err += "refused to read \"" + path + "\": a model may only name files in its own folder\n";
        return false;
    }
    std::error_code ec;
    // The error_code overloads keep a file system failure from throwing. If file_size fails it
    // returns the largest possible value, which is above the limit, so the file is refused.
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kModelMaxFileBytes) {
        if (err) *err += "\"" + path + "\" is not a regular file of at most 64 MiB\n";
        return false;
    }
    std::string why;
    auto bytes = Files::ReadFile(path, &why);
    if (!bytes) {
        if (err) *err += why + "\n";
        return false;
    }
    out->assign(bytes->begin(), bytes->end());
    return true;
}

// Fills the write slot of the callback set and fails on any call, leaving the disk untouched.
bool WriteWholeFileCb(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "models are never written";
    return false;
}

// The picture's size from its header (PNG or JPEG), so that no huge picture is ever decoded.
bool PictureSize(const unsigned char* b, int n, int& w, int& h) {
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // A PNG starts with 8 signature bytes, then a 4-byte chunk length and the name IHDR at offset
    // 12. Width and height follow at 16 and 20, high byte first, which is why 24 bytes must be
    // present. Bytes 00 00 02 00 give 512.
    if (n >= 24 && std::memcmp(b, png, 8) == 0 && std::memcmp(b + 12, "IHDR", 4) == 0) {
        w = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
        h = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
        return true;
    }
    // A JPEG has no fixed place for its size, so the segments after the two start bytes are walked
    // until a frame header turns up.
    if (n >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
        int i = 2;
        // The frame header is read up to offset i + 8, and this bound keeps that inside the data.
        // Running out of data without finding a header counts as failure.
        while (i + 9 < n) {
            if (b[i] != 0xFF) return false;
            const int marker = b[i + 1];
            const int len = (b[i + 2] << 8) | b[i + 3];
            // Markers C0 to CF are frame headers except C4, C8 and CC, which carry other content
            // and have to be stepped over. In a frame header the height comes before the width.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                h = (b[i + 5] << 8) | b[i + 6];
                w = (b[i + 7] << 8) | b[i + 8];
                return true;
            }
            // The stored length counts its own two bytes but not the two marker bytes. A segment
            // at offset 2 with length 16 therefore puts the next marker at 2 + 2 + 16 = 20, and a
            // length below 2 is malformed.
            if (len < 2) return false;
            i += 2 + len;
        }
    }
    return false;
}

// Serves both as tinygltf's image callback and as a direct call from LoadPicture. The header is
// checked first; the real decoding is left to tinygltf's own loader.
bool LoadPictureCb(tinygltf::Image* image, const int index, std::string* err, std::string* warn, int reqW, int reqH,
                   const unsigned char* bytes, int size, void* user) {
    int w = 0, h = 0;
    if (!PictureSize(bytes, size, w, h) || w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) {
        if (err) *err += "picture " + std::to_string(index) + " is not a PNG or JPEG of at most 4096x4096 pixels\n";
        return false;
    }
    return tinygltf::LoadImageData(image, index, err, warn, reqW, reqH, bytes, size, user);
}

// ---- accessors --------------------------------------------------------------------------------------------

struct Reader {
    const tinygltf::Model& m;
    std::string error;

    // Keeps the first reason and ignores later ones, so the message names the original cause. It
    // returns false so that a check can fail in a single return statement.
    bool Fail(std::string why) {
        if (error.empty()) error = std::move(why);
        return false;
    }

    // Returns 0 for a type that is not handled. No caller asks for 0 numbers, so Read then reports
    // a wrong type.
    static int Components(int type) {
        switch (type) {
            case TINYGLTF_TYPE_SCALAR: return 1;
            case TINYGLTF_TYPE_VEC2: return 2;
            case TINYGLTF_TYPE_VEC3: return 3;
            case TINYGLTF_TYPE_VEC4: return 4;
            case TINYGLTF_TYPE_MAT4: return 16;
            default: return 0;
        }
    }
    // Returns 0 for component types that are not handled, doubles for example, and Read refuses
    // those.
    static int ComponentBytes(int ct) {
        switch (ct) {
            case TINYGLTF_COMPONENT_TYPE_BYTE:
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
            case TINYGLTF_COMPONENT_TYPE_SHORT:
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
            default: return 0;
        }
    }

    // Reads accessor `index` as rows of `want` numbers (floats; normalised integers scaled to 0..1 or -1..1,
    // others as their value). Checks type, count and the byte range.
    bool Read(int index, int want, std::vector<float>& out, const char* what, std::size_t maxCount) {
        // Index, type and count are settled before any bytes are touched. On success out holds
        // count * want floats and is not empty, because a count of 0 is refused; callers depend on
        // that to tell a missing attribute from one that was read.
        const std::string name = std::string(what) + " (accessor " + std::to_string(index) + ")";
        if (index < 0 || static_cast<std::size_t>(index) >= m.accessors.size()) return Fail(name + " does not exist");
        const auto& a = m.accessors[static_cast<std::size_t>(index)];
        if (a.sparse.isSparse) return Fail(name + " is sparse, which is not supported");
        const int comps = Components(a.type), cbytes = ComponentBytes(a.componentType);
        if (comps != want || cbytes == 0) return Fail(name + " has the wrong type");
        if (a.count == 0 || a.count > maxCount) return Fail(name + " holds " + std::to_string(a.count) + " values");
        if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= m.bufferViews.size())
            return Fail(name + " has no buffer view");
        const auto& v = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
        if (v.buffer < 0 || static_cast<std::size_t>(v.buffer) >= m.buffers.size()) return Fail(name + " has no buffer");
        const auto& buf = m.buffers[static_cast<std::size_t>(v.buffer)].data;
        const std::size_t elem = static_cast<std::size_t>(comps * cbytes);
        // A stride of 0 means the values are tightly packed. Otherwise it is the distance between
        // the starts of two rows, as in interleaved vertex data.
        const std::size_t stride = v.byteStride ? v.byteStride : elem;
        if (stride < elem) return Fail(name + " has a stride smaller than its values");
        // Written as a subtraction after the offset has been checked, because adding offset and
        // length could wrap around and seem to fit.
        if (v.byteOffset > buf.size() || v.byteLength > buf.size() - v.byteOffset)
            return Fail(name + ": its buffer view lies outside the buffer");
        // The last row needs just its own bytes, not a full stride. Three rows of 12 bytes with
        // stride 16 and offset 0 span 16 * 2 + 12 = 44 bytes, so a 44-byte view is long enough.
        const std::size_t span = a.byteOffset + stride * (a.count - 1) + elem;
        if (a.byteOffset > v.byteLength || span > v.byteLength || span < a.byteOffset)
            return Fail(name + " reads past the end of its buffer view");
        const unsigned char* base = buf.data() + v.byteOffset + a.byteOffset;
        out.resize(a.count * static_cast<std::size_t>(comps));
        for (std::size_t i = 0; i < a.count; ++i) {
            const unsigned char* e = base + stride * i;
            for (int c = 0; c < comps; ++c) {
                // The bytes may sit at any alignment, so wider numbers below are copied with
                // memcpy rather than read through a cast pointer.
                const unsigned char* p = e + c * cbytes;
                float f = 0.0f;
                switch (a.componentType) {
                    case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&f, p, 4); break;
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: f = a.normalized ? p[0] / 255.0f : p[0]; break;
                    case TINYGLTF_COMPONENT_TYPE_BYTE: {
                        const auto s = static_cast<std::int8_t>(p[0]);
                        // Signed bytes run from -128 to 127, so -128 / 127 would be about -1.008;
                        // the max brings it back to -1. The 16-bit case below does the same for
                        // -32768.
                        f = a.normalized ? std::max(s / 127.0f, -1.0f) : s;
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                        std::uint16_t s;
                        std::memcpy(&s, p, 2);
                        f = a.normalized ? s / 65535.0f : s;
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_SHORT: {
                        std::int16_t s;
                        std::memcpy(&s, p, 2);
                        f = a.normalized ? std::max(s / 32767.0f, -1.0f) : s;
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                        std::uint32_t s;
                        std::memcpy(&s, p, 4);
                        f = static_cast<float>(s);
                        break;
                    }
                }
                // Stops NaN and infinity here, so that later comparisons, sums and normalisations
                // work on ordinary numbers.
                if (!std::isfinite(f)) return Fail(name + " holds a number that is not finite");
                out[i * static_cast<std::size_t>(comps) + static_cast<std::size_t>(c)] = f;
            }
        }
        return true;
    }

    // Index lists as exact integers (floats cannot hold every 32-bit index).
    bool ReadIndices(int index, std::size_t vertexCount, std::vector<std::uint32_t>& out) {
        const std::string name = "indices (accessor " + std::to_string(index) + ")";
        if (index < 0 || static_cast<std::size_t>(index) >= m.accessors.size()) return Fail(name + " does not exist");
        const auto& a = m.accessors[static_cast<std::size_t>(index)];
        if (a.type != TINYGLTF_TYPE_SCALAR ||
            (a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
             a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
             a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
            return Fail(name + " are not unsigned integers");
        std::vector<float> unused;
        // Values of 8 and 16 bits fit a float exactly, so the floats from Read can be converted
        // back. Floats are exact for whole numbers up to 16777216 only, so 32-bit indices are
        // copied from the buffer instead.
        if (a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
            if (!Read(index, 1, unused, "indices", 3 * kModelMaxVertices)) return false;
            out.assign(unused.begin(), unused.end());
        } else {
            // Same checks as Read, exact values.
            if (!Read(index, 1, unused, "indices", 3 * kModelMaxVertices)) return false;
            // These lookups need no checks of their own because the Read above has already
            // verified the view, the buffer and the byte range for this accessor.
            const auto& v = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
            const auto& buf = m.buffers[static_cast<std::size_t>(v.buffer)].data;
            const std::size_t stride = v.byteStride ? v.byteStride : 4;
            out.resize(a.count);
            for (std::size_t i = 0; i < a.count; ++i)
                std::memcpy(&out[i], buf.data() + v.byteOffset + a.byteOffset + stride * i, 4);
        }
        // Afterwards the list is whole triangles and each index is below vertexCount, so code that
        // walks the triangles can use the indices directly.
        if (out.size() % 3 != 0) return Fail(name + ": not a whole number of triangles");
        for (auto i : out)
            if (i >= vertexCount) return Fail(name + " name a vertex past the end (" + std::to_string(i) + ")");
        return true;
    }
};

// An absent glTF property arrives as an empty vector, so it gets the fallback; a vector of any
// other wrong length is treated the same way.
glm::vec3 Vec3(const std::vector<double>& v, glm::vec3 fallback) {
    if (v.size() != 3) return fallback;
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// Tests the floats as stored, after the narrowing from double and the matrix split.
bool Finite(const ModelNode& n) {
    auto ok = [](float f) { return std::isfinite(f); };
    return ok(n.translation.x) && ok(n.translation.y) && ok(n.translation.z) && ok(n.rotation.x) && ok(n.rotation.y) &&
           ok(n.rotation.z) && ok(n.rotation.w) && ok(n.scale.x) && ok(n.scale.y) && ok(n.scale.z);
}

// Null has two meanings: a negative index means no texture and leaves r.error empty, while a
// failure sets it. Callers must look at r.error to tell them apart.
std::shared_ptr<Texture> PictureOf(const tinygltf::Model& g, int textureIndex, Reader& r) {
    if (textureIndex < 0) return nullptr;
    if (static_cast<std::size_t>(textureIndex) >= g.textures.size()) {
        r.Fail("texture " + std::to_string(textureIndex) + " does not exist");
        return nullptr;
    }
    const int source = g.textures[static_cast<std::size_t>(textureIndex)].source;
    if (source < 0 || static_cast<std::size_t>(source) >= g.images.size()) {
        r.Fail("texture " + std::to_string(textureIndex) + " has no picture");
        return nullptr;
    }
    const auto& img = g.images[static_cast<std::size_t>(source)];
    const int bytesPer = img.bits == 16 ? 2 : 1;
    // The size must match exactly, because the copy loop below trusts width * height * 4 channels.
    // A 2x2 picture needs 16 bytes at 8 bits and 32 bytes at 16 bits.
    if (img.width <= 0 || img.height <= 0 || img.component != 4 || (img.bits != 8 && img.bits != 16) ||
        img.image.size() != static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 4u *
                                 static_cast<std::size_t>(bytesPer)) {
        r.Fail("picture " + std::to_string(source) + " could not be read");
        return nullptr;
    }
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 4u);
    // Textures get 8 bits per channel. For 16-bit data this takes the second byte of each pair,
    // the high one on a little-endian machine, so 0xAB34 becomes 0xAB. For 8-bit data the added
    // offset is 0.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = img.image[i * static_cast<std::size_t>(bytesPer) + (bytesPer - 1)];
    return std::make_shared<Texture>(img.width, img.height, std::move(rgba), img.uri.empty() ? img.name : img.uri);
}

// Works in a fixed order: nodes, tree, skins, parts, clips. Parts look up their skin in out.skins,
// so skins must be done first and keep the same indices as in the glTF model. The first failure
// abandons the whole result.
std::optional<Model> Convert(const tinygltf::Model& g, std::string* why) {
    Reader r{g, {}};
    auto fail = [&](std::string w) -> std::optional<Model> {
        if (why) *why = std::move(w);
        return std::nullopt;
    };
    if (g.nodes.size() > kModelMaxNodes) return fail("too many nodes (" + std::to_string(g.nodes.size()) + ")");
    Model out;
    out.nodes.resize(g.nodes.size());
    for (std::size_t i = 0; i < g.nodes.size(); ++i) {
        const auto& n = g.nodes[i];
        ModelNode& o = out.nodes[i];
        o.name = n.name;
        // A node may give its transform as one matrix, stored column by column as glm does. It is
        // split up because animation and blending change translation, rotation and scale
        // separately.
        if (n.matrix.size() == 16) {
            glm::mat4 mat;
            for (int k = 0; k < 16; ++k) glm::value_ptr(mat)[k] = static_cast<float>(n.matrix[static_cast<std::size_t>(k)]);
            o.translation = glm::vec3(mat[3]);
            // The length of each of the first three columns is the scale on that axis, and
            // dividing it out leaves the rotation. A column (0, 2, 0) gives scale 2 and axis (0,
            // 1, 0). The tiny lower limit avoids dividing by zero for a flattened axis.
            o.scale = {glm::length(glm::vec3(mat[0])), glm::length(glm::vec3(mat[1])), glm::length(glm::vec3(mat[2]))};
            const glm::mat3 rot{glm::vec3(mat[0]) / std::max(o.scale.x, 1e-12f), glm::vec3(mat[1]) / std::max(o.scale.y, 1e-12f),
                                glm::vec3(mat[2]) / std::max(o.scale.z, 1e-12f)};
            o.rotation = glm::quat_cast(rot);
        } else {
            o.translation = Vec3(n.translation, glm::vec3(0.0f));
            o.scale = Vec3(n.scale, glm::vec3(1.0f));
            // glTF stores a quaternion as x, y, z, w while the glm constructor takes w first,
            // hence index 3 in front.
            if (n.rotation.size() == 4)
                o.rotation = glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                                       static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]));
        }
        if (!Finite(o)) return fail("node " + std::to_string(i) + " has a transform that is not finite");
    }
    for (std::size_t i = 0; i < g.nodes.size(); ++i)
        for (int c : g.nodes[i].children) {
            if (c < 0 || static_cast<std::size_t>(c) >= g.nodes.size() || static_cast<std::size_t>(c) == i)
                return fail("node " + std::to_string(i) + " has a child that does not exist");
            // A parent of -1 means none has been assigned yet. Allowing just one parent also means
            // the walk below cannot list a node twice.
            if (out.nodes[static_cast<std::size_t>(c)].parent != -1)
                return fail("node " + std::to_string(c) + " has two parents");
            out.nodes[static_cast<std::size_t>(c)].parent = static_cast<int>(i);
        }
    // Parents before children; a node never reached from a root lies on a cycle.
    std::vector<std::vector<int>> kids(g.nodes.size());
    for (std::size_t i = 0; i < out.nodes.size(); ++i)
        if (out.nodes[i].parent >= 0) kids[static_cast<std::size_t>(out.nodes[i].parent)].push_back(static_cast<int>(i));
    for (std::size_t i = 0; i < out.nodes.size(); ++i)
        if (out.nodes[i].parent < 0) out.order.push_back(static_cast<int>(i));
    // Roots go in first and the list grows while it is being walked, so it is indexed rather than
    // iterated. If 2 is the root, 0 its child and 1 the child of 0, the order becomes 2, 0, 1.
    for (std::size_t k = 0; k < out.order.size(); ++k)
        for (int c : kids[static_cast<std::size_t>(out.order[k])]) out.order.push_back(c);
    // On a cycle each node has a parent, so none of them starts the walk. Two nodes that are each
    // other's parent leave the list empty while there are 2 nodes.
    if (out.order.size() != out.nodes.size()) return fail("the node tree has a cycle");

    for (std::size_t s = 0; s < g.skins.size(); ++s) {
        const auto& sk = g.skins[s];
        ModelSkin o;
        if (sk.joints.empty() || sk.joints.size() > kModelMaxJoints)
            return fail("skin " + std::to_string(s) + " has " + std::to_string(sk.joints.size()) + " joints (at most " +
                        std::to_string(kModelMaxJoints) + ")");
        for (int j : sk.joints) {
            if (j < 0 || static_cast<std::size_t>(j) >= g.nodes.size())
                return fail("skin " + std::to_string(s) + " names a joint that does not exist");
            o.joints.push_back(j);
        }
        if (sk.inverseBindMatrices >= 0) {
            std::vector<float> m;
            if (!r.Read(sk.inverseBindMatrices, 16, m, "inverse bind matrices", kModelMaxJoints)) return fail(r.error);
            if (m.size() != 16 * o.joints.size()) return fail("skin " + std::to_string(s) + ": one inverse bind matrix per joint");
            for (std::size_t j = 0; j < o.joints.size(); ++j) o.inverseBind.push_back(glm::make_mat4(&m[16 * j]));
        } else {
            // Without matrices in the file the bind transform is the identity, so inverseBind has
            // one entry per joint in either case and SkinPart can index it by joint.
            o.inverseBind.assign(o.joints.size(), glm::mat4(1.0f));
        }
        out.skins.push_back(std::move(o));
    }

    std::size_t totalVertices = 0;
    // Goes by node, not by mesh: a mesh used by two nodes is converted twice and counts twice
    // towards the vertex limit.
    for (std::size_t ni = 0; ni < g.nodes.size(); ++ni) {
        const auto& node = g.nodes[ni];
        if (node.mesh < 0) continue;
        if (static_cast<std::size_t>(node.mesh) >= g.meshes.size()) return fail("node " + std::to_string(ni) + " names a mesh that does not exist");
        if (node.skin >= static_cast<int>(g.skins.size())) return fail("node " + std::to_string(ni) + " names a skin that does not exist");
        const auto& mesh = g.meshes[static_cast<std::size_t>(node.mesh)];
        for (const auto& prim : mesh.primitives) {
            if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) return fail("mesh \"" + mesh.name + "\": only triangle lists are supported");
            ModelPart part;
            part.name = mesh.name.empty() ? node.name : mesh.name;
            part.skin = node.skin;
            // Gives -1 for an attribute the primitive lacks, which the code below takes to mean
            // absent.
            auto attr = [&](const char* key) {
                auto it = prim.attributes.find(key);
                return it == prim.attributes.end() ? -1 : it->second;
            };
            std::vector<float> pos, nor, uv, col, jts, wts;
            if (attr("POSITION") < 0) return fail("mesh \"" + part.name + "\" has no positions");
            if (!r.Read(attr("POSITION"), 3, pos, "positions", kModelMaxVertices)) return fail(r.error);
            const std::size_t n = pos.size() / 3;
            totalVertices += n;
            if (totalVertices > kModelMaxVertices) return fail("the model has more than " + std::to_string(kModelMaxVertices) + " vertices");
            // An absent attribute succeeds and leaves its vector empty. One that is present must
            // have as many rows as there are positions, since the vertex loop uses one index for
            // all of them.
            auto same = [&](int a, int comps, std::vector<float>& v, const char* what) {
                if (a < 0) return true;
                if (!r.Read(a, comps, v, what, kModelMaxVertices)) return false;
                if (v.size() != n * static_cast<std::size_t>(comps)) return r.Fail(std::string(what) + ": one per vertex");
                return true;
            };
            // Colours may have three or four numbers, and Read has to be told which. An index out
            // of range keeps 4 here and is reported by Read.
            int colorComps = 4;
            if (attr("COLOR_0") >= 0 && static_cast<std::size_t>(attr("COLOR_0")) < g.accessors.size() &&
                g.accessors[static_cast<std::size_t>(attr("COLOR_0"))].type == TINYGLTF_TYPE_VEC3)
                colorComps = 3;
            if (!same(attr("NORMAL"), 3, nor, "normals") || !same(attr("TEXCOORD_0"), 2, uv, "texture coordinates") ||
                !same(attr("COLOR_0"), colorComps, col, "colours") || !same(attr("JOINTS_0"), 4, jts, "joints") ||
                !same(attr("WEIGHTS_0"), 4, wts, "weights"))
                return fail(r.error);
            Mesh& m = part.mesh;
            m.name = part.name;
            for (std::size_t i = 0; i < n; ++i) {
                m.vertices.push_back({pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]});
                // The upward normal is a placeholder that keeps the arrays equally long;
                // RecalculateNormals replaces it once the indices are known.
                m.normals.push_back(nor.empty() ? glm::vec3(0, 1, 0) : glm::vec3(nor[3 * i], nor[3 * i + 1], nor[3 * i + 2]));
                m.uv.push_back(uv.empty() ? glm::vec2(0) : glm::vec2(uv[2 * i], uv[2 * i + 1]));
                if (!col.empty()) {
                    const std::size_t c = i * static_cast<std::size_t>(colorComps);
                    m.colors.push_back({col[c], col[c + 1], col[c + 2], colorComps == 4 ? col[c + 3] : 1.0f});
                }
            }
            if (prim.indices >= 0) {
                if (!r.ReadIndices(prim.indices, n, m.indices)) return fail(r.error);
            } else {
                // Without an index list the vertices are taken in threes as they come, so 6
                // vertices make the triangles 0 1 2 and 3 4 5.
                if (n % 3 != 0) return fail("mesh \"" + part.name + "\": not a whole number of triangles");
                for (std::size_t i = 0; i < n; ++i) m.indices.push_back(static_cast<std::uint32_t>(i));
            }
            if (nor.empty()) m.RecalculateNormals();
            if (part.skin >= 0) {
                if (jts.empty() || wts.empty()) return fail("mesh \"" + part.name + "\" is skinned but has no joints or weights");
                const std::size_t joints = out.skins[static_cast<std::size_t>(part.skin)].joints.size();
                for (std::size_t i = 0; i < n; ++i) {
                    std::array<std::uint16_t, 4> j{};
                    glm::vec4 w(wts[4 * i], wts[4 * i + 1], wts[4 * i + 2], wts[4 * i + 3]);
                    for (int k = 0; k < 4; ++k) {
                        const float v = jts[4 * i + static_cast<std::size_t>(k)];
                        // Checked even when the weight is 0, because SkinPart uses the first joint
                        // whatever its weight, and its matrices are filled in just for the joints
                        // of the skin.
                        if (v < 0 || v >= static_cast<float>(joints))
                            return fail("mesh \"" + part.name + "\" names joint " + std::to_string(static_cast<long>(v)) +
                                        " of a skin with " + std::to_string(joints));
                        j[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(v);
                        w[k] = std::max(w[k], 0.0f);
                    }
                    // Weights are made to add up to 1 after negative ones are set to 0, so (2, 1,
                    // 1, 0) becomes (0.5, 0.25, 0.25, 0). If nothing is left, the vertex follows
                    // its first joint completely.
                    const float sum = w.x + w.y + w.z + w.w;
                    w = sum > 1e-6f ? w / sum : glm::vec4(1, 0, 0, 0);
                    part.joints.push_back(j);
                    part.weights.push_back(w);
                }
            }
            m.RecalculateBounds();
            if (prim.material >= 0 && static_cast<std::size_t>(prim.material) < g.materials.size()) {
                const auto& pbr = g.materials[static_cast<std::size_t>(prim.material)].pbrMetallicRoughness;
                if (pbr.baseColorFactor.size() == 4)
                    part.baseColor = {static_cast<float>(pbr.baseColorFactor[0]), static_cast<float>(pbr.baseColorFactor[1]),
                                      static_cast<float>(pbr.baseColorFactor[2]), static_cast<float>(pbr.baseColorFactor[3])};
                part.texture = PictureOf(g, pbr.baseColorTexture.index, r);
                // A null texture alone is no failure, so the error text decides. It can be tested
                // like this because earlier reader failures have already returned.
                if (!r.error.empty()) return fail(r.error);
            }
            out.parts.push_back(std::move(part));
        }
    }

    for (const auto& anim : g.animations) {
        AnimationClip clip;
        clip.name = anim.name;
        for (const auto& ch : anim.channels) {
            AnimationChannel o;
            // Morph target weights are skipped and the rest of the clip is kept; any other unknown
            // path refuses the model.
            if (ch.target_path == "weights") continue;
            if (ch.target_path == "translation") o.path = AnimationChannel::Path::Translation;
            else if (ch.target_path == "rotation") o.path = AnimationChannel::Path::Rotation;
            else if (ch.target_path == "scale") o.path = AnimationChannel::Path::Scale;
            else return fail("animation \"" + anim.name + "\" animates \"" + ch.target_path + "\"");
            if (ch.target_node < 0 || static_cast<std::size_t>(ch.target_node) >= out.nodes.size())
                return fail("animation \"" + anim.name + "\" names a node that does not exist");
            if (ch.sampler < 0 || static_cast<std::size_t>(ch.sampler) >= anim.samplers.size())
                return fail("animation \"" + anim.name + "\" names a sampler that does not exist");
            o.node = ch.target_node;
            const auto& smp = anim.samplers[static_cast<std::size_t>(ch.sampler)];
            const bool cubic = smp.interpolation == "CUBICSPLINE";
            o.step = smp.interpolation == "STEP";
            std::vector<float> t, v;
            const int comps = o.path == AnimationChannel::Path::Rotation ? 4 : 3;
            if (!r.Read(smp.input, 1, t, "key times", kModelMaxVertices) ||
                !r.Read(smp.output, comps, v, "key values", 3 * kModelMaxVertices))
                return fail(r.error);
            const std::size_t per = cubic ? 3 : 1;
            // Cubic splines store three entries per key: incoming tangent, value, outgoing
            // tangent. Four translation keys therefore need 4 * 3 * 3 = 36 floats.
            if (v.size() != t.size() * static_cast<std::size_t>(comps) * per)
                return fail("animation \"" + anim.name + "\": one value per key time");
            for (std::size_t i = 0; i < t.size(); ++i) {
                // SampleClip does a binary search over the times, so they must be sorted. Equal
                // neighbours are accepted.
                if (t[i] < 0 || (i > 0 && t[i] < t[i - 1])) return fail("animation \"" + anim.name + "\": key times must grow");
                // For cubic data this picks the middle entry and drops the tangents, so playback
                // blends plainly between keys. Key 2 of a cubic translation starts at (2 * 3 + 1)
                // * 3 = 21.
                const std::size_t at = (i * per + (cubic ? 1 : 0)) * static_cast<std::size_t>(comps);
                glm::vec4 val(v[at], v[at + 1], v[at + 2], comps == 4 ? v[at + 3] : 0.0f);
                if (comps == 4) {
                    const float len = glm::length(val);
                    // Rotations are stored with unit length because slerp expects that; one that
                    // is nearly zero becomes the identity.
                    val = len > 1e-6f ? val / len : glm::vec4(0, 0, 0, 1);
                }
                o.times.push_back(t[i]);
                o.values.push_back(val);
            }
            // The clip lasts as long as its longest channel. Calling back() is valid because Read
            // refuses an empty list of key times.
            clip.length = std::max(clip.length, o.times.back());
            clip.channels.push_back(std::move(o));
        }
        out.clips.push_back(std::move(clip));
    }
    return out;
}

// Read from right to left: scale first, then rotate, then translate.
glm::mat4 LocalMatrix(const ModelNode& n) {
    return glm::translate(glm::mat4(1.0f), n.translation) * glm::mat4_cast(n.rotation) * glm::scale(glm::mat4(1.0f), n.scale);
}

}  // namespace

// Names need not be unique; the first match in node order wins, and -1 means none.
int Model::FindNode(std::string_view name) const {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return static_cast<int>(i);
    return -1;
}

// The pointer leads into the model's own clip list, so it is valid while the model lives and that
// list is unchanged.
const AnimationClip* Model::FindClip(std::string_view name) const {
    for (const auto& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

// An empty folder allows embedded data only. The size check also keeps the later casts to unsigned
// int from cutting off the length.
std::optional<Model> ParseModel(std::string_view bytes, const fs::path& folder, std::string* why) {
    if (bytes.size() > kModelMaxFileBytes) {
        if (why) *why = "the model is larger than 64 MiB";
        return std::nullopt;
    }
    FileAccess access{folder.empty() ? fs::path() : folder.lexically_normal()};
    tinygltf::TinyGLTF loader;
    // The callbacks receive the address of access, a local, so the loader must not be used beyond
    // this function.
    loader.SetFsCallbacks({&FileExistsCb, &ExpandCb, &ReadWholeFileCb, &WriteWholeFileCb, &access});
    loader.SetImageLoader(&LoadPictureCb, nullptr);
    tinygltf::Model g;
    std::string err, warn;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // Binary glTF begins with these four letters; anything else is tried as JSON text.
    const bool binary = bytes.size() >= 4 && bytes.substr(0, 4) == "glTF";
    const std::string base = access.folder.string();
    bool ok = false;
    try {
        ok = binary ? loader.LoadBinaryFromMemory(&g, &err, &warn, data, static_cast<unsigned int>(bytes.size()), base)
                    : loader.LoadASCIIFromString(&g, &err, &warn, bytes.data(), static_cast<unsigned int>(bytes.size()), base);
    } catch (const std::exception&) {
        err = "the file is not valid glTF";
        ok = false;
    }
    if (!ok) {
        if (why) {
            while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
            *why = err.empty() ? "the file is not valid glTF" : err;
        }
        return std::nullopt;
    }
    return Convert(g, why);
}

std::optional<Model> LoadModel(const fs::path& file, std::string* why) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        if (why) *why = file.string() + ": not a regular file";
        return std::nullopt;
    }
    if (fs::file_size(file, ec) > kModelMaxFileBytes) {
        if (why) *why = file.string() + ": larger than 64 MiB";
        return std::nullopt;
    }
    std::string err;
    auto bytes = Files::ReadFile(file, &err);
    if (!bytes) {
        if (why) *why = err;
        return std::nullopt;
    }
    // The path is made absolute first because a bare name such as hero.gltf has an empty parent
    // path, which ParseModel would take as no external files.
    auto model = ParseModel(*bytes, fs::absolute(file, ec).parent_path(), &err);
    if (!model && why) *why = file.string() + ": " + err;
    return model;
}

std::shared_ptr<Texture> LoadPicture(const fs::path& file, std::string* why) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > kModelMaxFileBytes) {
        if (why) *why = file.string() + ": not a regular file of at most 64 MiB";
        return nullptr;
    }
    std::string err, warn;
    auto bytes = Files::ReadFile(file, &err);
    tinygltf::Image img;
    if (!bytes || !LoadPictureCb(&img, 0, &err, &warn, 0, 0, reinterpret_cast<const unsigned char*>(bytes->data()),
                                 static_cast<int>(bytes->size()), nullptr)) {
        if (why) *why = file.string() + ": " + (err.empty() ? "not a picture" : err);
        return nullptr;
    }
    // Wraps the picture in a small model with one texture, so that PictureOf applies the same
    // checks and the same reduction to 8 bits as for model textures. The file name becomes the
    // picture's uri.
    tinygltf::Model holder;
    holder.images.push_back(std::move(img));
    holder.images.back().uri = file.filename().string();
    holder.textures.push_back({});
    holder.textures.back().source = 0;
    Reader r{holder, {}};
    auto tex = PictureOf(holder, 0, r);
    if (!tex && why) *why = file.string() + ": " + r.error;
    return tex;
}

// Copies the nodes, parents included, so changes to the pose leave the model as it was.
Pose RestPose(const Model& model) { return Pose{model.nodes}; }

void WorldMatrices(const Model& model, const Pose& pose, std::vector<glm::mat4>& out) {
    out.resize(pose.local.size());
    // model.order puts parents before children, so a parent's world matrix is ready when its child
    // multiplies by it. The loop must not be changed to plain index order, since a child may have
    // a lower index than its parent.
    for (int i : model.order) {
        if (static_cast<std::size_t>(i) >= pose.local.size()) continue;
        const ModelNode& n = pose.local[static_cast<std::size_t>(i)];
        const glm::mat4 local = LocalMatrix(n);
        out[static_cast<std::size_t>(i)] = n.parent >= 0 ? out[static_cast<std::size_t>(n.parent)] * local : local;
    }
}

// Writes just the properties the clip animates and leaves the rest of the pose alone, so start
// from RestPose if values from an earlier clip must not linger. Time is held within the clip, not
// wrapped, so looping is up to the caller.
void SampleClip(const AnimationClip& clip, float time, Pose& pose, const std::vector<int>* nodeMap) {
    time = std::clamp(std::isfinite(time) ? time : 0.0f, 0.0f, clip.length);
    for (const auto& ch : clip.channels) {
        int node = ch.node;
        // nodeMap turns the clip's node numbers into those of the pose, for a clip made for
        // another skeleton. A negative entry or a missing one skips the channel.
        if (nodeMap) node = static_cast<std::size_t>(node) < nodeMap->size() ? (*nodeMap)[static_cast<std::size_t>(node)] : -1;
        if (node < 0 || static_cast<std::size_t>(node) >= pose.local.size() || ch.times.empty()) continue;
        // Finds the first key later than time. With keys at 0, 1 and 2, time 1.5 gives hi = 2, lo
        // = 1 and t = 0.5; time 2 gives hi = 3, past the end, so the last value holds.
        const auto it = std::upper_bound(ch.times.begin(), ch.times.end(), time);
        std::size_t hi = static_cast<std::size_t>(it - ch.times.begin());
        glm::vec4 v;
        if (hi == 0) {
            v = ch.values.front();
        } else if (hi >= ch.times.size()) {
            v = ch.values.back();
        } else {
            const std::size_t lo = hi - 1;
            const float span = ch.times[hi] - ch.times[lo];
            // With t at 0 a stepped channel keeps the value of the earlier key until the next one
            // is reached.
            const float t = ch.step || span <= 0 ? 0.0f : (time - ch.times[lo]) / span;
            if (ch.path == AnimationChannel::Path::Rotation) {
                const glm::vec4 a = ch.values[lo], b = ch.values[hi];
                const glm::quat q = glm::slerp(glm::quat(a.w, a.x, a.y, a.z), glm::quat(b.w, b.x, b.y, b.z), t);
                v = {q.x, q.y, q.z, q.w};
            } else {
                v = glm::mix(ch.values[lo], ch.values[hi], t);
            }
        }
        ModelNode& n = pose.local[static_cast<std::size_t>(node)];
        switch (ch.path) {
            case AnimationChannel::Path::Translation: n.translation = glm::vec3(v); break;
            case AnimationChannel::Path::Scale: n.scale = glm::vec3(v); break;
            case AnimationChannel::Path::Rotation: n.rotation = glm::quat(v.w, v.x, v.y, v.z); break;
        }
    }
}

// Changes from in place: t = 0 keeps it and t = 1 gives the transforms of to. A translation of 2
// blended towards 6 at 0.25 becomes 3. Nodes are paired by index, and those beyond the shorter
// pose stay unchanged.
void BlendPose(Pose& from, const Pose& to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const std::size_t n = std::min(from.local.size(), to.local.size());
    for (std::size_t i = 0; i < n; ++i) {
        ModelNode& a = from.local[i];
        const ModelNode& b = to.local[i];
        a.translation = glm::mix(a.translation, b.translation, t);
        a.scale = glm::mix(a.scale, b.scale, t);
        a.rotation = glm::slerp(a.rotation, b.rotation, t);
    }
}

void SkinPart(const Model& model, const ModelPart& part, const std::vector<glm::mat4>& world, Mesh& out,
              const std::vector<int>& jointMap) {
    const Mesh& src = part.mesh;
    const std::size_t n = src.vertices.size();
    // Data that skinning does not alter is copied only when the sizes differ, which saves work on
    // each frame. Keep one out mesh per part, because another part with the same counts would not
    // trigger the copy.
    if (out.indices.size() != src.indices.size() || out.vertices.size() != n) {
        out.name = src.name;
        out.uv = src.uv;
        out.colors = src.colors;
        out.indices = src.indices;
        out.vertices.resize(n);
        out.normals.resize(n);
    }
    if (part.skin < 0 || static_cast<std::size_t>(part.skin) >= model.skins.size() || part.joints.size() != n) {
        out.vertices = src.vertices;
        out.normals = src.normals;
        out.MarkChanged();
        return;
    }
    const ModelSkin& skin = model.skins[static_cast<std::size_t>(part.skin)];
    std::array<glm::mat4, kModelMaxJoints> joint;
    for (std::size_t j = 0; j < skin.joints.size() && j < kModelMaxJoints; ++j) {
        // jointMap gives, for each joint of the skin, the index into world when the matrices come
        // from another skeleton. An empty map means the skin's own nodes are used; a joint without
        // a usable entry gets the identity.
        int node = jointMap.empty() ? skin.joints[j] : (j < jointMap.size() ? jointMap[j] : -1);
        joint[j] = node >= 0 && static_cast<std::size_t>(node) < world.size()
                       ? world[static_cast<std::size_t>(node)] * skin.inverseBind[j]
                       : glm::mat4(1.0f);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const auto& jj = part.joints[i];
        const glm::vec4& w = part.weights[i];
        // Blends the matrices by weight and transforms once. With weights 0.75 and 0.25, a joint
        // that stays still and one that moves 4 units, the vertex moves 1 unit. The weights must
        // add up to 1, which Convert ensures.
        glm::mat4 m = joint[jj[0]] * w.x;
        if (w.y > 0) m += joint[jj[1]] * w.y;
        if (w.z > 0) m += joint[jj[2]] * w.z;
        if (w.w > 0) m += joint[jj[3]] * w.w;
        out.vertices[i] = glm::vec3(m * glm::vec4(src.vertices[i], 1.0f));
        // The 3x3 part leaves out translation, which must not affect a direction. Blending and
        // scale change the length, so the normal is normalised again, with up as the fallback when
        // it collapses to nearly nothing.
        const glm::vec3 nn = glm::mat3(m) * src.normals[i];
        const float len = glm::length(nn);
        out.normals[i] = len > 1e-8f ? nn / len : glm::vec3(0, 1, 0);
    }
    // The vertices have moved, so the bounds are computed again, and the new version tells
    // backends to upload the mesh.
    out.RecalculateBounds();
    out.MarkChanged();
}

}  // namespace rieles
