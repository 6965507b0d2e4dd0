// The hit effects drawn in a real window (Xvfb, Mesa's software OpenGL): particles show in the precision
// colour over the zero line of the rails they were fired on.
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "support/Ventana.h"

#include <cstdio>
#include <filesystem>

#include "gameplay/GameplayFixture.h"
#include "presentation/EscenaPlayfield.h"
#include "presentation/FuenteDeRielesFija.h"
#include "presentation/effects/ConstruirEfectos.h"

namespace rieles {
namespace {

TEST(EffectsWindow, HitAndMissParticlesShowOverTheirRails) {
    RIELES_PANTALLA_VIRTUAL();
    std::string error;
    test::MundoDeJuego mundo;
    // The shipped scoring rules, for their precision colours.
    mundo.global->puntosCombosEtc =
        DefinicionDePuntajesCombosEtc::CargarDeArchivo(RIELES_SOURCE_DIR "/assets/scoring.json", &error);
    ASSERT_TRUE(mundo.global->puntosCombosEtc) << error;
    test::SuperficieGl ventana({480, 360});
    ASSERT_TRUE(ventana.ok()) << ventana.error();
    EscenaPlayfield escena;
    const auto size = ventana.Tamano();
    escena.EncuadrarCamara(glm::mat4(1.0f), 12.0f, size.x, size.y);
    Camera::SetMain(&escena.camara);
    FuenteDeRielesFija fuente;
    fuente.tiempo = 10.0;
    GameRielesRenderer<NotaPtr> renderer;
    escena.Configurar(renderer);
    renderer.gameplay = &fuente;
    renderer.ClipStart();
    renderer.TiempoEntregado(10.0);
    renderer.Dibujar();  // a first frame lays out the rails the effects are placed on
    Graphics::Pending().Clear();

    MngGameplay gameplay;
    EfectosDeNotas efectos = ConstruirEfectos(gameplay);
    efectos.particulas->gameRielesRenderer = &renderer;
    mundo.engine.RunFrame(1.0 / 60.0);
    const auto& def = gameplay.Definicion();
    Nota perfecta(0.0f, 10.0, 0.0);
    perfecta.posicion = 3;
    perfecta.tipoDePrecision = &def.valorDePrecisions.front();
    efectos.particulas->AlTocarNota(&perfecta);
    efectos.particulas->AlFallarNota(0);
    for (int i = 0; i < 6; ++i) mundo.engine.RunFrame(1.0 / 60.0);

    const Camera& cam = escena.camara;
    // One frame of the rails alone, one with the particles' draws as well.
    auto Cuadro = [&](bool conParticulas) {
        Graphics::Pending().Clear();
        if (conParticulas)
            for (SistemaDeParticulas* s : efectos.particulas->ArrayDeParticulas())
                if (s && s->material && s->particulas.AliveCount() > 0) s->particulas.Draw(*s->material);
        renderer.Dibujar();
        return ventana.Dibujar(cam);
    };
    const auto sin = Cuadro(false);
    const auto con = Cuadro(true);
    std::printf("hit on rail 3, empty tap on rail 0: %s\n", ventana.Guardar(con, "effects-hit-and-miss.png").c_str());

    // Pixels the particles changed in a box around each rail's zero line on screen.
    auto Cambiados = [&](int riel) {
        const glm::vec3 s = cam.WorldToScreenPoint(glm::vec3(renderer.Transform3DNota(1.0f, riel)[3]));
        int n = 0;
        for (int dy = -50; dy <= 20; ++dy)
            for (int dx = -25; dx <= 25; ++dx) {
                const int x = static_cast<int>(s.x) + dx, y = cam.pixelHeight - 1 - static_cast<int>(s.y) + dy;
                if (x < 0 || y < 0 || x >= cam.pixelWidth || y >= cam.pixelHeight) continue;
                const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(cam.pixelWidth) + static_cast<std::size_t>(x)) * 4;
                n += std::abs(con[i] - sin[i]) + std::abs(con[i + 1] - sin[i + 1]) + std::abs(con[i + 2] - sin[i + 2]) > 60;
            }
        return n;
    };
    EXPECT_GT(Cambiados(3), 20) << "the perfect hit's sparks over rail 3";
    EXPECT_GT(Cambiados(0), 5) << "the empty tap's embers over rail 0";
    Camera::SetMain(nullptr);
    Graphics::Pending().Clear();
}

}  // namespace
}  // namespace rieles
