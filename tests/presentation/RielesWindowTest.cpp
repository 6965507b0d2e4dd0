// The rails and notes drawn in a real window (Xvfb, Mesa's software OpenGL), checked pixel by pixel where the
// geometry says they lie.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/backend/sdl/GlRenderer.h"
#include "engine/backend/sdl/SdlWindow.h"
#include "engine/backend/sdl/VirtualDisplay.h"
#include "presentation/EscenaPlayfield.h"
#include "presentation/GameRielesRenderer.h"

namespace rieles {
namespace {

struct FuenteSimple : FuenteDeRieles<NotaPtr> {
    int rieles = 4;
    std::vector<bool> tocados = std::vector<bool>(4, false);
    double tiempo = 0;
    std::vector<NotaPtr> notas;
    int CantidadSeccionesRiel() const override { return rieles; }
    float AnchoTotal() const override { return 1.0f; }
    bool RielTocado(int r) const override { return tocados[static_cast<std::size_t>(r)]; }
    double Tiempo() const override { return tiempo; }
    double RetrasoPermitido() const override { return 1.0; }
    bool Editando() const override { return false; }
    bool BorrandoNotas() const override { return false; }
    glm::vec3 OffsetCeroEditando() const override { return {0, 0, 1}; }
    glm::mat4 DestinoLocalToWorld() const override { return glm::mat4(1.0f); }
    double TiempoFuturoMostrado() const override { return 4.2; }
    const void* LevelData() const override { return this; }
    std::vector<NotaPtr>* Notas() override { return &notas; }
};

NotaPtr NuevaNota(double segundo, int riel, double duracion = 0) {
    auto n = std::make_shared<Nota>(0.0f, segundo, duracion);
    n->posicion = riel;
    return n;
}

class RielesWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        if (!sdl::VirtualDisplay::Shared(&error)) {
            if (error.empty()) GTEST_SKIP() << "Xvfb is not installed";
            FAIL() << error;
        }
        sdl::WindowOptions o;
        o.width = 480;
        o.height = 360;
        o.vsync = false;
        window_ = sdl::SdlWindow::Create(o, &error);
        ASSERT_NE(window_, nullptr) << error;
        ASSERT_TRUE(gl_.Init(&error)) << error;
        const auto size = window_->DrawableSize();
        escena_.EncuadrarCamara(glm::mat4(1.0f), 12.0f, size.x, size.y);
        Camera::SetMain(&escena_.camara);
        escena_.Configurar(renderer_);
        renderer_.gameplay = &fuente_;
        Graphics::Pending().Clear();
    }
    void TearDown() override {
        Camera::SetMain(nullptr);
        Graphics::Pending().Clear();
    }

    std::vector<std::uint8_t> Frame(double clock) {
        fuente_.tiempo = clock;
        renderer_.TiempoEntregado(clock);
        Graphics::Pending().Clear();
        renderer_.Dibujar();
        submissions_ = Graphics::Pending().size();
        gl_.ResetStats();
        const Camera& cam = escena_.camara;
        gl_.Clear(cam.backgroundColor, cam.pixelWidth, cam.pixelHeight);
        gl_.Render(Graphics::Pending(), cam);
        Graphics::EndFrame();
        return sdl::GlRenderer::ReadPixels(cam.pixelWidth, cam.pixelHeight);
    }
    glm::ivec3 At(const std::vector<std::uint8_t>& px, glm::vec3 world) const {
        const Camera& cam = escena_.camara;
        const glm::vec3 s = cam.WorldToScreenPoint(world);
        const int x = static_cast<int>(s.x), y = cam.pixelHeight - 1 - static_cast<int>(s.y);
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(cam.pixelWidth) + static_cast<std::size_t>(x)) * 4;
        return {px[i], px[i + 1], px[i + 2]};
    }

    std::unique_ptr<sdl::SdlWindow> window_;
    sdl::GlRenderer gl_;
    EscenaPlayfield escena_;
    FuenteSimple fuente_;
    GameRielesRenderer<NotaPtr> renderer_;
    std::size_t submissions_ = 0;
};

TEST_F(RielesWindow, GameplayFrameShowsRailsAndNoteWhereTheGeometrySays) {
    // Clock 10: a tap note on rail 2 due in 2.1 s (z 6.5), a long note on rail 0 from 10.5 to 12.
    fuente_.notas = {NuevaNota(10.5, 0, 1.5), NuevaNota(12.1, 2)};
    renderer_.ClipStart();
    const auto px = Frame(10.0);
    const auto file = std::filesystem::path(RIELES_BUILD_DIR) / "test-output" / "rieles-gameplay-frame.png";
    std::string error;
    ASSERT_TRUE(sdl::SavePng(file, escena_.camara.pixelWidth, escena_.camara.pixelHeight, px, &error)) << error;
    std::printf("gameplay frame at clock 10 s: %s\n", file.c_str());

    const float top = 0.1f;  // altoNotas: the top face of notes and rails
    const glm::ivec3 note = At(px, {0.13125f, top, 6.5f});
    EXPECT_GT(note.r, 150) << "the tap note on rail 2 at z 6.5";
    EXPECT_GT(note.b, 150);
    const glm::ivec3 longBody = At(px, {-0.39375f, top, 3.0f});
    EXPECT_GT(longBody.r, 150) << "the long note's body on rail 0";
    const glm::ivec3 rail = At(px, {0.13125f, top, 3.0f});
    EXPECT_LT(rail.r, 130) << "bare rail is darker than a note";
    EXPECT_GT(rail.b, rail.r) << "rails are blue";
    const glm::ivec3 gap = At(px, {0.0f, 0.0f, 4.0f});
    const glm::ivec3 background{15, 13, 26};
    EXPECT_LE(std::abs(gap.r - background.r) + std::abs(gap.g - background.g) + std::abs(gap.b - background.b), 12)
        << "the gap between rails 1 and 2 shows the background";
    const glm::ivec3 outside = At(px, {0.8f, 0.0f, 4.0f});
    EXPECT_LE(std::abs(outside.b - background.b), 6);
    // Draw counts: the Part-free figures the renderer promises.
    EXPECT_EQ(submissions_, 4u * 5 + 3 * 2);
    EXPECT_LE(gl_.stats().drawCalls, 10u);
}

TEST_F(RielesWindow, DrawCallsStayFewWithThousandsOfNotes) {
    for (int i = 0; i < 5000; ++i) fuente_.notas.push_back(NuevaNota(10.0 + 4.0 * i / 5000.0, i % 4, i % 7 == 0 ? 0.2 : 0.0));
    renderer_.ClipStart();
    Frame(10.0);
    EXPECT_EQ(submissions_, 4u * 5 + 3 * 5000);
    EXPECT_LE(gl_.stats().drawCalls, 10u);
    // A lost long note (other colour) and a pressed button change no draw count.
    fuente_.notas[7]->bloqueada = true;
    fuente_.tocados[1] = true;
    Frame(10.0);
    EXPECT_LE(gl_.stats().drawCalls, 10u);
}

}  // namespace
}  // namespace rieles
