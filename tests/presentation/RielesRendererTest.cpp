#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Camera.h"
#include "gameplay/feedback/Feedback.h"
#include "presentation/EscenaPlayfield.h"
#include "presentation/GameRielesRenderer.h"
#include "presentation/MallasPlayfield.h"

namespace rieles {
namespace {

struct NotaVista {
    double segundo = 0;
    double duracion = 0;
    double duracionTocado = 0;
    bool tocada = false;
    bool bloqueada = false;
    int posicion = 0;
};

struct GameplayFalso : FuenteDeRieles<NotaVista> {
    int rieles = 4;
    float ancho = 1.0f;
    std::vector<bool> tocados = std::vector<bool>(4, false);
    double tiempo = 0;
    double retraso = 1.0;
    bool editando = false;
    bool borrando = false;
    glm::vec3 offsetEditando{0, 0, 1};
    glm::mat4 destino{1.0f};
    double futuro = 4.2;
    int nivel = 0;
    std::vector<NotaVista> notas;

    int CantidadSeccionesRiel() const override { return rieles; }
    float AnchoTotal() const override { return ancho; }
    bool RielTocado(int r) const override { return r < static_cast<int>(tocados.size()) && tocados[static_cast<std::size_t>(r)]; }
    double Tiempo() const override { return tiempo; }
    double RetrasoPermitido() const override { return retraso; }
    bool Editando() const override { return editando; }
    bool BorrandoNotas() const override { return editando && borrando; }
    glm::vec3 OffsetCeroEditando() const override { return offsetEditando; }
    glm::mat4 DestinoLocalToWorld() const override { return destino; }
    double TiempoFuturoMostrado() const override { return futuro; }
    const void* LevelData() const override { return &nivel; }
    std::vector<NotaVista>* Notas() override { return &notas; }
};

class RielesRenderer : public ::testing::Test {
protected:
    void SetUp() override {
        Graphics::Pending().Clear();
        r.gameplay = &gp;
        r.topeDeNota = &tope;
        r.cuerpoDeNota = &cuerpo;
        r.materialNota = &matNota;
        r.materialRiel = &matRiel;
        r.materialPuntoCero = &matPunto;
        r.spritePuntoCero = MallasPlayfield::TexturaPuntoCero(8);
        Camera::SetMain(nullptr);
    }
    void TearDown() override { Graphics::Pending().Clear(); }

    // Clock at `tiempo`, both for the hand-in and for the gameplay clock; returns the frame's submissions.
    const DrawList& Frame(double tiempo) {
        gp.tiempo = tiempo;
        r.TiempoEntregado(tiempo);
        Graphics::Pending().Clear();
        r.Dibujar();
        return Graphics::Pending();
    }
    // The submissions after the rails and markers: three per drawn note.
    std::vector<DrawCommand> NoteDraws() const {
        const auto& all = Graphics::Pending().commands();
        const std::size_t fixed = 5 * static_cast<std::size_t>(gp.rieles);
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(fixed, all.size())), all.end()};
    }

    GameplayFalso gp;
    GameRielesRenderer<NotaVista> r;
    Mesh tope = MallasPlayfield::Tope();
    Mesh cuerpo = MallasPlayfield::Cuerpo();
    Material matNota{"nota"}, matRiel{"riel", ShaderKind::Rieles, RenderQueue::Transparent},
        matPunto{"punto", ShaderKind::Unlit, RenderQueue::Transparent}, matBonus{"bonus"};
};

TEST_F(RielesRenderer, RailWidthsAndCentres) {
    struct Case {
        int rails;
        float width;
        std::vector<float> centres;
    };
    const Case cases[] = {
        {4, 0.2125f, {-0.39375f, -0.13125f, 0.13125f, 0.39375f}},
        {1, 1.0f, {0.0f}},
        {3, 0.3f, {-0.35f, 0.0f, 0.35f}},
    };
    for (const auto& c : cases) {
        gp.rieles = c.rails;
        Frame(0);
        EXPECT_FLOAT_EQ(r.anchoRieles, c.width) << c.rails;
        ASSERT_EQ(r.xPosSegunRiel.size(), c.centres.size());
        for (std::size_t i = 0; i < c.centres.size(); ++i) EXPECT_NEAR(r.xPosSegunRiel[i], c.centres[i], 1e-6f);
        EXPECT_NEAR(r.xPosSegunRiel.back() + c.width / 2, 0.5f, 1e-6f) << "outer edge";
    }
    gp.rieles = 4;
    EXPECT_FLOAT_EQ(r.RadioNotas(), 0.1009375f);
}

TEST_F(RielesRenderer, NoteDepthFollowsTheClock) {
    struct Case {
        double segundo, duracion, clock;
        float nearZ;
    };
    const Case cases[] = {
        {5.0, 0, 5.0, 1.0f},          // due now: on the zero line
        {7.1, 0, 5.0, 6.5f},          // due in 2.1 s: half way
        {9.2, 0, 5.0, 12.0f},         // due in 4.2 s: the far end
        {4.5, 2.0, 5.0, -0.3095238f}, // long note 0.5 s past its start: beyond the zero line
    };
    for (const auto& c : cases) {
        gp.notas = {{c.segundo, c.duracion}};
        r.ClipStart();
        const auto& frame = Frame(c.clock);
        ASSERT_EQ(frame.size(), 5u * 4 + 3) << c.segundo;
        EXPECT_NEAR(NoteDraws()[0].matrix[3][2], c.nearZ, 1e-4f) << c.segundo;
        const glm::vec3 p = r.Pos3DEnDestinoSpace(r.ProgresoDeTiempo(c.segundo), 0);
        EXPECT_NEAR(p.z, c.nearZ, 1e-4f);
        EXPECT_NEAR(p.x, -0.39375f, 1e-6f);
        EXPECT_FLOAT_EQ(r.Transform3DNota(gp.notas[0])[0][0], 0.2125f) << "full rail width, not the note width";
    }
}

TEST_F(RielesRenderer, SubmissionCountPerRailAndNote) {
    for (int i = 0; i < 50; ++i) gp.notas.push_back({0.5 * i, i % 5 == 0 ? 1.0 : 0.0, 0, false, false, i % 4});
    r.ClipStart();
    const auto& frame = Frame(0.5);  // late line at -0.5: nothing in range is past it
    const int drawn = r.CountVisibles();
    EXPECT_EQ(drawn, 11);
    EXPECT_EQ(frame.size(), static_cast<std::size_t>(4 * 4 + 4 + 3 * drawn)) << "every note in range is drawable here";
    EXPECT_EQ(frame.CountBlock(&r.mpbSprite), 4u);
    EXPECT_EQ(frame.CountMaterial(&matRiel), 8u);
    // Without the marker material there are no markers.
    r.materialPuntoCero = nullptr;
    EXPECT_EQ(Frame(0.5).size(), static_cast<std::size_t>(4 * 4 + 3 * drawn));
    // Past the late line notes leave the frame though they are still in range.
    const std::size_t late = Frame(3.0).size();
    EXPECT_LT(late, static_cast<std::size_t>(4 * 4 + 3 * r.CountVisibles()));
}

TEST_F(RielesRenderer, SkipAndColourRules) {
    struct Case {
        const char* what;
        NotaVista nota;
        bool editing, erasing;
        bool drawn;
        int block;  // 0 nothing, 1 lost, 2 erase
    };
    // Clock 10, late line at 9, 4.2 s in view.
    const Case cases[] = {
        {"tap due", {10.5, 0}, false, false, true, 0},
        {"tap hit", {10.5, 0, 0, true}, false, false, false, 0},
        {"tap lost", {9.5, 0, 0, false, true}, false, false, false, 0},
        {"tap past the late line", {8.9, 0}, false, false, false, 0},
        {"long fully held", {9.0, 2.0, 2.0, true}, false, false, false, 0},
        {"long half held", {9.0, 2.0, 1.0, true}, false, false, true, 0},
        {"long lost slides out", {7.0, 2.5, 0, false, true}, false, false, true, 1},
        {"long lost past the line", {6.0, 2.5, 0, false, true}, false, false, false, 0},
        // (editing, a note ahead lies between the zero line and the rails' near end, drawn, up to 0.38 s)
        {"erase mode", {10.2, 0}, true, true, true, 2},
        {"erase mode keeps lost colour", {9.9, 1.0, 0, false, true}, true, true, true, 1},
        {"editing ignores the late line", {8.0, 0}, true, false, true, 0},
    };
    for (const auto& c : cases) {
        gp.editando = c.editing;
        gp.borrando = c.erasing;
        gp.notas = {c.nota};
        r.t = 0;
        r.ClipStart();
        Frame(10.0);
        const auto notes = NoteDraws();
        ASSERT_EQ(notes.size(), c.drawn ? 3u : 0u) << c.what;
        if (!c.drawn) continue;
        const MaterialPropertyBlock* expected[] = {&r.materialPropertyBlockSinNada, &r.mpbNotaPerdida, &r.mpbModoBorrar};
        for (const auto& d : notes) EXPECT_EQ(d.block, expected[c.block]) << c.what;
        const Color shown = notes[0].ColorOf();
        EXPECT_EQ(shown, c.block == 1 ? Colors::Black : c.block == 2 ? Colors::Red : Colors::White) << c.what;
    }
}

TEST_F(RielesRenderer, HeldAndLostLongNoteEnds) {
    // Held for half its length: drawn from segundo + duracionTocado (due now) to its end.
    gp.notas = {{9.0, 2.0, 1.0, true}};
    r.ClipStart();
    auto notes = (Frame(10.0), NoteDraws());
    ASSERT_EQ(notes.size(), 3u);
    const float zEnd = 12.0f - 11.0f * static_cast<float>(1.0 - 1.0 / 4.2);
    EXPECT_NEAR(notes[0].matrix[3][2], 1.0f, 1e-4f);
    EXPECT_NEAR(notes[1].matrix[2][2], zEnd - 1.0f, 1e-4f) << "body length";
    EXPECT_NEAR(notes[2].matrix[3][2], zEnd, 1e-4f);
    EXPECT_LT(notes[2].matrix[0][0], 0.0f) << "far cap turned half round";

    // Lost: its near end is held at the late line (clock - retraso), in the lost colour.
    gp.notas = {{7.0, 2.5, 0, false, true}};
    r.t = 0;
    r.ClipStart();
    notes = (Frame(10.0), NoteDraws());
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_NEAR(notes[0].matrix[3][2], 12.0f - 11.0f * static_cast<float>(1.0 + 1.0 / 4.2), 1e-4f);
}

// Notes of one rail and colour overlapping almost wholly draw as one long note over them (here, with no
// camera: centres at most a tenth of the width apart, 0.0202 units or 7.7 ms of clock).
TEST_F(RielesRenderer, CloseOverlapsOnARailDrawAsOneStretch) {
    struct Case {
        const char* what;
        std::vector<NotaVista> notas;
        std::size_t draws;
        float bodyLength;  // of the first stretch
    };
    const Case cases[] = {
        {"5 ms apart", {{11.0}, {11.005}}, 3, 0.005f * 11.0f / 4.2f},
        {"12 ms apart", {{11.0}, {11.012}}, 6, 0.0f},
        {"a chain of close ones", {{11.0}, {11.006}, {11.012}, {11.018}}, 3, 0.018f * 11.0f / 4.2f},
        {"side by side on two rails", {{11.0, 0, 0, false, false, 0}, {11.0, 0, 0, false, false, 1}}, 6, 0.0f},
        {"a tap inside a long note", {{11.0, 0.5}, {11.2}}, 3, 0.5f * 11.0f / 4.2f},
        {"another colour", {{10.5, 0.6, 0, false, true}, {10.8}}, 6, 0.6f * 11.0f / 4.2f},
    };
    for (const auto& c : cases) {
        gp.notas = c.notas;
        r.t = 0;
        r.ClipStart();
        Frame(10.0);
        const auto notes = NoteDraws();
        ASSERT_EQ(notes.size(), c.draws) << c.what;
        EXPECT_NEAR(notes[1].matrix[2][2], c.bodyLength, 1e-4f) << c.what;
    }
}

TEST_F(RielesRenderer, EditingInvertsTheDirection) {
    gp.editando = true;
    gp.offsetEditando = {0, 0, 2};
    gp.notas = {{10.42, 0}};  // 0.42 s ahead of the clock
    r.ClipStart();
    const auto notes = (Frame(10.0), NoteDraws());
    ASSERT_EQ(notes.size(), 3u);
    // Inverted: p = 1 + 0.1, so it lies between the zero line (z 2) and the player.
    EXPECT_NEAR(notes[0].matrix[3][2], 12.0f - 10.0f * 1.1f, 1e-4f);
    EXPECT_FLOAT_EQ(r.zDestinoNotas, 2.0f);
}

// Inverted, notes further ahead lie past the rails' near end (z 0), towards the camera: they are not drawn
// there (they swelled into shapes over the screen's foot); a long note reaching onto the rails is drawn from
// the near end.
TEST_F(RielesRenderer, EditingDrawsNothingPastTheRailsNearEnd) {
    gp.editando = true;
    gp.offsetEditando = {0, 0, 2};
    struct Caso {
        const char* que;
        NotaVista nota;
        std::size_t draws;
        float zCerca;  // the near end drawn
    };
    const Caso casos[] = {
        {"a tap at z -3", {12.1}, 0, 0.0f},
        {"a tap at z 1", {10.42}, 3, 1.0f},
        {"a long note from z 1 on past the near end", {10.42, 1.68}, 3, 0.0f},
        {"a long note wholly past the near end", {12.1, 1.0}, 0, 0.0f},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        gp.notas = {c.nota};
        r.t = 0;
        r.ClipStart();
        const auto notes = (Frame(10.0), NoteDraws());
        ASSERT_EQ(notes.size(), c.draws);
        if (c.draws == 0) continue;
        EXPECT_NEAR(notes[0].matrix[3][2], c.zCerca, 1e-4f);
        for (const DrawCommand& d : notes) EXPECT_GE(d.matrix[3][2], -1e-4f);
    }
}

TEST_F(RielesRenderer, PressedButtonTiltsAndBonusMaterialSwitches) {
    gp.tocados = {false, true, false, false};
    gp.notas = {{10.5, 0}};
    r.ClipStart();
    const auto& frame = Frame(10.0);
    // Rail 1's draws: button cap, rail cap, button body, rail body.
    const auto& buttonCap = frame[4];
    const auto& railCap = frame[5];
    EXPECT_EQ(buttonCap.material, &matNota);
    EXPECT_EQ(railCap.material, &matRiel);
    EXPECT_NEAR(buttonCap.matrix[3][1], -0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(railCap.matrix[3][1], 0.0f);
    // The far end of the tilted body dips.
    const glm::vec4 farEnd = frame[6].matrix * glm::vec4(0, 0, 1, 1);
    EXPECT_NEAR(farEnd.y, -0.1f - std::sin(glm::radians(5.0f)) * 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(frame[0].matrix[3][1], 0.0f) << "untouched button";

    r.CambioDeBonus(&matBonus);
    const auto& bonus = Frame(10.0);
    EXPECT_EQ(bonus.CountMaterial(&matBonus), 4u * 2 + 3);
    EXPECT_EQ(bonus.CountMaterial(&matRiel), 8u);
    EXPECT_EQ(bonus.CountMaterial(&matPunto), 4u);
    r.CambioDeBonus(nullptr);
    EXPECT_EQ(Frame(10.0).CountMaterial(&matBonus), 0u);
}

TEST_F(RielesRenderer, VisibleRangeForwardBackwardAndAfterErase) {
    for (int i = 0; i < 40; ++i) gp.notas.push_back({1.0 * i, 0});  // one note a second
    r.ClipStart();  // t = 0: notes 0..5 ahead, first beyond look-ahead is 5
    EXPECT_EQ(r.indiceMenorVisible, 0);
    EXPECT_EQ(r.indiceMayorVisible, 5);
    struct Step {
        double clock;
        int menor, mayor;
    };
    const Step steps[] = {
        {10.0, 6, 15},   // first ending after 5.8 is note 6; first starting after 14.2 is 15
        {10.5, 7, 15},
        {30.0, 26, 35},
        {38.0, 34, 39},  // nothing starts after 42.2: the last index
        {20.0, 16, 25},  // backwards
        {0.0, 0, 5},
    };
    for (const auto& s : steps) {
        Frame(s.clock);
        EXPECT_EQ(r.indiceMenorVisible, s.menor) << s.clock;
        EXPECT_EQ(r.indiceMayorVisible, s.mayor) << s.clock;
    }
    // The eraser puts both indices past the end; the next hand-in rebuilds the range from 0.
    Frame(20.0);
    gp.notas.erase(gp.notas.begin() + 3);
    r.indiceMenorVisible = r.indiceMayorVisible = static_cast<int>(gp.notas.size()) + 1;
    Frame(20.0);
    EXPECT_EQ(r.indiceMenorVisible, 15);
    EXPECT_EQ(r.indiceMayorVisible, 24);
}

TEST_F(RielesRenderer, InitialRangeEdgeCases) {
    using RielesGeometria::RangoInicial;
    struct Case {
        std::vector<NotaVista> notas;
        double t;
        int menor, mayor;
    };
    const Case cases[] = {
        {{}, 0, 0, 0},
        {{{0.5}, {1.0}}, 0, 0, 0},          // all in view, none beyond: upper takes the lower
        {{{0.5}, {1.0}}, 20, 0, 0},         // all past: both unset
        {{{10.0}, {11.0}}, 0, 0, 0},        // all beyond: lower takes the upper
        {{{0.5}, {3.0}, {9.0}}, 0, 0, 2},
    };
    for (const auto& c : cases) {
        const auto got = RangoInicial(c.notas, c.t, 4.2);
        EXPECT_EQ(got.menor, c.menor);
        EXPECT_EQ(got.mayor, c.mayor);
    }
}

TEST_F(RielesRenderer, RailFadeDepthsFromTheMainCamera) {
    Camera cam;
    cam.position = {0, 2, -2};
    cam.LookAt({0, 2, 10});
    Camera::SetMain(&cam);
    Frame(0);
    const auto fade = ShaderGlobals::GetVector("_DepthFadeRieles");
    ASSERT_TRUE(fade.has_value());
    EXPECT_NEAR(fade->x, 8.0f, 1e-4f);
    EXPECT_NEAR(fade->y, 14.0f, 1e-4f);
    Camera::SetMain(nullptr);
}

TEST_F(RielesRenderer, NothingWithoutGameplayAndNoNotesWithoutMaterial) {
    r.gameplay = nullptr;
    EXPECT_EQ(Frame(0).size(), 0u);
    r.gameplay = &gp;
    r.materialNota = nullptr;
    gp.notas = {{0.5}};
    r.ClipStart();
    EXPECT_EQ(r.notas, nullptr) << "no note material: the notes are never loaded";
    EXPECT_EQ(Frame(0.0).CountMaterial(&matRiel), 8u);
}

// A band kept clear at the window's foot (the editor's strip): the rails' near end shows just above it and
// the view's top edge (where the far end lies) stays, at a wide, a full-HD and a phone window.
TEST(EncuadreDeVentana, BandKeptClearAtTheFootLeavesTheTopEdge) {
    for (glm::ivec2 v : {glm::ivec2{1280, 720}, glm::ivec2{1920, 1080}, glm::ivec2{450, 800}}) {
        SCOPED_TRACE(v.x);
        EscenaPlayfield libre, reservado;
        libre.Encuadrar(glm::mat4(1.0f), 12.0f, v.x, v.y);
        const float ancho = reservado.Encuadrar(glm::mat4(1.0f), 12.0f, v.x, v.y, 0.2f, 4);
        const float h = static_cast<float>(v.y);
        const glm::vec3 punta{ancho * 0.5f, 0.0f, -0.5f * ancho / 4.0f};  // the outer button's round end
        EXPECT_GE(reservado.camara.WorldToScreenPoint(punta).y, 0.2f * h) << "the buttons' ends above the band";
        EXPECT_LE(reservado.camara.WorldToScreenPoint(punta).y, 0.23f * h) << "and just above it";
        // A point on the view's top edge before keeps it.
        const glm::vec3 arriba = libre.camara.ScreenPointToRay({v.x * 0.5f, h}).GetPoint(30.0f);
        EXPECT_NEAR(reservado.camara.WorldToScreenPoint(arriba).y, h, 1.0f);
        EXPECT_GT(reservado.camara.fieldOfView, libre.camara.fieldOfView);
    }
}

// A hard hurt's shake, at its farthest in any direction, moves the hit line and the rails' buttons by a jolt
// of the window's height, not by a jump of the playfield (a strength of 0.7 moved them by a fifth of it).
TEST(EncuadreDeVentana, AHardHurtsShakeIsAJoltOfAFewPixels) {
    for (glm::ivec2 v : {glm::ivec2{1280, 720}, glm::ivec2{1920, 1080}, glm::ivec2{450, 800}}) {
        SCOPED_TRACE(v.x);
        EscenaPlayfield escena;
        const float ancho = escena.Encuadrar(glm::mat4(1.0f), 12.0f, v.x, v.y);
        const Camera& quieta = escena.camara;
        float peor = 0.0f;
        for (glm::vec3 dir : {glm::vec3{1, 0, 0}, glm::vec3{-1, 0, 0}, glm::vec3{0, 1, 0}, glm::vec3{0, -1, 0},
                              glm::vec3{0, 0, 1}, glm::vec3{0, 0, -1}}) {
            Camera movida = quieta;
            movida.position += dir * kFuerzaDeSacudida;
            for (glm::vec3 punto : {glm::vec3{0.0f}, glm::vec3{ancho * 0.5f, 0.0f, -0.1f}, glm::vec3{-ancho * 0.5f, 0.0f, -0.1f}})
                peor = std::max(peor, glm::length(glm::vec2(movida.WorldToScreenPoint(punto) - quieta.WorldToScreenPoint(punto))));
        }
        std::printf("%dx%d: a shake moves the hit line by up to %.1f px\n", v.x, v.y, peor);
        EXPECT_GT(peor, 2.0f) << "it still shows";
        EXPECT_LE(peor, 0.03f * static_cast<float>(v.y)) << "a jolt, not a jump";
    }
}

}  // namespace
}  // namespace rieles
