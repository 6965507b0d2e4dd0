// A played gameplay scene with everything that listens to it (display, effects, feedback, rails renderer)
// torn down in either order: the subscriptions remove themselves, and nothing reaches a listener or an event
// that is gone (the sanitizer pass checks the memory side).
#include "gameplay/GameplayFixture.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "gameplay/ComponentesDeGameplay.h"
#include "gameplay/feedback/Feedback.h"
#include "presentation/EscenaPlayfield.h"
#include "presentation/RielesDeGameplay.h"
#include "presentation/effects/ConstruirEfectos.h"
#include "presentation/hud/ConstruirHud.h"

#include <gtest/gtest.h>

#include <vector>

namespace rieles::test {
namespace {

// Listeners on the manager's and the keeper's events.
size_t Escuchas(EscenaGameplay& e) {
    auto& g = e.gameplay;
    auto& k = e.vidaYPuntos;
    return g.AlGanar.ListenerCount() + g.AlPerder.ListenerCount() + g.AlTocarNota.ListenerCount() +
           g.AlPerderNota.ListenerCount() + g.AlFallarNota.ListenerCount() + g.AlCargarNotaLarga.ListenerCount() +
           k.AlVariarCombo.ListenerCount() + k.AlVariarVida.ListenerCount() + k.AlVariarVidaNormalizada.ListenerCount() +
           k.AlVariarPuntaje.ListenerCount() + k.AlVariarEstrellas.ListenerCount() + k.AlVariarBonus.ListenerCount();
}

TEST(Teardown, ListenersAndTheSceneGoInEitherOrder) {
    for (bool escenaPrimero : {true, false}) {
        SCOPED_TRACE(escenaPrimero ? "scene first" : "listeners first");
        MundoDeJuego mundo;
        std::vector<NotaDePrueba> notas;
        for (int i = 0; i < 12; ++i) notas.push_back({i % 4, 1.0 + 0.3 * i, i % 4 == 3 ? 0.2 : 0.0});
        mundo.Usuario(notas, 4);
        HeadlessBackend headless(mundo.engine, 1.0 / 60.0);
        EscenaGameplayComponente::Config c;
        c.anticipoPermitido = c.retrasoPermitido = 0.15;
        c.serviciosReales = false;
        c.guardarNivelDeUsuario = false;
        c.bot = BotAutoplay::Opciones{.perfecto = true};
        auto* juego = GameObject::Create("Gameplay")->AddComponent<EscenaGameplayComponente>(c);
        EscenaGameplay& e = *juego->Escena();
        const size_t propias = Escuchas(e);  // the scene's own (none yet: the keeper subscribes when built)
        EscenaPlayfield playfield;
        auto* rieles = GameObject::Create("Rieles")->AddComponent<GameRielesRendererComponente>(*juego, playfield);
        const FeedbackDeJuego feedback = ConstruirFeedback(e);
        OpcionesHud o;
        o.pantalla = {720, 1280};
        UIGameplay* hud = ConstruirHud(e, o);
        const EfectosDeNotas efectos = ConstruirEfectos(e.gameplay);
        PuertasDeGameplay puertas;
        puertas.UIgameplay = hud;
        puertas.gameRielesRenderer = &rieles->Rieles();
        puertas.cameraShake = feedback.shake;
        juego->Construir(puertas);
        const size_t conEscena = Escuchas(e);
        headless.RunFrames(3);  // everything has started and subscribed
        ASSERT_GT(Escuchas(e), conEscena);
        headless.RunUntil([&] { return e.reloj.Time() > 2.5; }, 2000);
        ASSERT_GT(e.vidaYPuntos.puntos, 0.0f);

        std::vector<GameObject*> oyentes = {hud->gameObject(), efectos.raiz, feedback.camara, feedback.personaje,
                                            rieles->gameObject()};
        if (escenaPrimero) {
            // As a scene change does: everything goes at the end of one frame, the scene's manager first.
            Destroy(juego->gameObject());
            for (GameObject* go : oyentes) Destroy(go);
            headless.RunFrame();
        } else {
            // The camera shake stays: it is a door the manager keeps using while it plays.
            std::erase(oyentes, feedback.camara);
            for (GameObject* go : oyentes) Destroy(go);
            headless.RunFrame();
            // Every listener the display, effects, feedback and renderer added is gone with them.
            EXPECT_EQ(Escuchas(e), conEscena);
            EXPECT_GE(conEscena, propias);
            // The scene plays on to its end with nobody else listening.
            EXPECT_TRUE(headless.RunUntil([&] { return e.gameplay.ganaste; }, 20000));
            Destroy(juego->gameObject());
            headless.RunFrame();
        }
    }
}

}  // namespace
}  // namespace rieles::test
