// The SDL window and GL drawing under a private Xvfb with Mesa's software OpenGL.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cstdio>
#include <filesystem>

#include <SDL.h>

#include "engine/backend/sdl/GlRenderer.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlMedia.h"
#include "engine/backend/sdl/SdlWindow.h"
#include "engine/Engine.h"
#include "engine/core/Time.h"
#include "support/TestSupport.h"
#include "support/Ventana.h"

namespace rieles::sdl {
namespace {

// Small scenes are submitted through Graphics, drawn by the renderer and read back as RGBA bytes,
// so that colours at known world points and the renderer's counters can be compared with exact
// expectations. The pending submissions are static state shared between tests, which is why the
// fixture empties them before and after each one. Tests that need no scene stand apart: one pushes
// synthetic SDL events through a backend and looks at what Input holds after a step, and others
// check that a missing display and bad picture files are reported as errors.
constexpr int kW = 320, kH = 240;

class WindowRender : public ::testing::Test {
protected:
    // The camera takes its pixel size from the surface actually obtained, not from kW and kH,
    // because At and WorldToScreenPoint must agree with the read-back rows. A failed assertion
    // here makes googletest skip the test body, so the tests may use ventana_ without checking it.
    void SetUp() override {
        RIELES_PANTALLA_VIRTUAL();
        ventana_ = std::make_unique<test::SuperficieGl>(glm::ivec2{kW, kH}, false);
        ASSERT_TRUE(ventana_->ok()) << ventana_->error();
        camera_.pixelWidth = ventana_->Tamano().x;
        camera_.pixelHeight = ventana_->Tamano().y;
        // Looking from z = -5 towards the origin makes a smaller z nearer: something at z = -1
        // stands in front of something at z = 0.
        camera_.position = {0, 0, -5};
        camera_.LookAt({0, 0, 0});
        camera_.backgroundColor = {0, 0, 0, 1};
        Graphics::Pending().Clear();
    }
    void TearDown() override { Graphics::Pending().Clear(); }

    // Draws the pending submissions and reads the frame back.
    std::vector<std::uint8_t> DrawFrame() { return ventana_->Dibujar(camera_); }
    // Fractions of a pixel are cut off and nothing is range-checked, so the point must lie inside
    // the frame. With 240 rows, screen y 2 is row 237.
    glm::u8vec4 At(const std::vector<std::uint8_t>& px, glm::vec3 screen) const {
        // Screen points count y from the bottom; the read-back rows start at the top.
        const int x = static_cast<int>(screen.x), y = camera_.pixelHeight - 1 - static_cast<int>(screen.y);
        // Four bytes per pixel, rows packed without padding. In a frame 320 wide, x 2 on row 237
        // starts at byte (237 * 320 + 2) * 4 = 303368.
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(camera_.pixelWidth) +
                               static_cast<std::size_t>(x)) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }

    std::unique_ptr<test::SuperficieGl> ventana_;
    Camera camera_;
};

TEST_F(WindowRender, KnownSceneToPng) {
    Mesh cube = Meshes::Cube();
    Material red("red", ShaderKind::Unlit);
    red.SetColor("_BaseColor", {1, 0, 0, 1});
    Graphics::DrawMesh(cube, glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)), red);
    // A see-through background: the picture is still opaque, as the window shows it.
    Color fondo = camera_.backgroundColor;
    fondo.a = 0.25f;
    // Clear and Render are called directly instead of through DrawFrame, so that the clear can
    // take the see-through colour while camera_ keeps its own. SaveScreenshot then supplies the
    // picture to check.
    ventana_->gl().Clear(fondo, camera_.pixelWidth, camera_.pixelHeight);
    ventana_->gl().Render(Graphics::Pending(), camera_);
    Graphics::EndFrame();

    const auto file = test::OutputFile("window-known-scene.png");
    std::string error;
    ASSERT_TRUE(ventana_->ventana().SaveScreenshot(file, &error)) << error;
    std::printf("window test frame: %s (%s)\n", test::Keep(file).c_str(), ventana_->ventana().GlRendererName().c_str());
    auto picture = LoadPicture(file, &error);
    ASSERT_NE(picture, nullptr) << error;
    ASSERT_EQ(picture->width(), camera_.pixelWidth);
    const auto& px = picture->pixels();
    const glm::vec3 centre = camera_.WorldToScreenPoint({0, 0, 0});
    EXPECT_EQ(At(px, centre), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(At(px, {2, 2, 0}), glm::u8vec4(0, 0, 0, 255)) << "background in the corner";
    std::size_t transparentes = 0;
    // Starting at 3 in steps of 4 visits the alpha bytes alone; each comparison adds 0 or 1.
    for (std::size_t i = 3; i < px.size(); i += 4) transparentes += px[i] != 255;
    EXPECT_EQ(transparentes, 0u) << "pixels with alpha below 255";
    // The cube's edge is where the camera says: just inside red, just outside black.
    const glm::vec3 edge = camera_.WorldToScreenPoint({1, 0, -1});
    // The cube scaled by 2 reaches x = 1, and its near face at z = -1 looks largest in
    // perspective, so that face sets the outline. Three pixels to either side leave room for
    // rounding at the edge itself.
    EXPECT_EQ(At(px, edge - glm::vec3(3, 0, 0)).r, 255);
    EXPECT_EQ(At(px, edge + glm::vec3(3, 0, 0)).r, 0);
}

TEST_F(WindowRender, InterleavedSubmissionsBatchIntoInstancedDraws) {
    Mesh cube = Meshes::Cube();
    Mesh quad = Meshes::Quad();
    Material a("a", ShaderKind::Unlit), b("b", ShaderKind::Unlit);
    MaterialPropertyBlock blue, green;
    blue.SetColor("_BaseColor", {0, 0, 1, 1});
    green.SetColor("_BaseColor", {0, 1, 0, 1});
    // The two meshes alternate, so batching only neighbouring submissions would give 400 draws. x
    // runs from -1.9 to about 1.88, with the cubes blue on the left and green on the right.
    for (int i = 0; i < 200; ++i) {
        const float x = -1.9f + 0.019f * static_cast<float>(i);
        // At 0.05 wide and 0.019 apart the cubes overlap into an unbroken strip, so a sampled
        // point cannot fall into a gap.
        const auto m = glm::scale(glm::translate(glm::mat4(1.0f), {x, 0.5f, 0}), glm::vec3(0.05f));
        // The colour comes from a property block, not from the material, so blue and green cubes
        // still share material a and must fit in one instanced draw.
        Graphics::DrawMesh(cube, m, a, x < 0 ? &blue : &green);
        // The offset is applied inside m's scale: -20 * 0.05 = -1, which moves the quad from y =
        // 0.5 to y = -0.5, clear of the cubes.
        Graphics::DrawMesh(quad, glm::translate(m, {0, -20, 0}), b);
    }
    const auto px = DrawFrame();
    EXPECT_EQ(ventana_->gl().stats().submissions, 400u);
    EXPECT_EQ(ventana_->gl().stats().drawCalls, 2u) << "one instanced draw per mesh and material";
    EXPECT_EQ(At(px, camera_.WorldToScreenPoint({-1.5f, 0.5f, 0})), glm::u8vec4(0, 0, 255, 255));
    EXPECT_EQ(At(px, camera_.WorldToScreenPoint({1.5f, 0.5f, 0})), glm::u8vec4(0, 255, 0, 255));
    // Material b is never given a colour, so this also pins the default to white.
    EXPECT_EQ(At(px, camera_.WorldToScreenPoint({0.0f, -0.5f, 0})), glm::u8vec4(255, 255, 255, 255));
}

TEST_F(WindowRender, TexturesBlendingAndText) {
    std::string error;
    auto font = Font::Default(24, &error);
    ASSERT_NE(font, nullptr) << error;
    auto text = font->Render("Rieles", Colors::White);
    ASSERT_NE(text, nullptr);
    EXPECT_GT(text->width(), text->height());
    std::size_t inked = 0;
    // Counts pixels more than half opaque, which tells drawn glyphs from an empty picture of the
    // right size.
    for (std::size_t i = 3; i < text->pixels().size(); i += 4) inked += text->pixels()[i] > 128;
    EXPECT_GT(inked, 50u);

    // A half-transparent white quad over a red one gives pink; a textured quad shows its picture's top
    // row at the top.
    Mesh quad = Meshes::Quad();
    Material red("red", ShaderKind::Unlit), veil("veil", ShaderKind::Unlit, RenderQueue::Transparent),
        pic("pic", ShaderKind::Unlit);
    red.SetColor("_BaseColor", {1, 0, 0, 1});
    veil.SetColor("_BaseColor", {1, 1, 1, 0.5f});
    // Two RGBA rows of two pixels, the top one first: blue, then green.
    std::vector<std::uint8_t> twoRows = {0, 0, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    pic.SetTexture("_BaseMap", std::make_shared<Texture>(2, 2, twoRows));
    Graphics::DrawMesh(quad, glm::translate(glm::mat4(1.0f), {1, 0, -1}), veil);  // submitted first, drawn last
    Graphics::DrawMesh(quad, glm::translate(glm::mat4(1.0f), {1, 0, 0}), red);
    Graphics::DrawMesh(quad, glm::scale(glm::translate(glm::mat4(1.0f), {-1, 0, 0}), glm::vec3(1.5f)), pic);
    const auto px = DrawFrame();
    // The line from the camera to (1, 0, 0) crosses the veil's plane z = -1 at x = 0.8, inside its
    // span of 0.5 to 1.5, so this pixel sees both quads.
    const auto pink = At(px, camera_.WorldToScreenPoint({1, 0, 0}));
    EXPECT_NEAR(pink.r, 255, 2);
    // Half of white's 1 plus half of red's 0 is 0.5, about 128 of 255; the tolerance absorbs
    // rounding. The red channel is 1 in both and stays at 255.
    EXPECT_NEAR(pink.g, 128, 3);
    // The picture spans y from -0.75 to 0.75, so 0.5 and -0.5 are well away from the join between
    // its rows.
    EXPECT_EQ(At(px, camera_.WorldToScreenPoint({-1, 0.5f, 0})), glm::u8vec4(0, 0, 255, 255));
    EXPECT_EQ(At(px, camera_.WorldToScreenPoint({-1, -0.5f, 0})), glm::u8vec4(0, 255, 0, 255));
}

// A one-channel texture changed in place: only the changed rectangle goes up, it lands where its rows say
// (rows from the top), and the rest of the picture stays as it was.
TEST_F(WindowRender, CoverageTextureChangesInPlace) {
    Mesh quad = Meshes::Quad();
    Material mat("coverage", ShaderKind::Unlit, RenderQueue::Transparent);
    mat.SetColor("_BaseColor", {0, 1, 0, 1});
    // 4 × 4: the top-left quarter covered.
    std::vector<std::uint8_t> cover(16, 0);
    // The index is row * 4 + column: 0 and 1 are in the top row, 4 and 5 in the one below.
    cover[0] = cover[1] = cover[4] = cover[5] = 255;
    auto tex = std::make_shared<Texture>(4, 4, cover, "coverage", TextureFormat::Alpha8);
    mat.SetTexture("_BaseMap", tex);
    const auto draw = [&] {
        Graphics::DrawMesh(quad, glm::scale(glm::mat4(1.0f), glm::vec3(3.0f)), mat);
        return DrawFrame();
    };
    // Quarter centres in world units: the quad spans -1.5 .. 1.5; x right, y up.
    const glm::vec3 topLeft{-0.75f, 0.75f, 0}, topRight{0.75f, 0.75f, 0}, bottomRight{0.75f, -0.75f, 0};
    auto px = draw();
    EXPECT_EQ(ventana_->gl().stats().textureUploads, 1u);
    EXPECT_EQ(At(px, camera_.WorldToScreenPoint(topLeft)), glm::u8vec4(0, 255, 0, 255));
    EXPECT_EQ(At(px, camera_.WorldToScreenPoint(bottomRight)), glm::u8vec4(0, 0, 0, 255));

    auto& p = tex->EditPixels();
    p[2 * 4 + 2] = p[2 * 4 + 3] = p[3 * 4 + 2] = p[3 * 4 + 3] = 255;  // the bottom-right quarter
    // The rectangle is x, y, width, height in texels, with y counted from the top. It must cover
    // the texels just written, since it decides what is sent up.
    tex->MarkChanged({2, 2, 2, 2});
    px = draw();
    // One again, not two: the counters describe the latest frame and do not add up over frames.
    EXPECT_EQ(ventana_->gl().stats().textureUploads, 1u);
    EXPECT_EQ(ventana_->gl().stats().textureUploadBytes, 4u) << "the changed rectangle only";
    EXPECT_EQ(At(px, camera_.WorldToScreenPoint(bottomRight)), glm::u8vec4(0, 255, 0, 255));
    EXPECT_EQ(At(px, camera_.WorldToScreenPoint(topLeft)), glm::u8vec4(0, 255, 0, 255));
    // An untouched quarter must stay black; a rectangle placed in the wrong rows would show here
    // or in the top-left check.
    EXPECT_EQ(At(px, camera_.WorldToScreenPoint(topRight)), glm::u8vec4(0, 0, 0, 255));

    px = draw();
    EXPECT_EQ(ventana_->gl().stats().textureUploads, 0u) << "nothing changed, nothing goes up";
}

// A blank texture drawn into from the top (the interface atlas) goes up only as far down as it holds
// anything, and a change below that takes the rows between with it: what is sampled is always what the
// picture holds.
TEST_F(WindowRender, BlankTextureGoesUpAsFarAsItIsDrawn) {
    Mesh quad = Meshes::Quad();
    Material mat("coverage", ShaderKind::Unlit, RenderQueue::Transparent);
    mat.SetColor("_BaseColor", {0, 1, 0, 1});
    auto tex = Texture::Blank(8, 8, "atlas", TextureFormat::Alpha8);
    mat.SetTexture("_BaseMap", tex);
    // Fills a 2 × 2 block and marks just that block as changed. x and y may be at most 6, or the
    // block would leave the 8 × 8 picture.
    const auto cover = [&](int x, int y) {
        auto& p = tex->EditPixels();
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) p[static_cast<std::size_t>((y + dy) * 8 + x + dx)] = 255;
        tex->MarkChanged({x, y, 2, 2});
    };
    // The middle of the 2 × 2 block at texel (x, y): the quad spans -1.5 .. 1.5, rows from the top.
    const auto block = [&](int x, int y) {
        // One texel is 3 / 8 = 0.375 units wide, and adding 1 steps from the block's corner to its
        // middle. Block (4, 5) is centred on x = 0.375, y = -0.75.
        return camera_.WorldToScreenPoint({-1.5f + (static_cast<float>(x) + 1.0f) * 3.0f / 8.0f,
                                           1.5f - (static_cast<float>(y) + 1.0f) * 3.0f / 8.0f, 0.0f});
    };
    const auto draw = [&] {
        Graphics::DrawMesh(quad, glm::scale(glm::mat4(1.0f), glm::vec3(3.0f)), mat);
        return DrawFrame();
    };
    const glm::u8vec4 green(0, 255, 0, 255), black(0, 0, 0, 255);
    cover(0, 0);
    auto px = draw();
    EXPECT_EQ(ventana_->gl().stats().textureUploadBytes, 8u * 3) << "the rows drawn and one more";
    EXPECT_EQ(At(px, block(0, 0)), green);
    EXPECT_EQ(At(px, block(4, 0)), black);

    // The block fills rows 5 and 6, while only rows 0 to 2 have gone up so far.
    cover(4, 5);
    px = draw();
    EXPECT_EQ(ventana_->gl().stats().textureUploadBytes, 8u * 5) << "rows 3 to 7: the ones never sent up, down to one past the change";
    EXPECT_EQ(At(px, block(4, 5)), green);
    EXPECT_EQ(At(px, block(0, 3)), black) << "a row between, sent up as zeros";
    EXPECT_EQ(At(px, block(0, 0)), green);

    // Rows 1 and 2 are already up, so 2 × 2 one-byte texels suffice.
    cover(2, 1);
    px = draw();
    EXPECT_EQ(ventana_->gl().stats().textureUploadBytes, 4u) << "above what went up: the changed rectangle only";
    EXPECT_EQ(At(px, block(2, 1)), green);
}

TEST_F(WindowRender, BackendFeedsStampedEventsIntoTheFrameLoop) {
    Engine engine;
    test::VentanaDePrueba ventana(engine, {kW, kH}, {.fuente = false});
    ASSERT_TRUE(ventana.ok()) << ventana.error();
    SdlBackend& backend = ventana.backend;
    // A first step runs before the frame count is taken, so the later comparison measures exactly
    // the step that handles the pushed events.
    ASSERT_TRUE(backend.Step());
    const auto frames = Time::FrameCount();

    const Uint32 window = SDL_GetWindowID(backend.window().handle());
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = window;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = 10;
    e.button.y = 20;
    e.button.timestamp = SDL_GetTicks();
    // SDL_PushEvent returns 1 when the event is queued, 0 when it is filtered out and a negative
    // number on failure.
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.windowID = window;
    k.key.state = SDL_PRESSED;
    k.key.keysym.sym = SDLK_d;
    k.key.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&k), 1);
    for (Uint32 type : {SDL_DROPTEXT, SDL_DROPFILE}) {  // the event owns a copy of the path (or text)
        SDL_Event d{};
        d.type = type;
        d.drop.windowID = window;
        // The copy has to come from SDL's allocator, because the receiver of a drop event releases
        // it with SDL_free.
        d.drop.file = SDL_strdup(type == SDL_DROPFILE ? "/music/Mi canción.ogg" : "some dragged text");
        d.drop.timestamp = SDL_GetTicks();
        ASSERT_EQ(SDL_PushEvent(&d), 1);
    }
    ASSERT_TRUE(backend.Step());
    EXPECT_EQ(Time::FrameCount(), frames + 1);
    ASSERT_EQ(Input::TouchCount(), 1) << "the mouse's left button is finger -1";
    const Touch& t = Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, kMouseFingerId);
    EXPECT_EQ(t.phase, TouchPhase::Began);
    const float scale = backend.window().PixelScale().y;
    EXPECT_FLOAT_EQ(t.position.x, 10.0f * backend.window().PixelScale().x);
    // SDL gives window coordinates from the top, Input gives pixels from the bottom. At scale 1
    // and a height of 240, y 20 becomes 220.
    EXPECT_FLOAT_EQ(t.position.y, static_cast<float>(backend.window().DrawableSize().y) - 20.0f * scale);
    EXPECT_LE(t.time, Time::RealtimeSinceStartup());
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::D));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    ASSERT_EQ(Input::DroppedFiles().size(), 1u) << "dragged text is no file";
    EXPECT_EQ(Input::DroppedFiles()[0], "/music/Mi canción.ogg");

    SDL_Event q{};
    q.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&q), 1);
    EXPECT_FALSE(backend.Step()) << "closing the window ends the loop";
}

// A DISPLAY that names no server: SDL would quietly draw into an offscreen driver that nobody sees.
TEST(WindowDisplay, ADisplayWithNoServerFailsAndSaysSo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: SDL not yet started
    // The statement runs in a child process, so its environment changes do not reach the other
    // tests. Exit code 3 stands for a refused window and 0 for one that opened; the message on
    // stderr must match as well.
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":239", 1);  // no Xvfb is started there
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
            std::string error;
            auto window = SdlWindow::Create(WindowOptions{}, &error);
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(window ? 0 : 3);
        },
        ::testing::ExitedWithCode(3), "no display server answers at DISPLAY=:239");
}

TEST(WindowFiles, PictureErrorsAreReported) {
    test::TempDir dir;
    std::string error;
    EXPECT_EQ(LoadPicture(dir.path() / "missing.png", &error), nullptr);
    EXPECT_NE(error.find("missing.png"), std::string::npos);
    std::FILE* f = std::fopen((dir.path() / "bad.png").c_str(), "wb");
    std::fputs("not a picture", f);
    std::fclose(f);
    EXPECT_EQ(LoadPicture(dir.path() / "bad.png", &error), nullptr);
    // A picture without pixels must be refused without leaving a file behind, which the next check
    // confirms.
    EXPECT_FALSE(SavePng(dir.path() / "empty.png", 0, 0, {}, &error));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "empty.png"));
}

}  // namespace
}  // namespace rieles::sdl
