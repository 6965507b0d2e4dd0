// The stage behind the rails on the recorder: its flare follows the beat grid, its beat lines cross the hit
// line exactly on their beats (where a note of that time is), the calm form leaves the flares and beams out,
// and it stays behind the rails in the frame.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/Graphics.h"
#include "presentation/Escenario.h"
#include "presentation/EscenaPlayfield.h"
#include "presentation/FuenteDeRielesFija.h"
#include "presentation/GameRielesRenderer.h"

namespace rieles {
namespace {

TEST(Escenario, FlareFollowsTheBeatGrid) {
    const std::vector<double> beats{1.0, 1.5, 2.0};
    struct Caso {
        double t;
        float esperado;
    };
    for (const Caso& c : {Caso{0.5, 0.0f}, Caso{1.0, 1.0f}, Caso{1.25, std::exp(-2.5f)}, Caso{1.4999, std::exp(-5.0f * 0.4999f / 0.5f)},
                          Caso{1.5, 1.0f}, Caso{2.25, std::exp(-2.5f)}})
        EXPECT_NEAR(Escenario::Pulso(beats, c.t), c.esperado, 1e-4f) << "at " << c.t;
    EXPECT_EQ(Escenario::Pulso({}, 3.0), 0.0f);
}

// The stage of one frame at clock `t` with the given quality form.
struct Marco {
    EscenaPlayfield playfield;
    Escenario escenario;
    std::vector<double> beats;
    Marco() {
        for (int i = 0; i < 40; ++i) beats.push_back(0.5 * i);
        playfield.EncuadrarCamara(glm::mat4(1.0f), 12.0f, 1280, 720);
    }
    Escenario::Cuadro Cuadro(double t, Color combo = Colors::White) const {
        Escenario::Cuadro c;
        c.tiempo = t;
        c.beats = &beats;
        c.tiempoFuturo = 4.0;
        c.zDestino = 1.0f;
        c.combo = combo;
        return c;
    }
    std::vector<DrawCommand> Dibujar(double t, bool calmo, Color combo = Colors::White) {
        escenario.calmo = calmo;
        Graphics::Pending().Clear();
        escenario.Dibujar(playfield.camara, glm::mat4(1.0f), Cuadro(t, combo));
        std::vector<DrawCommand> out(Graphics::Pending().commands().begin(), Graphics::Pending().commands().end());
        Graphics::Pending().Clear();
        return out;
    }
};

TEST(Escenario, BeatLinesReachTheHitLineOnTheirBeat) {
    Marco m;
    // At 2.0 s (a beat) one line lies on the hit line; the next beat's line lies where a note of 2.5 s does.
    const auto draws = m.Dibujar(2.0, false);
    FuenteDeRielesFija fuente;
    fuente.tiempo = 2.0;
    fuente.futuro = 4.0;
    GameRielesRenderer<NotaPtr> renderer;
    renderer.gameplay = &fuente;
    renderer.TiempoEntregado(2.0);
    renderer.zDestinoNotas = 1.0f;
    bool enLinea = false, siguiente = false;
    ASSERT_GT(m.escenario.Lineas(), 0);
    for (int i = 0; i < m.escenario.Lineas(); ++i) {
        const float z = m.escenario.ZDeLinea(i);
        enLinea |= std::abs(z - 1.0f) < 1e-4f;
        siguiente |= std::abs(z - renderer.Pos3DEnDestinoSpace(renderer.ProgresoDeTiempo(2.5), 0).z) < 1e-4f;
    }
    EXPECT_EQ(draws.size(), 2u) << "the horizon's band and one draw of every light";
    EXPECT_TRUE(enLinea) << "the line of the beat now is on the hit line";
    EXPECT_TRUE(siguiente) << "the next beat's line is where its notes are";
}

TEST(Escenario, CalmFormHasNoFlareNorBeams) {
    Marco m;
    // (A draw's block is the stage's own, rewritten by the next frame: read it at once.)
    const auto vivo = m.Dibujar(2.0, false);
    EXPECT_GT(vivo[0].ColorOf().r, 1.05f) << "on the beat the lively sky flares";
    const std::size_t lucesVivo = m.escenario.Luces().vertices.size();
    const auto calmo = m.Dibujar(2.0, true);
    EXPECT_FLOAT_EQ(calmo[0].ColorOf().r, 1.0f) << "the calm one keeps its tint";
    EXPECT_EQ(lucesVivo, m.escenario.Luces().vertices.size() + 4u * static_cast<std::size_t>(m.escenario.haces)) << "the beams go";
    EXPECT_FLOAT_EQ(m.Dibujar(2.25, true)[0].ColorOf().r, 1.0f);
    // The horizon's band first, opaque; everything else blended.
    ASSERT_GE(calmo.size(), 2u);
    EXPECT_EQ(calmo[0].material->queue, RenderQueue::Opaque);
    for (std::size_t i = 1; i < vivo.size(); ++i) EXPECT_EQ(vivo[i].material->queue, RenderQueue::Transparent);
    // The multiplier's colour tints the stage.
    const auto x4 = m.Dibujar(2.25, true, Color{1.0f, 0.26f, 0.5f, 1.0f});
    EXPECT_LT(x4[0].ColorOf().g, 0.9f);
}

TEST(Escenario, PalettesDifferByLevelAndStayDark) {
    const auto a = PaletaDeEscenario::DeNombre("tren_de_medianoche"), b = PaletaDeEscenario::DeNombre("fof-muldjord-armygeddon");
    EXPECT_NE(a.horizonte, b.horizonte);
    for (const auto& p : {a, b})
        for (Color c : {p.cielo, p.horizonte, p.suelo}) EXPECT_LE(std::max({c.r, c.g, c.b}), 0.2f) << "the stage stays dark";
}

}  // namespace
}  // namespace rieles
