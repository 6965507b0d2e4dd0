/*
 * Turns a list of draw commands into instanced OpenGL draws. Init builds the one shader program,
 * without which Render returns at once; Clear records the viewport and background that Render
 * relies on. Render groups the commands, packs their matrices and colours into one shared instance
 * buffer, then walks the groups, fetching GPU copies through Upload and TextureFor. Those two
 * cache by object id, resend data when a version number differs, and mark each copy with the
 * current frame so that Render can drop the ones long unused.
 */
#include "engine/backend/sdl/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Quality.h"

namespace rieles::sdl {
namespace {

// The bodies run on GLSL 3.30 core and GLSL ES 3.00; only the version line differs.
const char* kVersionDesktop = "#version 330 core\n";

// Locations 0 to 3 advance per vertex and 4 to 8 per instance; the numbers must match the
// attribute set-up in Upload and Render. The four iModel vectors are the columns of the world
// matrix. View space looks down negative z, so vDepth is negated to be positive in front of the
// camera. The normal may change length here; the fragment shader normalises it.
const char* kVertexBody = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
uniform mat4 uViewProj;
uniform mat4 uView;
uniform float uPush;  // added to the clip-space depth (see Render)
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out float vDepth;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPos, 1.0);
    vNormal = mat3(model) * aNormal;
    vUv = aUv;
    vColor = aColor * iColor;
    vDepth = -(uView * world).z;
    gl_Position = uViewProj * world;
    gl_Position.z += uPush;
}
)";

const char* kFragmentBody = R"(
precision highp float;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in float vDepth;
uniform sampler2D uTex;
uniform int uMode;   // 0 lit, 1 unlit, 2 lit rails with depth fade
uniform vec4 uFade;  // x: depth where fading starts, y: depth where it ends
out vec4 fragColor;
void main() {
    vec4 c = vColor * texture(uTex, vUv);
    if (uMode != 1) {
        float len = length(vNormal);
        vec3 n = len > 0.0 ? vNormal / len : vec3(0.0, 1.0, 0.0);
        vec3 l = normalize(vec3(0.3, 1.0, -0.6));
        float d = abs(dot(n, l));
        c.rgb *= 0.45 + 0.55 * d;
    }
    if (uMode == 2 && uFade.y > uFade.x) {
        c.a *= 1.0 - clamp((vDepth - uFade.x) / (uFade.y - uFade.x), 0.0, 1.0);
    }
    fragColor = c;
}
)";

// Returns 0 on failure, with no shader object left behind and the driver's log in `error` if the
// caller passed one. On success the caller owns the shader.
GLuint Compile(GLenum kind, const std::string& src, std::string* error) {
    GLuint s = glCreateShader(kind);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("shader compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// The buffers made from one Mesh. `version` is the mesh version last sent, `indexCount` counts
// only the indices that survived Upload's range check, and `lastFrame` is what the clean-up in
// Render goes by.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::uint64_t version = 0;
    GLsizei indexCount = 0;
    std::uint64_t lastFrame = 0;
};

// The GPU copy of one Texture. A `version` of 0 marks storage that has been allocated but not
// filled yet.
struct GpuTexture {
    GLuint tex = 0;
    std::uint64_t version = 0;
    std::uint64_t lastFrame = 0;
    int sentRows = 0;  // the rows from the top sent up whole
};

// Compares by address, which is enough because groups are rebuilt in each Render call and do not
// outlive the list's objects. The queue is left out: it comes from the material, so equal
// materials share it.
struct GroupKey {
    const Mesh* mesh;
    const Material* material;
    const Texture* texture;
    bool operator==(const GroupKey&) const = default;
};
struct GroupKeyHash {
    std::size_t operator()(const GroupKey& k) const {
        const auto h = [](const void* p) { return std::hash<const void*>()(p); };
        // The multipliers give each field its own weight, so swapping two addresses normally
        // changes the hash. A null texture is a valid key part.
        return h(k.mesh) ^ (h(k.material) * 31) ^ (h(k.texture) * 131);
    }
};

// Copied byte for byte into the instance buffer: four matrix columns at bytes 0, 16, 32 and 48,
// then the colour at 64, 80 bytes in all. A change of layout must be followed in the attribute
// pointers set by Render.
struct Instance {
    glm::mat4 model;
    glm::vec4 color;
};

// Becomes one instanced draw per Render call. Its instances lie next to each other in the instance
// buffer, in the order of `draws`.
struct Group {
    const Mesh* mesh;
    const Material* material;
    const Texture* texture;
    std::vector<std::size_t> draws;  // indices into the list
};

// One vertex takes 48 bytes. The offsets 0, 3, 6 and 8 in Upload and the order of its `all` array
// depend on this layout.
constexpr GLsizei kVertexFloats = 12;  // position 3, normal 3, uv 2, colour 4

}  // namespace

// Holds the GL objects and the working memory kept between calls. The vectors are emptied and
// refilled rather than made anew, so their capacity is reused.
struct GlRenderer::Impl {
    GLuint program = 0;
    GLint uViewProj = -1, uView = -1, uTex = -1, uMode = -1, uFade = -1, uPush = -1;
    GLuint instanceVbo = 0;
    // Counted in instances, not bytes.
    std::size_t instanceCapacity = 0;
    GLuint whiteTex = 0;
    std::unordered_map<std::uint64_t, GpuMesh> meshes;
    std::unordered_map<std::uint64_t, GpuTexture> textures;
    std::vector<Group> groups;
    std::unordered_map<GroupKey, std::size_t, GroupKeyHash> groupIndex;
    // Counts the Render calls that had a program, WarmUp's included; it is not tied to screen
    // frames.
    std::uint64_t frame = 0;
    std::vector<Instance> instances;
    std::vector<float> scratch;
    std::vector<std::uint8_t> upload;
    std::vector<std::size_t> groupFirst;  // each group's first instance
    // Kept because a scaled scene has its own picture, which Render must clear to the same colour.
    Color background = Colors::Black;     // of the last Clear
    glm::ivec2 viewport{0, 0};
    // The smaller picture the 3D scene is drawn into below a render scale of 1.
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    glm::ivec2 sceneSize{0, 0};

    // Makes the framebuffer on first use and gives its storage a new size only when `size` differs
    // from the last one. Renderbuffers are enough, since the picture is copied out by a blit and
    // not sampled. Leaves the default framebuffer bound, so the caller has to bind sceneFbo
    // itself.
    void SceneTarget(glm::ivec2 size) {
        if (sceneFbo && size == sceneSize) return;
        if (!sceneFbo) {
            glGenFramebuffers(1, &sceneFbo);
            glGenRenderbuffers(1, &sceneColor);
            glGenRenderbuffers(1, &sceneDepth);
        }
        // Stored before the completeness check, so a size that fails is reported once and not
        // again on each frame that asks for it.
        sceneSize = size;
        glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Log::Error("the scaled scene picture ({}x{}) cannot be drawn into", size.x, size.y);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Makes GL calls, so the context must still be current when the renderer is destroyed.
    ~Impl() {
        for (auto& [id, m] : meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        for (auto& [id, t] : textures) glDeleteTextures(1, &t.tex);
        if (whiteTex) glDeleteTextures(1, &whiteTex);
        if (instanceVbo) glDeleteBuffers(1, &instanceVbo);
        if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
        if (sceneColor) glDeleteRenderbuffers(1, &sceneColor);
        if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
        if (program) glDeleteProgram(program);
    }

    // Returns the GPU copy of `mesh`, making it on first use and refilling it when the versions
    // differ. It changes the bound vertex array and array buffer, so Render calls it before
    // binding its own. The reference stays good while other meshes are added, because
    // unordered_map does not move its elements.
    GpuMesh& Upload(const Mesh& mesh) {
        GpuMesh& g = meshes[mesh.id()];
        g.lastFrame = frame;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            const GLsizei stride = kVertexFloats * sizeof(float);
            auto at = [](int floats) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(floats) * sizeof(float)); };
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(0));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(3));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(6));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, at(8));
            // The element buffer binding is stored in the vertex array, so it must be made while
            // g.vao is bound. Draws then find the indices by binding the vertex array alone.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            for (GLuint a = 4; a <= 8; ++a) {
                glEnableVertexAttribArray(a);
                // Advances these attributes once per instance instead of once per vertex. Their
                // pointers are set in Render, since the offset depends on the group.
                glVertexAttribDivisor(a, 1);
            }
            glBindVertexArray(0);
        }
        if (g.version != mesh.version()) {
            const std::size_t n = mesh.vertices.size();
            // The mesh's separate arrays are woven into one. Where an optional array is shorter
            // than the positions, the remaining vertices get a normal pointing up, uv 0 and white,
            // which leaves the instance colour unchanged.
            scratch.assign(n * kVertexFloats, 0.0f);
            for (std::size_t i = 0; i < n; ++i) {
                float* v = &scratch[i * kVertexFloats];
                const glm::vec3 p = mesh.vertices[i];
                const glm::vec3 nr = i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0, 1, 0);
                const glm::vec2 uv = i < mesh.uv.size() ? mesh.uv[i] : glm::vec2(0);
                const glm::vec4 c = i < mesh.colors.size() ? mesh.colors[i] : glm::vec4(1);
                const float all[kVertexFloats] = {p.x, p.y, p.z, nr.x, nr.y, nr.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
                std::copy(all, all + kVertexFloats, v);
            }
            // Indices past the vertex array would read outside the buffer: such triangles are dropped.
            std::vector<std::uint32_t> idx;
            idx.reserve(mesh.indices.size());
            // Takes whole triangles only: of 7 indices the first 6 are looked at and the last is
            // left out.
            for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
                if (mesh.indices[i] < n && mesh.indices[i + 1] < n && mesh.indices[i + 2] < n)
                    idx.insert(idx.end(), mesh.indices.begin() + static_cast<std::ptrdiff_t>(i),
                               mesh.indices.begin() + static_cast<std::ptrdiff_t>(i) + 3);
            }
            // Needed for the index upload below, which goes to whichever element buffer the bound
            // vertex array holds.
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch.size() * sizeof(float)), scratch.data(),
                         GL_DYNAMIC_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)),
                         idx.data(), GL_DYNAMIC_DRAW);
            glBindVertexArray(0);
            g.indexCount = static_cast<GLsizei>(idx.size());
            g.version = mesh.version();
        }
        return g;
    }

    // Returns the GL texture to sample for `t`, sending up whatever changed since the last use. A
    // missing or empty picture gets the white pixel, so the shader can sample in every case and
    // the colour passes through unchanged. It may bind a texture itself; the caller binds the
    // returned one afterwards.
    GLuint TextureFor(const Texture* t, GlFrameStats& stats) {
        if (!t || t->width() == 0 || t->height() == 0) return whiteTex;
        GpuTexture& g = textures[t->id()];
        g.lastFrame = frame;
        const bool alpha = t->format() == TextureFormat::Alpha8;
        if (!g.tex) {
            glGenTextures(1, &g.tex);
            glBindTexture(GL_TEXTURE_2D, g.tex);
            // The default minifying filter expects mipmaps. With none uploaded, the texture would
            // count as incomplete and not sample properly.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            if (alpha) {
                // Coverage only: sampled as white with that alpha.
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
            }
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // Allocates the storage without contents; the rows are sent further down.
            glTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_R8 : GL_RGBA8, t->width(), t->height(), 0, alpha ? GL_RED : GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
            g.version = 0;  // everything below
            g.sentRows = 0;
        } else {
            glBindTexture(GL_TEXTURE_2D, g.tex);
        }
        if (g.version != t->version()) {
            // At first what the picture holds (of a blank one, drawn into from the top, the rows down to its
            // last drawn one: the rest is zeros and sampled nowhere), then what changed. The rows from
            // `sentRows` down were never sent: a change reaching them goes up with every row from there and
            // one more (linear filtering reads a pixel around what it samples).
            TextureRegion r = g.version == 0 ? t->Content() : t->ChangedSince(g.version);
            // For a picture 256 rows high whose content covers rows 0 to 39, `to` is 41: rows 0 to
            // 40 go up and sentRows becomes 41. A later change to rows 50 to 59 reaches past that,
            // so rows 41 to 60 go up at full width, leaving no unsent gap. A change to rows 30 to
            // 34 ends at 36, within what was sent, and goes up as its own small region.
            if (!r.Empty() && r.y + r.height + 1 > g.sentRows && g.sentRows < t->height()) {
                const int from = std::min(r.y, g.sentRows), to = std::min(r.y + r.height + 1, t->height());
                r = {0, from, t->width(), to - from};
                g.sentRows = to;
            }
            if (!r.Empty()) UploadRegion(*t, r, alpha);
            g.version = t->version();
            ++stats.textureUploads;
            // Counts the region after any widening to full rows, so it can exceed the size of the
            // change itself.
            stats.textureUploadBytes += static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) *
                                        static_cast<std::size_t>(t->BytesPerPixel());
        }
        return g.tex;
    }

    // Rows are stored from the top; texture coordinate v = 0 is the bottom of the picture: the region's rows
    // go in turned over.
    void UploadRegion(const Texture& t, const TextureRegion& r, bool alpha) {
        const auto bpp = static_cast<std::size_t>(t.BytesPerPixel());
        const std::size_t row = static_cast<std::size_t>(r.width) * bpp;
        upload.resize(row * static_cast<std::size_t>(r.height));
        const auto& px = t.pixels();
        for (int y = 0; y < r.height; ++y) {
            const std::size_t from = (static_cast<std::size_t>(r.y + y) * static_cast<std::size_t>(t.width()) +
                                      static_cast<std::size_t>(r.x)) * bpp;
            // The last row of the region lands first in `upload`, because GL takes rows from the
            // bottom up.
            std::copy_n(px.begin() + static_cast<std::ptrdiff_t>(from), row,
                        upload.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(r.height - 1 - y)));
        }
        // GL's default alignment of 4 would expect padded rows: a one-byte-per-pixel row 5 wide
        // would be read as 8 bytes.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The vertical offset is measured from the bottom. In a picture 4 rows high, a region of
        // rows 1 and 2 starts at 4 - 1 - 2 = 1, and picture row 1 ends up in GL row 2.
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, t.height() - r.y - r.height, r.width, r.height, alpha ? GL_RED : GL_RGBA,
                        GL_UNSIGNED_BYTE, upload.data());
    }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() = default;

// Impl is filled in only after the program has linked. After a failure `program` is still 0, and
// Render does nothing.
bool GlRenderer::Init(std::string* error) {
    const std::string version = kVersionDesktop;
    GLuint vs = Compile(GL_VERTEX_SHADER, version + kVertexBody, error);
    if (!vs) return false;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, version + kFragmentBody, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // A linked program no longer needs its shader objects. While attached they are only marked,
    // and GL frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("shader link: ") + log;
        glDeleteProgram(p);
        return false;
    }
    auto& d = *impl_;
    d.program = p;
    d.uViewProj = glGetUniformLocation(p, "uViewProj");
    d.uView = glGetUniformLocation(p, "uView");
    d.uTex = glGetUniformLocation(p, "uTex");
    d.uMode = glGetUniformLocation(p, "uMode");
    d.uFade = glGetUniformLocation(p, "uFade");
    d.uPush = glGetUniformLocation(p, "uPush");
    glGenBuffers(1, &d.instanceVbo);
    // A single opaque white pixel stands in for a missing texture, so untextured materials need no
    // shader of their own.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &d.whiteTex);
    glBindTexture(GL_TEXTURE_2D, d.whiteTex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    return true;
}

// Gives each entry its own material, so Render cannot merge two entries into one draw. The
// materials are full resolution, which keeps the scaled scene picture out of it. Textures sent
// here stay cached for later frames. Statistics gathered before the call are lost, as they are
// reset at the end.
void GlRenderer::WarmUp(const std::vector<WarmUpDraw>& draws) {
    std::vector<Material> materials;
    std::vector<MaterialPropertyBlock> blocks(draws.size());
    // The list holds pointers into `materials`, so the vector must not reallocate while it is
    // filled. `blocks` has its final size from the start for the same reason.
    materials.reserve(draws.size());
    Mesh point("warm-up");
    point.vertices.assign(3, glm::vec3(0.0f));
    point.indices = {0, 1, 2};
    point.MarkChanged();
    DrawList list;
    for (std::size_t i = 0; i < draws.size(); ++i) {
        materials.emplace_back("warm-up", ShaderKind::Unlit, draws[i].queue);
        materials.back().depthTest = draws[i].depthTest;
        materials.back().fullResolution = true;
        if (draws[i].texture) blocks[i].SetTexture("_BaseMap", draws[i].texture);
        list.Add({&point, glm::mat4(1.0f), &materials.back(), &blocks[i], 0});
    }
    Camera camera;
    Render(list, camera);
    // The point mesh goes with this call.
    auto& d = *impl_;
    // With an empty `draws`, Render returns before uploading anything and there is no entry to
    // remove.
    if (auto it = d.meshes.find(point.id()); it != d.meshes.end()) {
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
        d.meshes.erase(it);
    }
    ResetStats();
}

void GlRenderer::Clear(Color background, int width, int height) {
    impl_->background = background;
    impl_->viewport = {width, height};
    glViewport(0, 0, width, height);
    // glClear obeys the depth mask; with writes left off, the depth buffer would keep its old
    // contents.
    glDepthMask(GL_TRUE);
    glClearColor(background.r, background.g, background.b, background.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Works in a fixed order: purge old GPU copies, group the commands, fill the instance buffer, then
// draw in one or two passes. The caller must have called Clear for this drawable, since the
// viewport size comes from there. The clean-up runs before any copy is fetched, so it cannot
// delete one that this call is using.
void GlRenderer::Render(const DrawList& list, const Camera& camera) {
    auto& d = *impl_;
    if (!d.program) return;
    stats_.submissions += list.size();

    // Group by (queue, mesh, material, texture), groups in order of first submission.
    d.groups.clear();
    d.groupIndex.clear();
    // The purge runs on every 256th call and removes what has gone unused for more than 256. A
    // copy last used in call 300 survives call 512 (212 calls old) and goes in call 768 (468 calls
    // old).
    if (++d.frame % 256 == 0) {
        // Pictures made per frame (texts) must not pile up: drop those unused for a while.
        for (auto it = d.textures.begin(); it != d.textures.end();) {
            if (d.frame - it->second.lastFrame > 256) {
                glDeleteTextures(1, &it->second.tex);
                it = d.textures.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = d.meshes.begin(); it != d.meshes.end();) {
            if (d.frame - it->second.lastFrame > 256) {
                glDeleteVertexArrays(1, &it->second.vao);
                glDeleteBuffers(1, &it->second.vbo);
                glDeleteBuffers(1, &it->second.ibo);
                it = d.meshes.erase(it);
            } else {
                ++it;
            }
        }
    }
    // One pass over the list per queue value puts the queues in drawing order while keeping
    // submission order within each. Commands lacking a mesh or material are skipped, though they
    // were counted in stats_.submissions.
    for (int queue = 0; queue < 3; ++queue) {
        const std::size_t firstOfQueue = d.groups.size();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const DrawCommand& c = list[i];
            if (!c.mesh || !c.material || static_cast<int>(c.material->queue) != queue) continue;
            // The command's own block wins over the material, so one material can be drawn with
            // different pictures, each in its own group.
            const Texture* tex = c.block ? c.block->FindTexture("_BaseMap") : nullptr;
            if (!tex) tex = c.material->FindTexture("_BaseMap");
            const GroupKey key{c.mesh, c.material, tex};
            std::size_t at;
            // A run of equal submissions joins the newest group without a hash lookup. The size
            // test keeps the check within this queue's groups and protects back() when there are
            // none.
            if (d.groups.size() > firstOfQueue && d.groups.back().mesh == c.mesh &&
                d.groups.back().material == c.material && d.groups.back().texture == tex) {
                at = d.groups.size() - 1;
            } else if (auto it = d.groupIndex.find(key); it != d.groupIndex.end()) {
                at = it->second;
            } else {
                at = d.groups.size();
                d.groupIndex.emplace(key, at);
                d.groups.push_back({c.mesh, c.material, tex, {}});
            }
            d.groups[at].draws.push_back(i);
        }
    }

    d.instances.clear();
    // Follows the group order, so each group becomes one unbroken stretch of the buffer.
    // groupFirst below relies on this.
    for (const Group& g : d.groups)
        for (std::size_t i : g.draws) d.instances.push_back({list[i].matrix, list[i].ColorOf("_BaseColor")});
    if (d.instances.empty()) return;

    glBindBuffer(GL_ARRAY_BUFFER, d.instanceVbo);
    const auto bytes = static_cast<GLsizeiptr>(d.instances.size() * sizeof(Instance));
    // Growth takes twice the need: 100 instances against a capacity of 60 raise it to 200, and
    // later calls with up to 200 keep that size.
    if (d.instances.size() > d.instanceCapacity) {
        d.instanceCapacity = d.instances.size() * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.instanceCapacity * sizeof(Instance)), nullptr,
                     GL_STREAM_DRAW);
    } else {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.instanceCapacity * sizeof(Instance)), nullptr,
                     GL_STREAM_DRAW);  // orphan the old storage
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, d.instances.data());

    glUseProgram(d.program);
    const glm::mat4 view = camera.ViewMatrix();
    const glm::mat4 viewProj = camera.ProjectionMatrix() * view;
    glUniformMatrix4fv(d.uViewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniformMatrix4fv(d.uView, 1, GL_FALSE, &view[0][0]);
    glUniform1i(d.uTex, 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    // Lets a surface at equal depth draw over an earlier one, so coplanar pieces appear in drawing
    // order.
    glDepthFunc(GL_LEQUAL);
    // Rails share their top faces with the notes and buttons lying on them, so they are pushed back, each
    // point along its line of sight by a small share of its distance: a constant added to the clip-space
    // depth (z grows by -(1 - 1/s) * P[3][2] for a push to s times the distance, x, y and w unchanged). The
    // picture keeps its pixels and the depth test settles every tie for what lies on the rails. (In the
    // vertex shader, not as the rasteriser's polygon offset: a software rasteriser builds its triangle set-up
    // code per offset, and a second one costs a compile on the first frame.)
    constexpr float kRailPush = 0.002f;
    // The factor is about -0.001996. With a matrix entry of -0.2 the push is about +0.0004, and a
    // larger clip depth means farther away.
    const float railPush = -(1.0f - 1.0f / (1.0f + kRailPush)) * camera.ProjectionMatrix()[3][2];

    d.groupFirst.clear();
    // Running sum of the group sizes: groups of 3, 1 and 5 draws start at instances 0, 3 and 4.
    for (std::size_t i = 0, n = 0; i < d.groups.size(); n += d.groups[i].draws.size(), ++i) d.groupFirst.push_back(n);
    // The 3D scene: below a render scale of 1 into the smaller picture, which is then stretched over the
    // drawable; the interface follows at full size.
    auto atFullSize = [](const Group& g) { return g.material->fullResolution || g.material->queue == RenderQueue::Overlay; };
    const glm::ivec2 full = d.viewport;
    const glm::ivec2 scene = QualitySettings::ScaledSize(full);
    // With no group at scene size, the smaller picture and its copy are skipped altogether, and
    // the statistics then give the full size.
    const bool scaled = scene != full && full.x > 0 && full.y > 0 &&
                        std::any_of(d.groups.begin(), d.groups.end(), [&](const Group& g) { return !atFullSize(g); });
    stats_.sceneWidth = scaled ? scene.x : full.x;
    stats_.sceneHeight = scaled ? scene.y : full.y;
    bool overlay = false;
    auto drawGroups = [&](bool scenePass) {
        for (std::size_t gi = 0; gi < d.groups.size(); ++gi) {
            const Group& g = d.groups[gi];
            // Splits the groups between the two passes: the scene pass skips full-size groups and
            // the second pass skips the others. Unscaled, nothing is skipped and the single pass
            // draws them all.
            if (scaled && atFullSize(g) == scenePass) continue;
            const std::size_t count = g.draws.size();
            const std::size_t first = d.groupFirst[gi];
            GpuMesh& gm = d.Upload(*g.mesh);
            if (!overlay && g.material->queue == RenderQueue::Overlay) {
                overlay = true;  // everything before is a flat picture to the overlay
                // An earlier transparent group may have turned depth writes off, and glClear would
                // then leave the depth buffer untouched.
                glDepthMask(GL_TRUE);
                glClear(GL_DEPTH_BUFFER_BIT);
            }
            // Flat pictures drawn over the overlay (an interface layer without depth) blend like transparent ones.
            const bool transparent = g.material->queue == RenderQueue::Transparent ||
                                     (g.material->queue == RenderQueue::Overlay && !g.material->depthTest);
            if (transparent) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                // Blended pictures are still hidden by nearer opaque ones, but leave no depth of
                // their own that would cut off something blended behind them later.
                glDepthMask(GL_FALSE);
            } else {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
            // With the test off GL writes no depth either, whatever the mask says.
            if (g.material->depthTest) glEnable(GL_DEPTH_TEST);
            else glDisable(GL_DEPTH_TEST);
            const bool rails = g.material->shader == ShaderKind::Rieles;
            glUniform1f(d.uPush, rails ? railPush : 0.0f);
            glUniform1i(d.uMode, g.material->shader == ShaderKind::Unlit ? 1 : rails ? 2 : 0);
            // Stays zero when the named global is not set, and the shader then leaves the rails
            // unfaded.
            glm::vec4 fade(0.0f);
            if (rails)
                if (auto v = ShaderGlobals::GetVector(g.material->fadeVector)) fade = *v;
            glUniform4f(d.uFade, fade.x, fade.y, fade.z, fade.w);
            glBindTexture(GL_TEXTURE_2D, d.TextureFor(g.texture, stats_));

            glBindVertexArray(gm.vao);
            // glVertexAttribPointer records the array buffer bound at that moment, and Upload may
            // have left another one bound.
            glBindBuffer(GL_ARRAY_BUFFER, d.instanceVbo);
            const GLsizei stride = sizeof(Instance);
            // OpenGL 3.3 draws have no base instance, so the group's start goes into the pointers,
            // which must be set again for each group. A group starting at instance 3 has base 240,
            // and its colours begin at byte 304.
            const std::size_t base = first * sizeof(Instance);
            for (GLuint col = 0; col < 4; ++col)
                glVertexAttribPointer(4 + col, 4, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<const void*>(base + col * sizeof(glm::vec4)));
            glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(base + offsetof(Instance, color)));
            // A mesh without a usable triangle is not drawn and adds nothing to the statistics.
            if (gm.indexCount > 0) {
                glDrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
                ++stats_.drawCalls;
                stats_.vertices += g.mesh->vertices.size() * count;
                stats_.triangles += static_cast<std::size_t>(gm.indexCount / 3) * count;
            }
        }
    };
    if (scaled) {
        d.SceneTarget(scene);
        glBindFramebuffer(GL_FRAMEBUFFER, d.sceneFbo);
        glViewport(0, 0, scene.x, scene.y);
        glDepthMask(GL_TRUE);
        // The scene picture has its own colour and depth, which the earlier Clear did not touch.
        glClearColor(d.background.r, d.background.g, d.background.b, d.background.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawGroups(true);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, d.sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Copies colour only. The full-size groups that follow are tested against the drawable's
        // depth as Clear left it, not against the depth of the scene.
        glBlitFramebuffer(0, 0, scene.x, scene.y, 0, 0, full.x, full.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, full.x, full.y);
        overlay = false;
    }
    drawGroups(false);
    // Puts the state back to no vertex array, depth writes and test on, and blending off, whatever
    // the last group needed.
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

// Reads from the framebuffer bound for reading, which is the drawable after Render. The result
// holds width * height * 4 bytes.
std::vector<std::uint8_t> GlRenderer::ReadPixels(int width, int height) {
    std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<std::uint8_t> top(bottomUp.size());
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // GL delivers the bottom row first, so the rows are turned over: with a height of 3, row 0
    // read goes to row 2.
    for (int y = 0; y < height; ++y)
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)), row,
                    top.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(height - 1 - y)));
    return top;
}

}  // namespace rieles::sdl
