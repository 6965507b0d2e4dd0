// glTF models: a small skinned model made here reads, poses and skins as its numbers say; damaged and hostile
// files are refused with a reason and never read outside the model's folder.
#include "engine/render/Model.h"
#include "support/TestSupport.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>
#include <functional>

namespace rieles {
namespace {

using nlohmann::json;

// Takes three bytes at a time as one 24-bit number and writes it as four 6-bit characters. Bytes
// past the end count as 0 and their characters become '=': "a" is 0x61, which splits into 24 and
// 16 and gives "YQ==". Empty input gives an empty string.
std::string Base64(const std::string& data) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < data.size(); i += 3) {
        // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended, which
        // would set the higher bits of n and spoil the neighbouring characters.
        const auto b = [&](std::size_t j) { return j < data.size() ? static_cast<unsigned char>(data[j]) : 0u; };
        const unsigned n = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
        out += k[(n >> 18) & 63];
        out += k[(n >> 12) & 63];
        out += i + 1 < data.size() ? k[(n >> 6) & 63] : '=';
        out += i + 2 < data.size() ? k[n & 63] : '=';
    }
    return out;
}

// Appends the raw bytes of the values without padding. T is named at each call because it sets the
// width: nine floats add 36 bytes, and a uint16_t adds two. glTF buffers are little-endian, so the
// host has to be as well for the numbers to read back.
template <typename T>
void Put(std::string& buf, std::initializer_list<T> values) {
    for (T v : values) buf.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// One triangle skinned to a two-joint chain ("base" at the origin, "tip" one unit up), fully weighted to "tip",
// and a clip "turn" that rotates "tip" 90 degrees about z over one second.
json Triangle() {
    // The byte ranges noted beside each Put are repeated by hand in the views below and in the
    // damage cases further down. Adding or resizing a block moves every later one, and all of
    // those offsets must follow.
    std::string buf;
    Put<float>(buf, {0, 1, 0, 1, 1, 0, 0, 2, 0});              // positions        0..35
    // Four joint slots per vertex. The 1 is a place in the skin's joints list, not a node number,
    // though here the list is {0, 1} and both come to "tip". The spare slots name joint 0 with
    // weight 0 and so add nothing.
    Put<std::uint16_t>(buf, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});  // joints       36..59
    Put<float>(buf, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});     // weights          60..107
    Put<std::uint32_t>(buf, {0, 1, 2});                       // indices         108..119
    // Matrices are stored column by column, so the move sits in the fourth group of four. The
    // second one moves by -1 in y, which undoes the resting place of "tip" at y = 1.
    Put<float>(buf, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,  // inverse binds 120..247
                     1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1});
    Put<float>(buf, {0, 1});                                  // key times       248..255
    // A quaternion holds the sine and cosine of half the angle, and for 90 degrees both are
    // sqrt(0.5). They are stored as x, y, z, w, so the first key is no turn and the second is a
    // turn about z.
    const float s = std::sqrt(0.5f);
    Put<float>(buf, {0, 0, 0, 1, 0, 0, s, s});                // key rotations   256..287
    auto view = [](int off, int len) { return json{{"buffer", 0}, {"byteOffset", off}, {"byteLength", len}}; };
    // The parts refer to each other by position: accessor n reads view n, the skin and the clip
    // name nodes by index, and the scene lists nodes 0 and 2 because node 1 is reached as a child
    // of 0. Each componentType has to match the type given to Put for that block: 5126 is glTF's
    // float, 5123 its unsigned short and 5125 its unsigned int.
    return json{
        {"asset", {{"version", "2.0"}}},
        {"buffers", {{{"byteLength", buf.size()}, {"uri", "data:application/octet-stream;base64," + Base64(buf)}}}},
        {"bufferViews", {view(0, 36), view(36, 24), view(60, 48), view(108, 12), view(120, 128), view(248, 8), view(256, 32)}},
        {"accessors",
         {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}, {"min", {0, 1, 0}}, {"max", {1, 2, 0}}},
          {{"bufferView", 1}, {"componentType", 5123}, {"count", 3}, {"type", "VEC4"}},
          {{"bufferView", 2}, {"componentType", 5126}, {"count", 3}, {"type", "VEC4"}},
          {{"bufferView", 3}, {"componentType", 5125}, {"count", 3}, {"type", "SCALAR"}},
          {{"bufferView", 4}, {"componentType", 5126}, {"count", 2}, {"type", "MAT4"}},
          {{"bufferView", 5}, {"componentType", 5126}, {"count", 2}, {"type", "SCALAR"}, {"min", {0}}, {"max", {1}}},
          {{"bufferView", 6}, {"componentType", 5126}, {"count", 2}, {"type", "VEC4"}}}},
        {"nodes",
         {{{"name", "base"}, {"children", {1}}},
          {{"name", "tip"}, {"translation", {0, 1, 0}}},
          {{"name", "tri"}, {"mesh", 0}, {"skin", 0}}}},
        {"skins", {{{"joints", {0, 1}}, {"inverseBindMatrices", 4}}}},
        {"meshes", {{{"name", "tri"}, {"primitives", {{{"attributes", {{"POSITION", 0}, {"JOINTS_0", 1}, {"WEIGHTS_0", 2}}}, {"indices", 3}}}}}}},
        {"animations",
         {{{"name", "turn"},
           {"samplers", {{{"input", 5}, {"output", 6}, {"interpolation", "LINEAR"}}}},
           {"channels", {{{"sampler", 0}, {"target", {{"node", 1}, {"path", "rotation"}}}}}}}}},
        {"scenes", {{{"nodes", {0, 2}}}}},
    };
}

// Goes through text, so the model is read from JSON source as a file would be. The default empty
// folder means that no buffer files may be named.
std::optional<Model> Parse(const json& j, std::string* why, const std::filesystem::path& folder = {}) {
    return ParseModel(j.dump(), folder, why);
}

TEST(Model, ReadsPosesAndSkinsASmallModel) {
    std::string why;
    auto m = Parse(Triangle(), &why);
    // Fatal, because the lines below look inside the optional.
    ASSERT_TRUE(m) << why;
    ASSERT_EQ(m->parts.size(), 1u);
    ASSERT_EQ(m->skins.size(), 1u);
    EXPECT_EQ(m->FindNode("tip"), 1);
    const AnimationClip* turn = m->FindClip("turn");
    ASSERT_NE(turn, nullptr);
    EXPECT_FLOAT_EQ(turn->length, 1.0f);

    // Each step feeds the next: pose, then world matrices, then skinned vertices. After a change
    // to the pose both later steps must run again, or the mesh still shows the old one.
    Pose pose = RestPose(*m);
    std::vector<glm::mat4> world;
    Mesh out;
    WorldMatrices(*m, pose, world);
    SkinPart(*m, m->parts[0], world, out);
    // Vertex 2 is stored at (0, 2). The inverse bind takes it to (0, 1) and the resting "tip"
    // moves it back to (0, 2).
    EXPECT_NEAR(out.vertices[2].y, 2.0f, 1e-5f) << "the rest pose leaves the mesh as stored";

    SampleClip(*turn, 1.0f, pose);  // "tip" turned 90 degrees: (0, 2) around (0, 1) goes to (-1, 1)
    WorldMatrices(*m, pose, world);
    SkinPart(*m, m->parts[0], world, out);
    EXPECT_NEAR(out.vertices[2].x, -1.0f, 1e-5f);
    EXPECT_NEAR(out.vertices[2].y, 1.0f, 1e-5f);
    SampleClip(*turn, 0.5f, pose);  // halfway: 45 degrees
    WorldMatrices(*m, pose, world);
    SkinPart(*m, m->parts[0], world, out);
    // The vertex lies one unit from "tip", so a 45 degree turn puts its x at -sin 45, about
    // -0.707. Sampling 0.5 after 1.0 into the same pose also shows that times need not rise.
    EXPECT_NEAR(out.vertices[2].x, -std::sqrt(0.5f), 1e-4f);
}

TEST(Model, RefusesDamagedAndHostileFiles) {
    // Each case spoils one thing in a good model. Moving the index view to byte 236 lands it on
    // the last three floats of the second inverse bind matrix, -1, 0 and 1; read as integers, the
    // bits of -1 and 1 are far beyond the three vertices. A count of 40 asks for 480 bytes from a
    // view of 36. The joint case also shortens the matrices to one, 64 bytes, so that the
    // vertices' use of joint 1 is what remains wrong.
    const struct {
        const char* what;
        std::function<void(json&)> damage;
        const char* reason;  // a part of the message
    } cases[] = {
        {"index past the vertices", [](json& j) { j["bufferViews"][3]["byteOffset"] = 236; }, "vertex past the end"},
        {"accessor past its view", [](json& j) { j["accessors"][0]["count"] = 40; }, "past the end"},
        {"missing buffer", [](json& j) { j["bufferViews"][0]["buffer"] = 7; }, ""},
        {"view past the buffer", [](json& j) { j["bufferViews"][6]["byteLength"] = 4096; }, ""},
        {"joint past the skin", [](json& j) { j["skins"][0]["joints"] = {0}; j["accessors"][4]["count"] = 1; j["bufferViews"][4]["byteLength"] = 64; }, "joint"},
        {"too many joints", [](json& j) { j["skins"][0]["joints"] = json(std::vector<int>(65, 0)); }, "joints"},
        {"node cycle", [](json& j) { j["nodes"][1]["children"] = {0}; }, "cycle"},
        {"child that does not exist", [](json& j) { j["nodes"][0]["children"] = {9}; }, "child"},
        {"key times going back", [](json& j) { j["accessors"][5]["byteOffset"] = 0; j["bufferViews"][5] = {{"buffer", 0}, {"byteOffset", 248}, {"byteLength", 8}}; j["animations"][0]["samplers"][0]["input"] = 6; }, ""},
        {"buffer file outside the folder", [](json& j) { j["buffers"][0]["uri"] = "../../etc/passwd"; }, ""},
        {"absolute buffer file", [](json& j) { j["buffers"][0]["uri"] = "/etc/passwd"; }, ""},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        // A fresh copy for each case, so that damage does not pile up.
        json j = Triangle();
        c.damage(j);
        std::string why;
        EXPECT_FALSE(Parse(j, &why, dir.path())) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        // An empty reason is found in any message, so those cases ask only for a refusal with some
        // explanation.
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
    std::string why;
    EXPECT_FALSE(ParseModel("not json at all", {}, &why));
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    // These 8 bytes are less than the 12 of a binary glTF header.
    EXPECT_FALSE(ParseModel(std::string("glTF\x02\0\0\0", 8), {}, &why));
    EXPECT_FALSE(LoadModel(dir.path(), &why)) << "a folder is not a model";
    EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
}

TEST(Model, ReadsBufferFilesOnlyFromItsOwnFolder) {
    test::TempDir dir;
    json j = Triangle();
    const std::string uri = j["buffers"][0]["uri"];
    const std::string b64 = uri.substr(uri.find(',') + 1);
    // Decode the embedded buffer back into a neighbouring file and name it.
    std::string bytes;
    // bits is the number of unused bits less 8, so a byte is ready once it reaches 0. After one
    // character it is -2, after two it is 4: the byte is taken from above the lowest 4 bits, and
    // bits drops to -4. The mask removes bits already written out.
    int val = 0, bits = -8;
    for (char c : b64) {
        const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* p = std::strchr(k, c);
        if (!p || c == '=') break;
        val = (val << 6) + static_cast<int>(p - k);
        bits += 6;
        if (bits >= 0) {
            bytes += static_cast<char>((val >> bits) & 0xFF);
            bits -= 8;
        }
    }
    // The unnamed stream closes at the end of the statement, so the file is complete before
    // LoadModel opens it. Binary mode keeps newline bytes as they are.
    std::ofstream(dir.path() / "tri.bin", std::ios::binary) << bytes;
    j["buffers"][0]["uri"] = "tri.bin";
    std::ofstream(dir.path() / "tri.gltf") << j.dump();
    std::string why;
    EXPECT_TRUE(LoadModel(dir.path() / "tri.gltf", &why)) << why;
    // The same JSON that has just loaded from its folder is refused here, so the folder makes the
    // difference.
    EXPECT_FALSE(Parse(j, &why)) << "bytes without a folder name no files";
}

}  // namespace
}  // namespace rieles
