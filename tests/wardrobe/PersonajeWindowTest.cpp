// The dressed character in a real window (Xvfb, Mesa's software OpenGL): frames saved for a look, the
// silhouette found where the camera frames it, the face lighter than the background, and at most eight draws.
#include "wardrobe/PersonajeVosk.h"

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlMedia.h"
#include "engine/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "engine/render/Camera.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"
#include "wardrobe/AnimVoskMenu.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "support/Ventana.h"

#include <cstdio>

namespace rieles {
namespace {

// One run of the test: the window size, the ids of the worn top and face garment, and the
// animation state to play. An empty state leaves the character to its own animation flow.
struct Vista {
    int width, height;
    const char* top;
    const char* face;
    const char* estado;
};

class PersonajeWindow : public ::testing::TestWithParam<Vista> {};

TEST_P(PersonajeWindow, DressedCharacterShowsWhereTheCameraFramesIt) {
    const Vista v = GetParam();
    RIELES_PANTALLA_VIRTUAL();
    std::string error;
    Engine engine;
    test::VentanaDePrueba ventana(engine, {v.width, v.height}, {.fuente = false});
    ASSERT_TRUE(ventana.ok()) << ventana.error();
    sdl::SdlBackend& backend = ventana.backend;

    // Wardrobe state is global to the process, so it is cleared before the run as well as after
    // it; otherwise one view's garments could carry over into the next.
    GlobalData::ResetState();
    MngSkin::Reset();
    auto* global = GameObject::Create("GlobalData")->AddComponent<GlobalData>();
    auto text = Files::ReadFile(Paths::AssetsDir() / "clothes.json", &error);
    ASSERT_TRUE(text) << error;
    auto list = RopaList::FromJson(*text, &error);
    ASSERT_TRUE(list) << error;
    global->ropaList = std::make_shared<const RopaList>(std::move(*list));
    SaveManager::save = std::make_unique<SaveData>();
    // Slot 0 is the top and slot 3 the face. They are written before the character is created, so
    // that it dresses from them.
    SaveManager::save->ropaData.ropaEquipadaPorCategoria[0] = v.top;
    SaveManager::save->ropaData.ropaEquipadaPorCategoria[3] = v.face;

    // The camera takes the size the window really draws at, which can differ from the size asked
    // for.
    const glm::ivec2 size = backend.window().DrawableSize();
    Camera cam;
    cam.pixelWidth = size.x;
    cam.pixelHeight = size.y;
    cam.fieldOfView = 30.0f;
    cam.backgroundColor = {0.10f, 0.08f, 0.16f, 1.0f};
    // Far enough that the whole figure fits the narrower side.
    const float distancia = size.x < size.y ? 7.5f : 5.2f;
    cam.position = {0.0f, 1.2f, -distancia};
    cam.LookAt({0.0f, 1.05f, 0.0f});
    Camera::SetMain(&cam);

    PersonajeVosk* vosk = PersonajeVosk::Crear(nullptr, false);
    vosk->transform().SetLocalEulerAngles({0.0f, 180.0f, 0.0f});  // facing the camera
    ASSERT_TRUE(backend.Step());
    if (*v.estado) vosk->Reproducir(v.estado);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(backend.Step());

    // The top's id is part of the name because two views share the size 1280x720 and would
    // otherwise overwrite each other's picture.
    const auto file = ventana.Captura("wardrobe-character-" + std::string(v.top) + "-" + test::Medida({v.width, v.height}) + ".png");
    ASSERT_FALSE(file.empty());
    std::printf("character frame: %s (%zu parts, %zu vertices, %zu GL draw calls)\n", file.c_str(),
                vosk->PartesDibujadas(), vosk->VerticesDibujados(), backend.renderer().stats().drawCalls);
    EXPECT_LE(backend.renderer().stats().drawCalls, 8u);

    // The checks read the saved file back, so they judge the same picture a person would open.
    auto picture = sdl::LoadPicture(file, &error);
    ASSERT_NE(picture, nullptr) << error;
    const auto& px = picture->pixels();
    // Gives the picture's colour at a world point. Screen coordinates are scaled from the drawable
    // size to the picture's, and y is flipped because screen y grows upwards while picture rows
    // run down: in a picture 720 high, screen y 0 lands on row 719. A point outside the frame
    // takes the nearest edge pixel. Each pixel is four bytes, of which the first three are
    // returned.
    auto at = [&](glm::vec3 world) {
        const glm::vec3 s = cam.WorldToScreenPoint(world);
        const int x = std::clamp(static_cast<int>(s.x * picture->width() / size.x), 0, picture->width() - 1);
        const int y = std::clamp(picture->height() - 1 - static_cast<int>(s.y * picture->height() / size.y), 0,
                                 picture->height() - 1);
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture->width()) + static_cast<std::size_t>(x)) * 4;
        return glm::ivec3(px[i], px[i + 1], px[i + 2]);
    };
    // The background is sampled from the picture, up and to the side of the figure, so the
    // comparisons below do not depend on how the clear colour was stored.
    const glm::ivec3 fondo = at({2.5f, 2.4f, 0.0f});
    // Returns the share of sample points between x0 and x1, from the feet to above the head, that
    // differ from the background. Points lie 0.05 apart, so the middle strip from -0.3 to 0.3 has
    // about 12 columns of 43.
    auto figura = [&](float x0, float x1) {
        int n = 0, total = 0;
        for (float y = 0.05f; y < 2.2f; y += 0.05f)
            for (float x = x0; x < x1; x += 0.05f, ++total) {
                const glm::ivec3 c = at({x, y, 0.0f});
                // The differences of the three channels are added up and must exceed 24: 10 + 10 +
                // 4 still counts as background, one step more as figure.
                n += std::abs(c.r - fondo.r) + std::abs(c.g - fondo.g) + std::abs(c.b - fondo.b) > 24;
            }
        return static_cast<float>(n) / static_cast<float>(total);
    };
    // A pose in motion (the celebration's jump) moves the figure by how far the real-time frames got.
    EXPECT_GT(figura(-0.3f, 0.3f), *v.estado ? 0.2f : 0.45f) << "the figure in the middle of the frame";
    EXPECT_LT(figura(1.2f, 2.0f), 0.01f) << "nothing beside it";
    // A point at face height; 150 over three channels means about 50 brighter in each on average.
    const glm::ivec3 frente = at({0.0f, 1.78f, 0.0f});
    EXPECT_GT(frente.r + frente.g + frente.b, fondo.r + fondo.g + fondo.b + 150) << "the lit face against the background";
    SaveManager::save.reset();
    GlobalData::ResetState();
    MngSkin::Reset();
}

INSTANTIATE_TEST_SUITE_P(Sizes, PersonajeWindow,
                         ::testing::Values(Vista{1280, 720, "top_basic", "face_empty", ""},
                                           Vista{450, 800, "top_arlequin", "face_glasses", ""},
                                           Vista{1280, 720, "top_hoodie", "face_headphones", "festejo"}),
                         [](const ::testing::TestParamInfo<Vista>& p) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, which the top's id ensures: "top_hoodie_1280x720".
                             return std::string(p.param.top) + "_" + std::to_string(p.param.width) + "x" +
                                    std::to_string(p.param.height);
                         });

}  // namespace
}  // namespace rieles
