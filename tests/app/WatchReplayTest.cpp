// "Watch replay" on the end screens, headless through the game's own frame loop: a run the player paused,
// resumed (the rewind) and was revived in is watched again in a new song scene through the same input path and comes to the
// same judgement, score, combo and life; watching pays and stores nothing, and a changed replay says where
// it differs.
#include "app/EscenaDeCancion.h"
#include "app/MiradorDeRepeticion.h"

#include "app/PreparacionDeNivel.h"
#include "engine/Engine.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Ui.h"
#include "gameplay/EscenaGameplay.h"
#include "gameplay/replay/CarpetaDeRepeticiones.h"
#include "presentation/endscreens/UIPopLose.h"
#include "presentation/hud/UIGameplay.h"
#include "progress/GlobalData.h"
#include "support/CancionDePrueba.h"
#include "wardrobe/MngCurrency.h"

#include <gtest/gtest.h>

namespace rieles {
namespace {


// The song scene, loaded as the transition loads it: the scene before goes whole.
app::EscenaDeCancion* NuevaEscena(HeadlessBackend& headless, std::vector<std::string>* transiciones) {
    Camera::SetMain(nullptr);  // the game's own camera is not here to take over from the scene's
    return test::CargarCancion([&] {
        headless.RunFrames(1);
        return true;
    }, transiciones);
}

TEST(WatchReplay, APausedAndRevivedRunIsWatchedAgainAndMatches) {
    Engine engine;
    HeadlessBackend headless(engine);
    std::string error;
    ASSERT_TRUE(PrepararJuegoYNivel({"", 0, "", 0}, &error)) << error;
    const std::size_t guardadas = CarpetaDeRepeticiones().Corridas().size();
    std::vector<std::string> transiciones;
    app::EscenaDeCancion* cancion = NuevaEscena(headless, &transiciones);
    ASSERT_NE(cancion, nullptr);
    EscenaGameplay& escena = *cancion->Escena();
    // A player who misses often: life runs out.
    escena.UsarBot({.perfecto = false, .sigma = 0.2, .semilla = 4});
    UIGameplay* hud = cancion->Hud();
    auto* lose = hud->popUpPerdio->GetComponent<UIPopLose>();
    ASSERT_NE(lose->botonVerRepeticion, nullptr);

    ASSERT_TRUE(headless.RunUntil([&] { return escena.reloj.IsPlaying() && escena.reloj.Time() > 2.0; }, 2000));
    headless.KeyPress(KeyCode::Escape);
    headless.RunFrames(30);
    ASSERT_FALSE(escena.reloj.IsPlaying()) << "paused";
    headless.KeyPress(KeyCode::Escape);
    ASSERT_TRUE(headless.RunUntil([&] { return escena.eventosPerder == 1; }, 20000));
    headless.RunFrames(5);
    ASSERT_TRUE(lose->gameObject()->ActiveSelf());
    EXPECT_FALSE(lose->botonVerRepeticion->gameObject()->ActiveInHierarchy()) << "no replay while a revive is offered";
    // The revive, as the lose screen grants it after its video; the next loss leaves none.
    lose->revived = true;
    lose->gameObject()->SetActive(false);
    escena.gameplay.Revivir();
    ASSERT_TRUE(headless.RunUntil([&] { return escena.eventosPerder == 2; }, 20000));
    headless.RunFrames(5);
    ASSERT_TRUE(lose->gameObject()->ActiveSelf());
    const auto rep = cancion->RepeticionTerminada();
    ASSERT_NE(rep, nullptr) << "the run's replay is kept when no revive is left";
    EXPECT_EQ(CarpetaDeRepeticiones().Corridas().size(), guardadas + 1);
    const auto original = escena.Resultado();
    ASSERT_TRUE(lose->botonVerRepeticion->gameObject()->ActiveInHierarchy());
    int momentos = 0;
    for (const auto& e : rep->eventos) momentos += e.tipo >= Repeticion::Tipo::Pausa;
    EXPECT_EQ(momentos, 3) << "pause, resume and revive";

    const int oro = MngCurrency::Monedas();
    lose->botonVerRepeticion->Click();
    ASSERT_EQ(transiciones.size(), 1u);
    // The scene is loaded again (as the transition does): it watches.
    app::EscenaDeCancion* mira = NuevaEscena(headless, &transiciones);
    ASSERT_NE(mira, nullptr);
    ASSERT_NE(mira->Mirador(), nullptr);
    app::MiradorDeRepeticion& m = *mira->Mirador();
    ASSERT_TRUE(headless.RunUntil([&] { return m.Terminada(); }, 40000));
    EXPECT_TRUE(m.Coincide()) << m.Diferencia();
    EXPECT_EQ(mira->Escena()->Resultado().puntos, original.puntos);
    EXPECT_EQ(mira->Escena()->Resultado().vida, original.vida);
    EXPECT_NE(m.Veredicto()->text().find("matches"), std::string::npos) << m.Veredicto()->text();
    headless.RunFrames(5);
    auto* loseMirada = mira->Hud()->popUpPerdio->GetComponent<UIPopLose>();
    EXPECT_TRUE(loseMirada->gameObject()->ActiveSelf());
    EXPECT_FALSE(loseMirada->OfreceRevivir()) << "watching offers no revive";
    EXPECT_TRUE(loseMirada->botonVerRepeticion->gameObject()->ActiveInHierarchy()) << "it can be watched again";
    EXPECT_EQ(MngCurrency::Monedas(), oro);
    EXPECT_EQ(CarpetaDeRepeticiones().Corridas().size(), guardadas + 1) << "watching records nothing";

    // A replay changed by one press: watching it says where it differs.
    auto cambiada = std::make_shared<Repeticion>(*rep);
    for (auto& e : cambiada->eventos)
        if (e.tipo == Repeticion::Tipo::Abajo && e.riel >= 0) {
            e.riel = static_cast<int8_t>((e.riel + 1) % 3);
            break;
        }
    app::EscenaDeCancion::MirarAlConstruir(cambiada);
    app::EscenaDeCancion* otra = NuevaEscena(headless, &transiciones);
    ASSERT_NE(otra, nullptr);
    ASSERT_NE(otra->Mirador(), nullptr);
    headless.RunFrames(200);
    otra->Mirador()->IrAlFinal();  // "To results": the rest at once
    EXPECT_TRUE(otra->Mirador()->Terminada());
    EXPECT_FALSE(otra->Mirador()->Coincide());
    EXPECT_FALSE(otra->Mirador()->Diferencia().empty());
    EXPECT_NE(otra->Mirador()->Veredicto()->text().find("differs"), std::string::npos);
    Camera::SetMain(nullptr);
}

}  // namespace
}  // namespace rieles
