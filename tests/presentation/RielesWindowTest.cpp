// The rails and notes drawn in a real window (Xvfb, Mesa's software OpenGL), checked pixel by pixel where the
// geometry says they lie.
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "support/Ventana.h"

#include "JuegoEnVentana.h"

#include <cstdio>
#include <filesystem>

#include "engine/backend/sdl/SdlMedia.h"
#include "gameplay/ComponentesDeGameplay.h"
#include "presentation/EscenaPlayfield.h"
#include "presentation/FuenteDeRielesFija.h"
#include "presentation/GameRielesRenderer.h"
#include "presentation/RielesDeGameplay.h"
#include "gameplay/GameplayFixture.h"

namespace rieles {
namespace {


NotaPtr NuevaNota(double segundo, int riel, double duracion = 0) {
    auto n = std::make_shared<Nota>(0.0f, segundo, duracion);
    n->posicion = riel;
    return n;
}

class RielesWindow : public ::testing::Test {
protected:
    void SetUp() override {
        RIELES_PANTALLA_VIRTUAL();
        ventana_ = std::make_unique<test::SuperficieGl>(glm::ivec2{480, 360});
        ASSERT_TRUE(ventana_->ok()) << ventana_->error();
        const auto size = ventana_->Tamano();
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
        return Present();
    }
    // Draws the pending submissions and reads the frame back.
    std::vector<std::uint8_t> Present() {
        submissions_ = Graphics::Pending().size();
        return ventana_->Dibujar(escena_.camara);
    }
    void Save(const std::vector<std::uint8_t>& px, const std::string& name, const char* what) const {
        std::printf("%s: %s\n", what, ventana_->Guardar(px, name).c_str());
    }
    glm::ivec3 At(const std::vector<std::uint8_t>& px, glm::vec3 world) const {
        const Camera& cam = escena_.camara;
        const glm::vec3 s = cam.WorldToScreenPoint(world);
        const int x = static_cast<int>(s.x), y = cam.pixelHeight - 1 - static_cast<int>(s.y);
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(cam.pixelWidth) + static_cast<std::size_t>(x)) * 4;
        return {px[i], px[i + 1], px[i + 2]};
    }

    std::unique_ptr<test::SuperficieGl> ventana_;
    EscenaPlayfield escena_;
    FuenteDeRielesFija fuente_;
    GameRielesRenderer<NotaPtr> renderer_;
    std::size_t submissions_ = 0;
};

TEST_F(RielesWindow, GameplayFrameShowsRailsAndNoteWhereTheGeometrySays) {
    // Clock 10: a tap note on rail 2 due in 2.1 s (z 6.5), a long note on rail 0 from 10.5 to 12.
    fuente_.notas = {NuevaNota(10.5, 0, 1.5), NuevaNota(12.1, 2)};
    renderer_.ClipStart();
    const auto px = Frame(10.0);
    Save(px, "rieles-notes-frame.png", "note list frame at clock 10 s");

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
    // Five submissions per rail, three for the long note, one for the tap note far up the rails (both caps in
    // one mesh with fewer vertices), in few GL draws.
    EXPECT_EQ(renderer_.NivelDeDetalle(0.13125f, 6.5f), 1);
    EXPECT_EQ(submissions_, 4u * 5 + 3 + 1);
    EXPECT_LE(ventana_->gl().stats().drawCalls, 10u);
}

// Long notes lie on the rails' top faces, in the same plane: along their whole length, near and far, every
// pixel shows the note and none the rail under it.
TEST_F(RielesWindow, WhatLiesOnTheRailsHidesTheRailUnderIt) {
    for (int riel = 0; riel < 4; ++riel) fuente_.notas.push_back(NuevaNota(9.9, riel, 30.0));
    renderer_.ClipStart();
    const auto px = Frame(10.0);
    Save(px, "rieles-long-bodies.png", "long notes over the whole view");
    int medidos = 0, conRiel = 0;
    for (int riel = 0; riel < 4; ++riel)
        for (double t = 10.02; t < 10.0 + 0.95 * renderer_.TiempoFuturoMostrado(); t += 0.01) {
            const glm::vec3 p = renderer_.Pos3DEnDestinoSpace(renderer_.ProgresoDeTiempo(t), riel) + glm::vec3(0, 0.1f, 0);
            ++medidos;
            if (At(px, p).r <= 150) ++conRiel;
        }
    EXPECT_GT(medidos, 400);
    EXPECT_EQ(conRiel, 0) << "of " << medidos << " points on the long notes, these show the rail";
}

TEST_F(RielesWindow, DrawCallsStayFewWithThousandsOfNotes) {
    for (int i = 0; i < 5000; ++i) fuente_.notas.push_back(NuevaNota(10.0 + 4.0 * i / 5000.0, i % 4, i % 7 == 0 ? 0.2 : 0.0));
    renderer_.ClipStart();
    Frame(10.0);
    EXPECT_LE(submissions_, 4u * 5 + 3 * 4 * 2) << "each rail's overlapping notes draw as one stretch";
    EXPECT_LE(ventana_->gl().stats().drawCalls, 10u);
    // A lost long note (other colour) and a pressed button change no draw count.
    fuente_.notas[7]->bloqueada = true;
    fuente_.tocados[1] = true;
    Frame(10.0);
    EXPECT_LE(ventana_->gl().stats().drawCalls, 10u);
}

// Far notes take fewer vertices and close overlaps draw as one stretch, but the notes around the zero line
// come out exactly as drawn in full, pixel for pixel, and the far ones where they were.
TEST_F(RielesWindow, NearNotesAreDrawnExactlyAsInFull) {
    // Clock 10: on each rail a tap note every 0.35 s and a long note, over the whole view.
    for (int i = 0; i < 48; ++i) fuente_.notas.push_back(NuevaNota(9.9 + 0.0875 * i, i % 4, i % 9 == 4 ? 0.25 : 0.0));
    renderer_.ClipStart();
    const auto detalle = Frame(10.0);
    Save(detalle, "rieles-detail-levels.png", "notes with levels of detail");
    const std::size_t conDetalle = submissions_;
    const auto vertices = ventana_->gl().stats().vertices;
    // Where the first note drawn with less detail starts (its near edge).
    float zCompleto = 12.0f;
    for (float z = 1.0f; z < 12.0f && zCompleto >= 12.0f; z += 0.01f)
        if (renderer_.NivelDeDetalle(0.0f, z) > 0) zCompleto = z - renderer_.RadioNotas();
    ASSERT_LT(zCompleto, 11.0f);
    ASSERT_GT(zCompleto, 2.0f) << "the zero line (z 1) and well beyond it in full";

    renderer_.notaLejana[0] = renderer_.notaLejana[1] = renderer_.topeLejano[0] = renderer_.topeLejano[1] = nullptr;
    renderer_.pixelesFusion = 0.0f;
    renderer_.t = 0.0;
    renderer_.ClipStart();
    const auto completo = Frame(10.0);
    EXPECT_EQ(submissions_, 4u * 5 + 3 * 48) << "in full: three draws a note";
    EXPECT_LT(conDetalle, submissions_);
    EXPECT_LT(vertices * 2, ventana_->gl().stats().vertices) << "far notes cost far fewer vertices";

    // The rows below the nearest note drawn with less detail (its near edge, less a pixel) are identical.
    const Camera& cam = escena_.camara;
    const float filaScreen = cam.WorldToScreenPoint({0.0f, 0.0f, zCompleto}).y - 1.0f;
    const int desdeFila = cam.pixelHeight - static_cast<int>(filaScreen);  // rows from the top
    std::size_t distintos = 0, cubiertos = 0;
    const std::size_t fila = static_cast<std::size_t>(cam.pixelWidth) * 4;
    for (std::size_t i = static_cast<std::size_t>(desdeFila) * fila; i < completo.size(); i += 4) {
        distintos += completo[i] != detalle[i] || completo[i + 1] != detalle[i + 1] || completo[i + 2] != detalle[i + 2];
        cubiertos += completo[i] > 150;
    }
    EXPECT_EQ(distintos, 0u) << "rows " << desdeFila << ".. of " << cam.pixelHeight;
    EXPECT_GT(cubiertos, 2000u) << "the compared rows show notes";
}

TEST_F(RielesWindow, PlayedLevelAtAChosenClock) {
    test::MundoDeJuego mundo;
    mundo.Usuario({{0, 1.0}, {1, 2.0, 1.5}, {2, 3.0}}, 4);
    test::Partida partida(0.1);
    RielesDeGameplay rieles(partida.g(), &partida.k(), escena_);
    rieles.conEscenario = false;  // the rails alone: the stage behind them has its own test
    PuertasDeGameplay puertas;
    puertas.gameRielesRenderer = &rieles;
    partida.Empezar(puertas);
    partida.Tocar(0, 1.0);  // hit: a tap note leaves the field
    partida.AvanzarHasta(1.9);
    const double clock = partida.g().Tiempo();
    Graphics::Pending().Clear();
    rieles.LateUpdate();
    const auto px = Present();
    Save(px, "rieles-gameplay-frame.png", ("gameplay frame at clock " + std::to_string(clock) + " s").c_str());

    EXPECT_EQ(submissions_, 4u * 5 + 3 + 1) << "the hit tap note is not drawn; the far one is one mesh";
    auto& r = rieles.renderer;
    const glm::vec3 tap = r.Pos3DEnDestinoSpace(r.ProgresoDeTiempo(3.0), 2) + glm::vec3(0, 0.1f, 0);
    EXPECT_GT(At(px, tap).r, 150) << "the tap note due at 3 s on rail 2";
    const glm::vec3 longNote = r.Pos3DEnDestinoSpace(r.ProgresoDeTiempo(2.6), 1) + glm::vec3(0, 0.1f, 0);
    EXPECT_GT(At(px, longNote).r, 150) << "the long note's body on rail 1";
    const glm::vec3 bare = r.Pos3DEnDestinoSpace(r.ProgresoDeTiempo(3.0), 0) + glm::vec3(0, 0.1f, 0);
    EXPECT_LT(At(px, bare).r, 130) << "rail 0 has nothing at 3 s";

    // Hidden (paused): nothing is drawn.
    rieles.SetVisible(false);
    Graphics::Pending().Clear();
    rieles.LateUpdate();
    EXPECT_EQ(Graphics::Pending().size(), 0u);
    Graphics::Pending().Clear();

    // With the stage: hidden, the stage alone stays (the pause panel dims it with the display), not a
    // rail or a note.
    rieles.conEscenario = true;
    rieles.SetVisible(true);
    Graphics::Pending().Clear();
    rieles.LateUpdate();
    const std::size_t conTodo = Graphics::Pending().size();
    rieles.SetVisible(false);
    Graphics::Pending().Clear();
    rieles.LateUpdate();
    const std::size_t soloEscenario = Graphics::Pending().size();
    Graphics::Pending().Clear();
    EXPECT_GT(soloEscenario, 0u) << "the stage goes with the rails";
    EXPECT_EQ(conTodo - soloEscenario, submissions_) << "hidden, exactly the rails and notes are left out";
}

TEST_F(RielesWindow, EngineLoopDrawsTheLevelAtAChosenClock) {
    test::MundoDeJuego mundo;
    mundo.Usuario({{1, 2.0}, {3, 2.5, 1.0}}, 4);
    test::VentanaDePrueba ventana(mundo.engine, {480, 360}, {.fuente = false});
    ASSERT_TRUE(ventana.ok()) << ventana.error();
    sdl::SdlBackend& backend = ventana.backend;
    test::JuegoEnVentana juego(backend);
    EscenaGameplay& escena = *juego.escena;
    ASSERT_TRUE(escena.gameplay.errorDeCarga.empty()) << escena.gameplay.errorDeCarga;
    auto* rieles = juego.rieles;
    rieles->Rieles().conEscenario = false;  // the rails alone
    const double elegido = 1.0;
    ASSERT_TRUE(juego.AvanzarHasta(backend, elegido));
    ASSERT_NEAR(escena.reloj.Time(), elegido, 1e-6);
    const auto file = ventana.Captura("rieles-engine-frame.png");
    ASSERT_FALSE(file.empty());
    std::printf("engine loop frame at clock %.3f s: %s\n", escena.reloj.Time(), file.c_str());
    EXPECT_EQ(Graphics::Recorder().LastFrame().size(), 4u * 5 + 3 + 1) << "a long note and a far tap note";
    EXPECT_LE(backend.renderer().stats().drawCalls, 10u);

    std::string error;
    auto picture = sdl::LoadPicture(file, &error);
    ASSERT_NE(picture, nullptr) << error;
    const auto& r = rieles->Rieles().renderer;
    const auto px = picture->pixels();
    escena_.camara = escena.camara;  // the points are looked up with the camera that drew the frame
    EXPECT_GT(At(px, r.Pos3DEnDestinoSpace(r.ProgresoDeTiempo(2.0), 1) + glm::vec3(0, 0.1f, 0)).r, 150)
        << "the tap note due at 2 s on rail 1";
    EXPECT_GT(At(px, r.Pos3DEnDestinoSpace(r.ProgresoDeTiempo(3.0), 3) + glm::vec3(0, 0.1f, 0)).r, 150)
        << "the long note's body on rail 3";
    EXPECT_LT(At(px, r.Pos3DEnDestinoSpace(r.ProgresoDeTiempo(2.0), 0) + glm::vec3(0, 0.1f, 0)).r, 130)
        << "rail 0 is bare";
    Camera::SetMain(nullptr);
}

}  // namespace
}  // namespace rieles
