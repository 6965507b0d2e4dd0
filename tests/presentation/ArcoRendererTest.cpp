/*
 * Checks the ring-arc mesh that ArcoRenderer builds and queues for drawing. Most tests call
 * Dibujar directly and read back the vertices, indices and colours; the last one lets the engine
 * run frames, so that the component draws itself at its object's place. Queued draws land in the
 * shared Graphics::Pending list, which is why tests that count entries or use a material clear it.
 * The expected numbers fix the vertex order, so a change to the mesh layout has to be matched
 * here.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "presentation/ArcoRenderer.h"

namespace rieles {
namespace {

// An arc of n segments has n + 1 steps with 8 vertices each, plus 4 for each end cap: 8 × 25 + 8 =
// 208 for n = 24. Indices are 24 per segment plus 6 per cap: 24 × 24 + 12 = 588. Zero segments
// gives the same mesh as one.
TEST(ArcoRenderer, MeshSizesAndEndVertices) {
    struct Case {
        int segments;
        std::size_t vertices, indices;
    };
    for (const Case c : {Case{24, 208, 588}, Case{1, 24, 36}, Case{0, 24, 36}}) {
        ArcoRenderer arco;
        Material mat;
        arco.material = &mat;
        arco.cantSegmentos = c.segments;
        Graphics::Pending().Clear();
        arco.Dibujar(glm::mat4(1.0f));
        ASSERT_NE(arco.malla(), nullptr);
        EXPECT_EQ(arco.malla()->vertices.size(), c.vertices) << c.segments;
        EXPECT_EQ(arco.malla()->indices.size(), c.indices) << c.segments;
        EXPECT_EQ(Graphics::Pending().CountMesh(arco.malla()), 1u);
        // An index past the last vertex would make the draw read outside the vertex buffer.
        for (auto i : arco.malla()->indices) EXPECT_LT(i, c.vertices);
    }
    Graphics::Pending().Clear();
}

// Each of the four strips stores an inner and an outer vertex per step, so in the first strip step
// k sits at 2k and 2k + 1. With 25 steps the strips fill 0 to 199; the start cap takes 200 to 203
// and the end cap 204 to 207.
TEST(ArcoRenderer, DefaultHalfRingLayout) {
    ArcoRenderer arco;
    arco.Dibujar(glm::mat4(1.0f));
    const auto& v = arco.vertices();
    const auto near = [](glm::vec3 a, glm::vec3 b) { return glm::length(a - b) < 1e-5f; };
    EXPECT_TRUE(near(v.front(), {0.5f, 0.0f, 0.125f}));           // inner radius at 0°, top face
    EXPECT_TRUE(near(v[1], {1.0f, 0.0f, 0.125f}));
    EXPECT_TRUE(near(v[2 * 24], {-0.5f, 0.0f, 0.125f}));          // last step of the top strip: 180°
    EXPECT_TRUE(near(v.back(), {-1.0f, 0.0f, -0.125f}));          // end cap, outer bottom corner
    EXPECT_TRUE(near(v[8 * 25], {0.5f, 0.0f, 0.125f}));           // start cap
    EXPECT_TRUE(near(v[2 * 12 + 1], {0.0f, 1.0f, 0.125f}));       // 90° on the outer radius
    const auto& idx = arco.malla()->indices;
    // Each quad is two triangles that share the edge between its second and third vertex; the caps
    // follow the same pattern.
    EXPECT_EQ(std::vector<std::uint32_t>(idx.begin(), idx.begin() + 6), (std::vector<std::uint32_t>{0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(std::vector<std::uint32_t>(idx.end() - 6, idx.end()),
              (std::vector<std::uint32_t>{204, 205, 206, 207, 206, 205}));
}

TEST(ArcoRenderer, ReversedAnglesAndVertexColours) {
    ArcoRenderer arco;
    arco.cantSegmentos = 2;
    arco.anguloInicial = 90.0f;
    arco.anguloFinal = 0.0f;
    arco.Dibujar(glm::mat4(1.0f));
    EXPECT_NEAR(arco.vertices()[0].y, 0.5f, 1e-5f);
    // Two segments from 90° give steps at 90°, 45° and 0°, so vertex 4 is the inner vertex of the
    // third step.
    EXPECT_NEAR(arco.vertices()[4].x, 0.5f, 1e-5f);  // steps run down to 0°
    EXPECT_TRUE(arco.malla()->colors.empty());

    arco.colorearVertices = true;
    arco.color = {1, 0, 0, 1};
    // Switching the flag on is enough for the next draw to fill in the colours; only a later
    // change of colour needs ActualizarColores.
    arco.Dibujar(glm::mat4(1.0f));
    ASSERT_EQ(arco.malla()->colors.size(), arco.malla()->vertices.size());
    EXPECT_EQ(arco.malla()->colors[0], Color(1, 0, 0, 1));
    arco.color = {0, 1, 0, 1};
    arco.Dibujar(glm::mat4(1.0f));
    EXPECT_EQ(arco.malla()->colors[0], Color(1, 0, 0, 1)) << "a new colour shows only after ActualizarColores";
    arco.ActualizarColores();
    arco.Dibujar(glm::mat4(1.0f));
    EXPECT_EQ(arco.malla()->colors[0], Color(0, 1, 0, 1));
    Graphics::Pending().Clear();
}

TEST(ArcoRenderer, DrawsEveryFrameWhereItsObjectIs) {
    Engine engine;
    Material mat;
    GameObject* obj = GameObject::Create("Arco");
    obj->transform().SetPosition({2.0f, 0.0f, 0.0f});
    auto* arco = obj->AddComponent<ArcoRenderer>();
    arco->material = &mat;
    arco->cantSegmentos = -3;
    engine.RunFrame(1.0 / 60);
    ASSERT_EQ(Graphics::Pending().size(), 1u);
    EXPECT_EQ(arco->cantSegmentos, 1) << "at least one segment";
    // glm matrices are stored by column, so [3][0] is the x of the translation.
    EXPECT_FLOAT_EQ(Graphics::Pending()[0].matrix[3][0], 2.0f);
    arco->anguloFinal = 90.0f;
    engine.RunFrame(1.0 / 60);
    // With a single segment, vertex 2 is the inner vertex at the end angle. It moves from 180°,
    // where y is 0, to 90°, where y is the inner radius 0.5.
    EXPECT_NEAR(arco->vertices()[2].y, 0.5f, 1e-5f) << "the new angle shows on the next frame";
    Graphics::Pending().Clear();
}

}  // namespace
}  // namespace rieles
