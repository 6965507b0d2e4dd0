// "Watch replay" in a real window (Xvfb, Mesa's software OpenGL) at a desktop and a phone-shaped size:
//   - a player's own level is played by a human-like player and recorded, its win screen shows the button, the
//     replay plays with its tag and the way back to the results over the display, and at its end it says that
//     it matched;
//   - a campaign run that loses (nobody plays), is revived from the lose screen (its break card granted), is
//     played on from the rewind by a loose player and ends again, won or lost, all of it on frames of very
//     uneven length (a stall of up to 150 ms before each): watched from its end screen it reproduces every
//     judgement, the revive and its rewind included.
// The pictures are saved for people to look at.
#include "app/EscenaDeCancion.h"
#include "app/MiradorDeRepeticion.h"

#include "engine/core/Files.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "gameplay/GameplayFixture.h"
#include "menus/popups/PopupsManager.h"
#include "presentation/endscreens/UIPopLose.h"
#include "presentation/endscreens/UIPuntajeFinal.h"
#include "presentation/hud/UIGameplay.h"
#include "services/LanguageManager.h"
#include "support/CancionDePrueba.h"
#include "support/TestSupport.h"
#include "support/Ventana.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

namespace rieles {
namespace {

// The shipped scoring rules and a short song (a beat every half second up to `segundos`): the level ends a
// few seconds after its last note.
struct MundoCorto : test::MundoDeJuego {
    explicit MundoCorto(double segundos) : test::MundoDeJuego(Reglas().c_str()) {
        auto corta = std::make_shared<SongData>(*song);
        std::string beats;
        for (int i = 0; i * 0.5 <= segundos; ++i) beats += std::to_string(i * 0.5) + "\n";
        corta->PopulateSongBeats(beats);
        song = corta;
        auto lista = std::make_shared<SongList>();
        lista->canciones = {corta};
        global->songList = lista;
    }
    static const std::string& Reglas() {
        static const std::string reglas = Files::ReadFile(test::SourceDir() / "assets" / "scoring.json").value_or("");
        return reglas;
    }
};

// The window with the English texts, the song scene loaded in it as the transition loads it, and its pictures.
struct EnVentana {
    EnVentana(Engine& engine, glm::ivec2 size) : ventana(engine, size), tam(test::Medida(size)) {
        auto tabla = Files::ReadFile(test::SourceDir() / "assets" / "Languages.json");
        EXPECT_TRUE(tabla);
        LanguageManager::StartManager({[this] { return idioma; }, [this](int v) { idioma = v; }}, "en", tabla.value_or("{}"));
    }
    bool Paso() {
        if (desiguales) {
            // A stall of 0-150 ms before the frame, from a fixed sequence.
            desiguales = *desiguales * 1664525u + 1013904223u;
            std::this_thread::sleep_for(std::chrono::microseconds((*desiguales >> 8) % 150000u));
        }
        return ventana.backend.Step();
    }
    app::EscenaDeCancion* Nueva() { return test::CargarCancion([this] { return Paso(); }, &transiciones); }
    void Foto(const std::string& nombre) { std::printf("%s: %s\n", nombre.c_str(), ventana.Captura(nombre + "-" + tam + ".png").c_str()); }
    // Frames for `segundos` of real time.
    bool Durante(double segundos) {
        const double hasta = Time::RealtimeSinceStartup() + segundos;
        while (Time::RealtimeSinceStartup() < hasta)
            if (!Paso()) return false;
        return true;
    }
    // Frames until `listo` (false when the window closed or `segundos` of real time went by first).
    template <class F>
    bool Hasta(F listo, double segundos) {
        const double limite = Time::RealtimeSinceStartup() + segundos;
        while (!listo())
            if (Time::RealtimeSinceStartup() > limite || !Paso()) return false;
        return true;
    }

    test::VentanaDePrueba ventana;
    const std::string tam;
    std::optional<int> idioma = 0;
    std::vector<std::string> transiciones;
    std::optional<std::uint32_t> desiguales;  // frames of uneven length while set (the state of their sequence)
};

// Watches `rep` in the scene the end screen's button loaded: it takes the run's frames one by one, says it
// matched, and comes to the same score and life.
void MirarYComparar(EnVentana& v, const Repeticion& rep, float puntos, float vida, const std::string& foto) {
    app::EscenaDeCancion* mira = v.Nueva();
    ASSERT_NE(mira, nullptr);
    ASSERT_NE(mira->Mirador(), nullptr);
    app::MiradorDeRepeticion& m = *mira->Mirador();
    const auto cuadros = static_cast<int>(rep.cuadros) + 10;
    for (int i = 0; i < cuadros && !m.Terminada(); ++i) ASSERT_TRUE(v.Paso());
    ASSERT_TRUE(m.Terminada());
    EXPECT_TRUE(m.Coincide()) << m.Diferencia();
    EXPECT_NE(m.Veredicto()->text().find("The replay matches the run"), std::string::npos) << m.Veredicto()->text();
    EXPECT_EQ(mira->Escena()->vidaYPuntos.puntos, puntos);
    EXPECT_EQ(mira->Escena()->vidaYPuntos.vida, vida);
    ASSERT_TRUE(v.Durante(1.5));
    v.Foto(foto);
}

class WatchReplayWindow : public ::testing::TestWithParam<glm::ivec2> {};

TEST_P(WatchReplayWindow, PlayerLevelRunIsRecordedWatchedAndMatches) {
    RIELES_PANTALLA_VIRTUAL();
    MundoCorto mundo(7.0);
    std::vector<test::NotaDePrueba> notas;
    for (int i = 0; i < 14; ++i) notas.push_back({(i * 3) % 4, 2.2 + 0.3 * i, i % 4 == 3 ? 0.4 : 0.0});
    mundo.Usuario(notas, 4);
    GlobalData::nivelDeUsuario->strName = "My level";
    EnVentana v(mundo.engine, GetParam());
    ASSERT_TRUE(v.ventana.ok()) << v.ventana.error();

    app::EscenaDeCancion* cancion = v.Nueva();
    ASSERT_NE(cancion, nullptr);
    cancion->Escena()->UsarBot({.perfecto = false, .sigma = 0.03, .semilla = 9});
    ASSERT_TRUE(v.Hasta([&] { return cancion->Escena()->gameplay.ganaste; }, 90.0));
    ASSERT_TRUE(v.Durante(1.5));  // the win screen's animation
    const auto rep = cancion->RepeticionTerminada();
    ASSERT_NE(rep, nullptr) << "a run on a player's level is recorded";
    EXPECT_EQ(rep->campania, -1);
    EXPECT_TRUE(std::filesystem::exists(rep->archivo)) << rep->archivo;
    UIPuntajeFinal& win = *cancion->Hud()->popupWin;
    ASSERT_EQ(win.botonesVerRepeticion.size(), 2u);
    Button* ver = win.botonesVerRepeticion[1];  // the user level's row
    ASSERT_TRUE(ver->gameObject()->ActiveInHierarchy());
    v.Foto("replay-results");
    const float puntos = cancion->Escena()->vidaYPuntos.puntos;

    ver->Click();
    ASSERT_EQ(v.transiciones.size(), 1u);
    app::EscenaDeCancion* mira = v.Nueva();
    ASSERT_NE(mira, nullptr);
    ASSERT_NE(mira->Mirador(), nullptr);
    // The replay takes the run's frames one by one.
    const auto cuadros = static_cast<int>(rep->cuadros) + 10;
    for (int i = 0; i < cuadros && mira->Escena()->reloj.Time() < 3.0; ++i) ASSERT_TRUE(v.Paso());
    ASSERT_FALSE(mira->Mirador()->Terminada());
    EXPECT_TRUE(mira->Mirador()->BotonSalir()->gameObject()->ActiveInHierarchy());
    v.Foto("replay-playing");
    for (int i = 0; i < cuadros && !mira->Mirador()->Terminada(); ++i) ASSERT_TRUE(v.Paso());
    EXPECT_TRUE(mira->Mirador()->Coincide()) << mira->Mirador()->Diferencia();
    EXPECT_EQ(mira->Escena()->vidaYPuntos.puntos, puntos);
    ASSERT_TRUE(v.Durante(1.5));
    EXPECT_TRUE(mira->Hud()->popupWin->gameObject()->ActiveInHierarchy());
    v.Foto("replay-matched");
    Camera::SetMain(nullptr);
}

TEST_P(WatchReplayWindow, ARevivedRunIsWatchedAndReproducesEveryJudgement) {
    RIELES_PANTALLA_VIRTUAL();
    MundoCorto mundo(16.0);
    std::vector<test::NotaDePrueba> notas;
    for (int i = 0; i < 40; ++i) notas.push_back({(i * 3) % 4, 2.0 + 0.3 * i, i % 6 == 5 ? 0.4 : 0.0});
    mundo.Campania(notas, 4, TypeOfObjective::None, 0, 300.0f);  // three notes lost and life runs out
    EnVentana v(mundo.engine, GetParam());
    ASSERT_TRUE(v.ventana.ok()) << v.ventana.error();

    app::EscenaDeCancion* cancion = v.Nueva();
    ASSERT_NE(cancion, nullptr);
    EscenaGameplay& escena = *cancion->Escena();
    // The whole run on uneven frames: presses land anywhere in long steps, windows close inside them.
    v.desiguales = 7u;
    // Nobody plays at first: the notes go by untouched and life runs out.
    UIPopLose& lose = *cancion->Hud()->popUpPerdio->GetComponent<UIPopLose>();
    lose.mostrarVideoReward = [](std::function<void()> visto, std::function<void()>, std::function<void()>) { visto(); };
    ASSERT_TRUE(v.Hasta([&] { return escena.eventosPerder == 1; }, 60.0)) << "life runs out";
    const float antesDeRevivir = escena.vidaYPuntos.puntos;
    ASSERT_TRUE(v.Hasta([&] { return lose.gameObject()->ActiveInHierarchy(); }, 10.0));
    ASSERT_TRUE(v.Durante(1.0));
    ASSERT_TRUE(lose.OfreceRevivir());
    EXPECT_FALSE(lose.botonVerRepeticion->gameObject()->ActiveInHierarchy()) << "no replay while a revive is offered";
    v.Foto("replay-revive-offer");

    // The revive as the player takes it: the button, the break card seen, the message closed.
    lose.botonRevivir->Click();
    ASSERT_TRUE(lose.revived);
    ASSERT_TRUE(v.Durante(0.6));
    v.Foto("replay-revived-message");
    PopupsManager::Instance()->CloseLastPopUp();
    ASSERT_TRUE(v.Hasta([&] { return !escena.gameplay.perdiste; }, 5.0)) << "the revive brings the run back";
    // Once the rewind is over a player takes the rails, from where the clock went back to.
    ASSERT_TRUE(v.Hasta([&] { return !escena.gameplay.goingBackwards; }, 10.0));
    escena.UsarBot({.perfecto = false, .sigma = 0.08, .semilla = 4});  // often near the window's edges
    escena.Bot()->VolverA(escena.reloj.Time());

    // The run ends again: a win, or a loss with no revive left; either screen offers the replay.
    ASSERT_TRUE(v.Hasta([&] { return escena.gameplay.ganaste || escena.eventosPerder == 2; }, 60.0));
    ASSERT_TRUE(v.Durante(escena.gameplay.ganaste ? 1.5 : 4.0));  // the loss's slow-down first
    std::printf("the revived run %s\n", escena.gameplay.ganaste ? "won" : "lost again");
    const auto rep = cancion->RepeticionTerminada();
    ASSERT_NE(rep, nullptr) << "the replay is kept once the run is over";
    int revivido = 0;
    for (const auto& e : rep->eventos) revivido += e.tipo == Repeticion::Tipo::Revivir;
    EXPECT_EQ(revivido, 1);
    Button* ver = escena.gameplay.ganaste ? cancion->Hud()->popupWin->botonesVerRepeticion[0] : lose.botonVerRepeticion;
    if (escena.gameplay.ganaste) {
        // A campaign win offers its gold first: taken as it is, the end buttons come.
        UIPuntajeFinal& win = *cancion->Hud()->popupWin;
        ASSERT_TRUE(v.Hasta([&] { return win.OfertaAbierta() || ver->gameObject()->ActiveInHierarchy(); }, 10.0));
        if (win.OfertaAbierta()) win.NoDuplicarValor();
    }
    ASSERT_TRUE(v.Hasta([&] { return ver->gameObject()->ActiveInHierarchy(); }, 10.0)) << "the end screen offers the replay";
    v.Foto("replay-revived-end");
    const float puntos = escena.vidaYPuntos.puntos, vida = escena.vidaYPuntos.vida;
    EXPECT_GT(puntos, antesDeRevivir) << "the revived run scored";

    v.desiguales.reset();  // watching takes the run's own steps whatever the screen's are
    ver->Click();
    ASSERT_EQ(v.transiciones.size(), 1u);
    MirarYComparar(v, *rep, puntos, vida, "replay-revived-matched");
    Camera::SetMain(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WatchReplayWindow, ::testing::Values(glm::ivec2{1280, 720}, glm::ivec2{450, 800}),
                         [](const auto& caso) { return std::to_string(caso.param.x) + "x" + std::to_string(caso.param.y); });

}  // namespace
}  // namespace rieles
