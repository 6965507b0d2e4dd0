// The graphics quality's render scale in a real window (Xvfb, Mesa's software OpenGL): the 3D scene is drawn
// at the level's share of the window and stretched over it (its edges come out soft at Low), while what is
// drawn at full resolution (the interface) keeps hard edges at every level. The frames are saved to
// build/test-output/quality-<level>.png.

#include "engine/render/Quality.h"
#include "services/QualityManager.h"
#include "support/TestSupport.h"
#include "support/Ventana.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <string>

namespace rieles::sdl {
namespace {

TEST(CalidadVentana, TheSceneIsDrawnAtTheLevelsScaleAndTheInterfaceAtFullSize) {
    RIELES_PANTALLA_VIRTUAL();
    std::string error;
    test::SuperficieGl ventana({480, 320}, false);
    ASSERT_TRUE(ventana.ok()) << ventana.error();
    Camera cam;
    cam.pixelWidth = ventana.Tamano().x;
    cam.pixelHeight = ventana.Tamano().y;
    cam.position = {0, 0, -5};
    cam.LookAt({0, 0, 0});
    cam.backgroundColor = {0, 0, 0, 1};

    // A red cube turned about the view axis (slanted edges) and a white flat square drawn at full resolution,
    // as the interface is, beside it.
    Mesh cube = Meshes::Cube();
    Material rojo("rojo", ShaderKind::Unlit);
    rojo.SetColor("_BaseColor", {1, 0, 0, 1});
    Mesh quad = Meshes::Quad();
    Material interfaz("interfaz", ShaderKind::Unlit, RenderQueue::Transparent);
    interfaz.depthTest = false;
    interfaz.fullResolution = true;
    interfaz.SetColor("_BaseColor", {1, 1, 1, 1});
    const glm::mat4 enCubo = glm::rotate(glm::translate(glm::mat4(1.0f), {1.2f, 0.0f, 0.0f}), 0.5f, {0, 0, 1});
    const glm::mat4 enCuadro = glm::scale(glm::translate(glm::mat4(1.0f), {-1.5f, 0.0f, 0.0f}), glm::vec3(1.3f));

    // Pixels that are neither the background nor the full colour, of the cube and of the square.
    struct Bordes {
        int cubo = 0, cuadro = 0;
    };
    const auto niveles = QualityManager::DefaultLevels();
    const char* nombres[] = {"low", "medium", "high", "ultra"};
    Bordes bordes[4];
    for (int nivel = 0; nivel < 4; ++nivel) {
        QualitySettings::SetActive(niveles[static_cast<std::size_t>(nivel)]);
        Graphics::Pending().Clear();
        Graphics::DrawMesh(cube, enCubo, rojo);
        Graphics::DrawMesh(quad, enCuadro, interfaz);
        const auto px = ventana.Dibujar(cam);
        const GlRenderer& gl = ventana.gl();
        const glm::ivec2 escena = QualitySettings::ScaledSize({cam.pixelWidth, cam.pixelHeight});
        EXPECT_EQ(gl.stats().sceneWidth, escena.x) << nombres[nivel];
        EXPECT_EQ(gl.stats().sceneHeight, escena.y) << nombres[nivel];
        const auto file = test::OutputFile(std::string("quality-") + nombres[nivel] + ".png");
        EXPECT_TRUE(ventana.ventana().SaveScreenshot(file, &error)) << error;
        test::Keep(file);
        for (int y = 0; y < cam.pixelHeight; ++y)
            for (int x = 0; x < cam.pixelWidth; ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(cam.pixelWidth) +
                                       static_cast<std::size_t>(x)) * 4;
                const int r = px[i], g = px[i + 1];
                // The cube's edges fade red into black; the square's grey between white and black.
                if (r > 20 && r < 235 && g < 20) ++bordes[nivel].cubo;
                if (g > 20 && g < 235) ++bordes[nivel].cuadro;
            }
    }
    QualitySettings::SetActive({});
    EXPECT_EQ(bordes[3].cubo, 0) << "at full size the cube's edges are hard";
    EXPECT_GT(bordes[0].cubo, 100) << "Low stretches a half-size picture: soft edges";
    EXPECT_GT(bordes[0].cubo, bordes[1].cubo);
    for (int nivel = 0; nivel < 4; ++nivel) EXPECT_EQ(bordes[nivel].cuadro, 0) << nombres[nivel] << ": the interface stays sharp";
}

}  // namespace
}  // namespace rieles::sdl
