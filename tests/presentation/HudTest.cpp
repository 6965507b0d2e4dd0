// The gameplay heads-up display on the headless backend: the score format, the bonus effects, the editor's
// win, navigation through the interstitial, the next-level rule, the screen fit, the events it shows, the
// hit-error bar's setting and the draws it costs.

#include <gtest/gtest.h>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Settings.h"
#include "gameplay/GameplayFixture.h"
#include "presentation/hud/ConstruirHud.h"
#include "services/LanguageManager.h"
#include "services/QualityManager.h"
#include "sharing/Validators.h"

namespace rieles {
namespace {

using test::MundoDeJuego;
using test::Partida;

// Rounding comes before padding: 12.6 becomes 13, and 999999.6 carries over into a seventh digit,
// because the zeros in the format set a least width and not a limit. NaN has to print as plain
// zeros.
TEST(HudFormato, ScoreHasSixDigitsAtLeastAndNoDecimals) {
    struct Case {
        double v;
        const char* formato;
        const char* want;
    } cases[] = {{0, "000000", "000000"},         {12.6, "000000", "000013"},  {12.4, "000000", "000012"},
                 {1234567, "000000", "1234567"},  {999999.6, "000000", "1000000"}, {42, "0", "42"},
                 {std::nan(""), "000000", "000000"}};
    for (const auto& c : cases) EXPECT_EQ(FormatearPuntos(c.v, c.formato), c.want) << c.v;
    // Each placeholder is filled by its position, and a format with a single placeholder takes a
    // single argument.
    EXPECT_EQ(FormatearTexto("{0} / {1}", "37", "420"), "37 / 420");
    EXPECT_EQ(FormatearTexto("x{0}", "3"), "x3");
}

// A scene with its display on the headless engine.
struct Escenario {
    // Quality and settings are shared by the whole process, so each scene starts from known
    // values, whatever ran before it.
    Escenario() : headless(mundo.engine) {
        QualityManager::currentSettings = GraphicsQuality::High;
        // With the key gone the hit-error bar falls back to its default; a value left by another
        // test would otherwise decide whether the bar shows.
        Settings::DeleteKey(BarraErrorDeTiempo::kSettingKey);
    }
    // Tests switch the game mode and the quality without putting them back. Both outlive the
    // scene, so they are restored here, even when a test stops early at a failed assertion.
    ~Escenario() {
        MngGameplay::elegirModoDeJuego = ModoDeJuego::Jugando;
        QualityManager::currentSettings = GraphicsQuality::High;
    }
    // Campaign levels 0 .. n-1, each with its own song scene "Escena<i>"; the player is on `actual`.
    void Campania(int n, int actual, TypeOfObjective obj = TypeOfObjective::None, int cantidad = 0) {
        mundo.Campania({{0, 1.0}, {1, 2.0}, {2, 3.0}}, 4, obj, cantidad);
        // A copy, not a reference: the list it comes from is cleared on the next line, and this
        // level is the pattern for the new ones.
        auto base = mundo.global->campania->nivelesDeCampania[0];
        mundo.global->campania->nivelesDeCampania.clear();
        for (int i = 0; i < n; ++i) {
            // Each level needs its own copy of the song. With one shared song, the last scene name
            // written would show up in all the levels, and the next-level test could not tell them
            // apart.
            auto s = std::make_shared<SongData>(*mundo.song);
            s->strSceneForSong = "Escena" + std::to_string(i);
            auto nivel = base;
            nivel.cancion = s;
            mundo.global->campania->nivelesDeCampania.push_back(nivel);
        }
        // Set once the list is rebuilt, as the index refers to the new levels; `actual` should lie
        // between 0 and n-1.
        GlobalData::NivelDeCampaniaActualIndex(actual);
    }
    // Call this after the level, the game mode and the bar's setting are in place, since the tests
    // expect the display to reflect them from its creation. The default screen is an upright 720 ×
    // 1280.
    void Construir(glm::ivec2 pantalla = {720, 1280}) {
        partida.escena.opciones.anchoPantalla = pantalla.x;
        partida.escena.opciones.altoPantalla = pantalla.y;
        OpcionesHud o;
        o.audio = &audio;
        o.pantalla = pantalla;
        ui = ConstruirHud(partida.escena, o);
        // The interstitial reports itself open at once but does not end: its continuation is kept
        // in `pendiente`, so a test can act while it shows and then finish it by hand. The
        // callback holds `this`, so the scene must stay where it was built.
        ui->mostrarInterstitial = [this](std::function<void()> fin, std::function<void()> abierto) {
            ++interstitials;
            abierto();
            pendiente = std::move(fin);
        };
        PuertasDeGameplay puertas;
        puertas.UIgameplay = ui;
        // The game receives the display through these gates, which is why the display is built
        // before the run starts.
        partida.Empezar(puertas);
        // Set before the two creation frames, because the screen fit works on this value during
        // them: it stays 60 on a narrow screen and drops to 42 on a wide one.
        partida.escena.camara.fieldOfView = 60.0f;
        headless.RunFrames(2);  // creation
    }

    // The order of these members matters: the headless engine is built from the world's engine, so
    // the world is declared first and is destroyed after it.
    MundoDeJuego mundo;
    HeadlessBackend headless;
    Partida partida;
    AudioGrabador audio;
    // Null until Construir runs.
    UIGameplay* ui = nullptr;
    int interstitials = 0;
    // What to run when the interstitial ends; empty until one has been shown, so tests check it
    // before calling it.
    std::function<void()> pendiente;
};

// The HUD's words in English for the length of a test (the table is left empty after it).
struct TextosEnIngles {
    // The getter always answers language 0 and the setter drops what it is given, so these
    // callbacks keep no language choice. The table holds just the words that the tests compare.
    TextosEnIngles() {
        LanguageManager::StartManager({[] { return std::optional<int>(0); }, [](int) {}}, "en", R"({
            "ui_missed": {"en": "Missed: {0}", "es": "Perdidas: {0}"},
            "ui_lost_life_zero": {"en": "You ran out of life!", "es": "¡Te quedaste sin vida!"},
            "ui_lost_notas_perdidas": {"en": "You missed more than {0} notes!", "es": "¡Perdiste más de {0} notas!"},
            "ui_objective_fail": {"en": "Objective failed", "es": "Objetivo fallido"}})");
    }
    ~TextosEnIngles() { LanguageManager::StartManager({[] { return std::optional<int>(0); }, [](int) {}}, "en", "{}"); }
};

// Inheriting the scene lets a test body use `ui`, `partida` and the rest directly, with one scene
// per test. Tests that need a new scene for each row of a table use plain TEST and create an
// Escenario inside the loop.
class Hud : public ::testing::Test, public Escenario {
protected:
    // Sets the multiplier alone; the other fields of the step keep their defaults.
    static ComboBonus Paso(int m) {
        ComboBonus b;
        b.multiplicador = m;
        return b;
    }
    // Which bonus effects are on: "2", "3", "4" for the particle groups, "S" for the sign, "a"/"b" for the
    // smoke screens.
    std::string Efectos() const {
        // The marks are added in a fixed order, so each combination has one spelling. Comparing
        // the whole string also catches an effect that should be off: "4Sb" fails if group 3 is
        // still emitting.
        std::string s;
        if (ui->efectoBonus2->Emitiendo()) s += "2";
        if (ui->efectoBonus3->Emitiendo()) s += "3";
        if (ui->efectoBonus4->Emitiendo()) s += "4";
        if (ui->efectoKaiokenCartel->ActiveSelf()) s += "S";
        if (ui->smokeScreen[0]->ActiveSelf()) s += "a";
        if (ui->smokeScreen[1]->ActiveSelf()) s += "b";
        return s;
    }
};

// The rows run in order on one display, so each starts with the effects the row before left on;
// that is how an effect that piles up would be caught. Going up from 2 to 3 swaps "2" for "3a",
// while going down from 4 to 3 leaves no effects although the multiplier is still 3. Low quality
// shows none but keeps the text.
TEST_F(Hud, BonusEffectsFollowTheStepAndNeverAccumulate) {
    Campania(1, 0);
    Construir();
    Material vosk("Vosk");
    ui->voskMaterials = {&vosk};
    // Different from the black that DesactivarKaioken leaves, so a tinted material can be told
    // from a reset one.
    ui->colorKaiokenVosk = {1.0f, 0.2f, 0.4f, 1.0f};
    struct Case {
        int from, to;
        GraphicsQuality q;
        const char* efectos;
        const char* texto;
    } cases[] = {
        {1, 2, GraphicsQuality::High, "2", "x2"},   {2, 3, GraphicsQuality::High, "3a", "x3"},
        {3, 4, GraphicsQuality::High, "4Sb", "x4"}, {4, 4, GraphicsQuality::High, "4Sb", "x4"},
        {4, 3, GraphicsQuality::High, "", "x3"},    {3, 1, GraphicsQuality::High, "", "x1"},
        {1, 4, GraphicsQuality::Medium, "4Sb", "x4"}, {4, 1, GraphicsQuality::Medium, "", "x1"},
        {1, 2, GraphicsQuality::Low, "", "x2"},     {2, 4, GraphicsQuality::Low, "", "x4"},
    };
    for (const auto& c : cases) {
        QualityManager::currentSettings = c.q;
        const ComboBonus a = Paso(c.from), n = Paso(c.to);
        // The event takes the old and the new step by address; both stay alive until the end of
        // the loop body, past the frame that follows.
        partida.k().AlVariarBonus.Invoke(&a, &n);
        headless.RunFrame();
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " quality " + std::to_string(static_cast<int>(c.q)));
        EXPECT_EQ(Efectos(), c.efectos);
        EXPECT_EQ(ui->textBonus->text(), c.texto);
        // The tint follows the multiplier at every quality.
        EXPECT_EQ(ui->bgCombo->color, ui->coloresBonus[static_cast<std::size_t>(c.to - 1)]);
        // Compares two yes/no answers: the material must wear the colour at step 4 with effects
        // on, and must have lost it in the other rows, such as 4 to 3 or 2 to 4 at low quality.
        EXPECT_EQ(vosk.GetColor("_color") == ui->colorKaiokenVosk, std::string(c.efectos) == "4Sb");
    }
    // Win and loss switch everything off.
    const ComboBonus a = Paso(1), n = Paso(4);
    // The last row left the quality at Low, where step 4 lights nothing; without this line there
    // would be nothing for DesactivarKaioken to switch off.
    QualityManager::currentSettings = GraphicsQuality::High;
    partida.k().AlVariarBonus.Invoke(&a, &n);
    ui->DesactivarKaioken();
    EXPECT_EQ(Efectos(), "");
    EXPECT_EQ(vosk.GetColor("_color"), Colors::Black);
}

// The keeper's events are raised by hand, without playing any notes, so the values on the display
// come from these calls alone.
TEST_F(Hud, ShowsScoreComboLifeAndStarsFromTheKeeper) {
    const TextosEnIngles textos;
    Campania(1, 0, TypeOfObjective::NotasPerdidas, 3);
    Construir();
    partida.k().AlVariarPuntaje.Invoke(12.6f);
    partida.k().AlVariarCombo.Invoke(7);
    partida.k().AlVariarVidaNormalizada.Invoke(0.25f);
    partida.k().AlVariarEstrellas.Invoke(2, 1.0f);
    partida.k().AlVariarEstrellas.Invoke(0, 0.0f);
    partida.k().AlVariarEstrellas.Invoke(9, 1.0f);  // beyond the gauges: ignored
    // The texts and gauges are read after a frame has run, not straight after the events.
    headless.RunFrame();
    EXPECT_EQ(ui->textPuntos->text(), "000013");
    EXPECT_EQ(ui->Puntos(), 13);
    EXPECT_EQ(ui->Combo(), 7);
    EXPECT_FLOAT_EQ(ui->VidaNormalizada(), 0.25f);
    ASSERT_EQ(ui->animatorsEstrellas.size(), 5u);
    // The animator's parameter does not run from 0 to 1 along with the fill: a full star reads 0.8
    // and an empty one 0.15. The gauge's own image, checked below, does reach 1.
    EXPECT_FLOAT_EQ(ui->animatorsEstrellas[2]->GetFloat("porcentaje"), 0.8f);
    EXPECT_FLOAT_EQ(ui->animatorsEstrellas[0]->GetFloat("porcentaje"), 0.15f);
    auto* gauge = ui->padreDeAnimatorsEstrellas->Children()[2]->gameObject()->GetComponent<EstrellaHud>();
    EXPECT_FLOAT_EQ(gauge->relleno->fillAmount, 1.0f);
    // The objective box shows with its miss line for a miss-count objective.
    EXPECT_TRUE(ui->contObjetivo->ActiveInHierarchy());
    EXPECT_TRUE(ui->contObjExtra->ActiveInHierarchy());
    ui->ActualizarNotasPerdidas(2);
    EXPECT_EQ(ui->textObjExtra->text(), "Missed: 2");
    ui->MarcarObjetivoFallado();
    // Cross and tick exclude each other, so both are checked; the completed objective further down
    // expects the reverse.
    EXPECT_TRUE(ui->objetivoCruz->enabled());
    EXPECT_FALSE(ui->objetivoTilde->enabled());
}

// The lose pop-up says which of the three ways the level was lost.
TEST(HudPerder, LosePopupSaysWhy) {
    const TextosEnIngles textos;
    struct Caso {
        const char* nombre;
        TypeOfObjective objetivo;
        int cantidad;
        bool porObjetivos;
        const char* motivo;
    };
    // The first two rows share the objective and differ in the flag alone, so the reason cannot be
    // read from the objective type by itself. In the second, the limit of 3 fills the {0} of the
    // text.
    const Caso casos[] = {
        {"life ran out", TypeOfObjective::NotasPerdidas, 3, false, "You ran out of life!"},
        {"too many misses", TypeOfObjective::NotasPerdidas, 3, true, "You missed more than 3 notes!"},
        {"objective", TypeOfObjective::ComboMayor, 10, true, "Objective failed"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new scene for each row, so a pop-up opened by one loss cannot satisfy the check of the
        // next.
        Escenario e;
        e.Campania(1, 0, c.objetivo, c.cantidad);
        e.Construir();
        e.partida.g().Perder(c.porObjetivos);
        // The loop is capped at 600 frames, so a pop-up that never opens fails the assertion below
        // instead of hanging the test.
        for (int i = 0; i < 600 && !e.ui->popUpPerdio->ActiveSelf(); ++i) e.partida.Cuadros(1);  // through the slow-down
        ASSERT_TRUE(e.ui->popUpPerdio->ActiveSelf());
        EXPECT_EQ(e.ui->textMotivoPerdio->text(), c.motivo);
    }
}

// The second call stands for an objective reported again after it was met: the tick stays and the
// sound count remains 1.
TEST_F(Hud, ObjectiveTickSoundsOnceForAComboObjective) {
    Campania(1, 0, TypeOfObjective::ComboMayor, 10);
    Construir();
    ui->MarcarObjetivoCompletado();
    ui->MarcarObjetivoCompletado();
    EXPECT_EQ(audio.Contar(AudioId::ObjetivoCompletado), 1);
    EXPECT_TRUE(ui->objetivoTilde->enabled());
    EXPECT_FALSE(ui->objetivoCruz->enabled());
}

// The view depends on width over height: 720/1280 is about 0.56 and keeps 60 degrees, while
// 960/1280 is 0.75 and already gets 42. At 1280/720, about 1.78, it is still 42, so the view does
// not go on narrowing with the width.
TEST(HudPantalla, ScreenFitNarrowsTheViewOnWideScreens) {
    struct Case {
        glm::ivec2 pantalla;
        float fov;
    } cases[] = {{{720, 1280}, 60.0f}, {{960, 1280}, 42.0f}, {{1280, 720}, 42.0f}};
    for (const auto& c : cases) {
        Escenario e;
        e.Campania(1, 0);
        e.Construir(c.pantalla);
        EXPECT_FLOAT_EQ(e.partida.escena.camara.fieldOfView, c.fov) << c.pantalla.x << "x" << c.pantalla.y;
    }
}

TEST_F(Hud, EditorWinPutsTheClockAtZeroAndPauses) {
    mundo.Usuario({{0, 1.0}, {1, 2.0}}, 4);
    // Chosen before Construir, as the display shows either the editing or the playing group
    // according to the mode.
    MngGameplay::elegirModoDeJuego = ModoDeJuego::Editando;
    Construir();
    EXPECT_TRUE(ui->uiEditando->ActiveSelf());
    EXPECT_FALSE(ui->uiJugando->ActiveSelf());
    partida.AvanzarHasta(1.5);
    // Makes sure the clock has really moved; otherwise finding it at zero after the win would
    // prove nothing.
    ASSERT_GT(partida.g().Tiempo(), 1.0);
    // Raising the event directly stands in for playing the song to its end.
    partida.g().AlGanar.Invoke();
    EXPECT_DOUBLE_EQ(partida.g().Tiempo(), 0.0);
    EXPECT_TRUE(ui->popUpPausa->ActiveSelf());
    EXPECT_TRUE(ui->uiPausaEditando->ActiveSelf());
    EXPECT_FALSE(ui->popUpGano->ActiveSelf());
    // The strip's counter shows the notes against the custom-level maximum.
    headless.RunFrame();
    EXPECT_EQ(ui->textCantNotasSombra->text(), "2 / 420");
    EXPECT_EQ(ui->textCantNotasFill->text(), "2 / 420");
}

TEST_F(Hud, EditorStripJumpsTogglesAndFollowsTheSong) {
    mundo.Usuario({{0, 1.0}, {1, 2.0}}, 4);
    MngGameplay::elegirModoDeJuego = ModoDeJuego::Editando;
    Construir();
    int limpiezas = 0;
    // The display only asks for the level to be cleared, through this callback; counting the calls
    // shows that the button reaches it once.
    ui->limpiarNivel = [&] { ++limpiezas; };
    partida.AvanzarHasta(2.0);
    const double t0 = partida.g().Tiempo();
    struct Paso {
        Button* boton;
        double cambio;
    } pasos[] = {{ui->botonSaltoAdelante, 0.8}, {ui->botonSaltoAtras, -1.0}, {ui->botonSaltoAtras, -1.0}};
    // The expected time starts from the clock's real reading, not from 2.0, since the run may stop
    // a little past the requested time.
    double esperado = t0;
    // No frame runs between the clicks, so the clock moves by the jumps alone. From 2.0 it goes to
    // 2.8, 1.8 and 0.8; the floor at zero would come into play for a start below 1.2.
    for (const auto& p : pasos) {
        p.boton->Click();
        esperado = std::max(0.0, esperado + p.cambio);
        EXPECT_NEAR(partida.g().Tiempo(), esperado, 1e-9);
    }
    ui->botonBorrarNotas->Click();
    // The animator's flag is read after a frame, which gives the button time to pass its state on.
    headless.RunFrame();
    EXPECT_TRUE(ui->BorrandoNotas());
    EXPECT_TRUE(ui->botonBorrarNotas->GetComponent<AnimatorUI>()->animator.GetBool("activo"));
    ui->botonLimpiarCancion->Click();
    EXPECT_EQ(limpiezas, 1);
    // Dragging the song slider moves the clock; the late step puts the slider back on the clock without
    // raising its event again.
    ui->sliderCancion->SetValue(0.5f);
    EXPECT_NEAR(partida.g().TiempoNormalizado(), 0.5, 1e-6);
    int cambios = 0;
    // Added after the drag above, so that change is not counted. From here on a single call would
    // mean that the slider, while following the clock, had raised its event as if the player had
    // moved it.
    ui->sliderCancion->onValueChanged.AddListener([&](float) { ++cambios; });
    partida.g().Tiempo(0.0);
    headless.RunFrame();
    EXPECT_FLOAT_EQ(ui->sliderCancion->value(), 0.0f);
    EXPECT_EQ(cambios, 0);
}

TEST_F(Hud, PlayWinHidesTheTopAndShowsTheWinPopup) {
    Campania(2, 0, TypeOfObjective::ComboMayor, 5);
    Construir();
    int barra = 0;
    // The top bar is reached through a callback, and the count shows that a win asks for it
    // exactly once.
    ui->mostrarBarraSuperior = [&] { ++barra; };
    partida.g().AlGanar.Invoke();
    EXPECT_TRUE(ui->popUpGano->ActiveSelf());
    EXPECT_FALSE(ui->contScore->ActiveSelf());
    EXPECT_FALSE(ui->contObjetivo->ActiveSelf());
    EXPECT_FALSE(ui->botonPausa->gameObject()->ActiveSelf());
    EXPECT_EQ(barra, 1);
}

// The first press opens the interstitial and holds the transition back. The second press and the
// replay arrive while that navigation is under way and must start nothing. Running the
// continuation then records the one transition, to the menu.
TEST_F(Hud, DoubleBackStartsOneNavigation) {
    Campania(2, 0);
    Construir();
    ui->Pausa();
    headless.RunFrame();
    // Forgets the sounds made by the pause, so the count at the end covers the two back presses
    // alone.
    audio.sonidos.clear();
    ui->botonVolver[0]->Click();
    ui->botonVolver[0]->Click();  // a second back while the interstitial shows
    // A replay is a navigation too, so it is turned away by the same block as the second press.
    ui->Replay();
    EXPECT_EQ(interstitials, 1);
    ASSERT_TRUE(pendiente);
    EXPECT_TRUE(ui->transiciones.empty()) << "the transition waits for the interstitial";
    pendiente();
    EXPECT_EQ(ui->transiciones, std::vector<std::string>{"MenuPrincipal"});
    ui->NavegarAtras();  // the blocker stays until the scene is left
    EXPECT_EQ(ui->transiciones.size(), 1u);
    EXPECT_EQ(audio.Contar(AudioId::SettingsButton), 2) << "each press of a back button plays its sound";
}

// The rule in numbers: with 3 levels, index 0 leads to "Escena1" and index 2, the last, leads to
// the menu with the index unchanged. A doubled prize alters just the interstitial count, not the
// destination.
TEST(HudNavegacion, NextLevelRuleAndDoubledPrize) {
    struct Case {
        int niveles, actual;
        bool duplicado;
        const char* destino;
        int indiceDespues, interstitials;
    } cases[] = {
        {3, 0, false, "Escena1", 1, 1},
        {3, 1, true, "Escena2", 2, 0},         // a doubled prize leaves without an interstitial
        {3, 2, false, "MenuPrincipal", 2, 1},  // the last level goes back to the menu
        {1, 0, false, "MenuPrincipal", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.niveles) + " levels, on " + std::to_string(c.actual));
        Escenario e;
        e.Campania(c.niveles, c.actual);
        e.Construir();
        // Replaces the callback that Construir installed, so it has to come after it. This one
        // ends at once, so the whole navigation is over when GoToNextLevel returns.
        e.ui->mostrarInterstitial = [&e](std::function<void()> fin, std::function<void()>) {
            ++e.interstitials;
            fin();
        };
        e.ui->popupWin->duplicated = c.duplicado;
        e.ui->GoToNextLevel();
        // Called twice on purpose: a second advance would take the index from 0 to 2 and record
        // two transitions.
        e.ui->GoToNextLevel();
        EXPECT_EQ(e.ui->transiciones, std::vector<std::string>{c.destino});
        EXPECT_EQ(GlobalData::NivelDeCampaniaActualIndex(), c.indiceDespues);
        EXPECT_FALSE(GlobalData::animarPasoAlSigNivel);
        EXPECT_EQ(e.interstitials, c.interstitials);
    }
}

TEST_F(Hud, PauseAndResumeThroughTheButtons) {
    Campania(1, 0);
    Construir();
    ui->botonPausa->Click();
    EXPECT_TRUE(ui->popUpPausa->ActiveSelf());
    // Pausing must stop the song clock itself and not merely cover the play field, or notes would
    // go on passing behind the pop-up.
    EXPECT_FALSE(partida.escena.reloj.IsPlaying());
    EXPECT_EQ(audio.Contar(AudioId::PopPause), 1);
    ui->botonResumeFromPause->Click();
    EXPECT_FALSE(ui->popUpPausa->ActiveSelf());
    // Hides the button without pausing, and the next call brings it back; the pop-up plays no part
    // in this.
    ui->DesactivarBtnPausa();
    EXPECT_FALSE(ui->botonPausa->gameObject()->ActiveSelf());
    ui->ActivarBtnPausa();
    EXPECT_TRUE(ui->botonPausa->gameObject()->ActiveSelf());
}

TEST_F(Hud, APressOnAControlPressesNoRail) {
    Campania(1, 0);
    Construir();
    // The pause button's middle (top-left corner, 24 in, 92 across) on a 720 × 1280 screen.
    const glm::vec2 pausa{24.0f + 46.0f, 1280.0f - 24.0f - 46.0f};
    // The point works out at (70, 1210): y grows upwards here, and 46 is half of the button's 92.
    // The first argument identifies the finger, and the same number is used to ask whether that
    // finger is over the display.
    headless.TouchBegin(4, pausa);
    headless.RunFrame();
    EXPECT_TRUE(partida.g().punteroSobreUI(4));
    // The button acts on release, so the finger has to lift at the same point, followed by a
    // frame, before the pop-up can be checked.
    headless.TouchEnd(4, pausa);
    headless.RunFrame();
    EXPECT_TRUE(ui->popUpPausa->ActiveSelf()) << "the press reached the pause button";
    headless.TouchBegin(5, partida.g().BotonEnPantalla(1));
    headless.RunFrame();
    EXPECT_TRUE(partida.g().punteroSobreUI(5)) << "the pause pop-up covers the rails";
    // The pop-up is closed by a direct click while finger 5 is still down; that finger is then
    // lifted so that it does not linger into the next press.
    ui->botonResumeFromPause->Click();
    headless.TouchEnd(5, partida.g().BotonEnPantalla(1));
    headless.RunFrames(2);
    // The same point as finger 5 touched, so the different answer comes from the pop-up being gone
    // and not from the position.
    headless.TouchBegin(6, partida.g().BotonEnPantalla(1));
    headless.RunFrame();
    EXPECT_FALSE(partida.g().punteroSobreUI(6)) << "a rail's button is bare screen";
}

TEST_F(Hud, HitErrorBarTicksEarlyAndLate) {
    Campania(1, 0);
    Construir();
    auto* barra = ui->uiJugando->GetComponentInChildren<BarraErrorDeTiempo>();
    ASSERT_NE(barra, nullptr);
    // The sign carries the meaning: negative errors are early and positive ones late. Ticks are
    // taken in order, so the first error is `marcas[0]` and the second `marcas[1]`.
    barra->Registrar(-0.03);
    barra->Registrar(0.05);
    headless.RunFrame();
    EXPECT_EQ(barra->MarcasVisibles(), 2);
    EXPECT_LT(barra->marcas[0]->rect()->anchoredPosition.x, 0.0f) << "early to the left";
    EXPECT_GT(barra->marcas[1]->rect()->anchoredPosition.x, 0.0f) << "late to the right";
    headless.RunFrames(200);  // ticks fade away
    EXPECT_EQ(barra->MarcasVisibles(), 0);

}

TEST(HudBarra, SwitchedOffInTheSettings) {
    {
        Escenario e;
        // Must come after the scene is created, because its constructor deletes this setting, and
        // before Construir, which builds the bar.
        BarraErrorDeTiempo::Habilitar(false);
        e.Campania(1, 0);
        e.Construir();
        // The bar is still created but its object is inactive, so the search is told to include
        // inactive objects; a plain search could come back empty.
        EXPECT_FALSE(e.ui->uiJugando->GetComponentInChildren<BarraErrorDeTiempo>(true)->gameObject()->ActiveSelf());
    }
    // The setting outlives the scene, so it is switched back on here for whatever runs next.
    BarraErrorDeTiempo::Habilitar(true);
    EXPECT_TRUE(BarraErrorDeTiempo::Habilitada());
}


TEST_F(Hud, PlayAddsAFewDrawsAndIdleFramesSendNothingAgain) {
    Campania(1, 0, TypeOfObjective::ComboMayor, 10);
    Construir();
    // Lets the display settle first, so the uploads of its creation are not counted against the
    // idle frames.
    headless.RunFrames(3);
    auto* canvas = ui->gameObject()->GetComponent<Canvas>();
    EXPECT_LE(canvas->drawCount(), 2u);
    const auto uploads = canvas->uploads();
    headless.RunFrames(30);
    // Thirty frames without any change must leave the counter where it was; a text or image
    // rewritten each frame with the same value would show up here.
    EXPECT_EQ(canvas->uploads(), uploads);
    partida.k().AlVariarPuntaje.Invoke(100.0f);
    headless.RunFrame();
    // One changed score costs one upload, which also proves that the counter does move when
    // something changes.
    EXPECT_EQ(canvas->uploads(), uploads + 1);
}

}  // namespace
}  // namespace rieles

namespace rieles {
namespace {

// On phone and desktop screens from 720p to 4K, both ways up: every piece of the playing display lies on
// the screen, none overlaps another, and the smallest text is still a readable size in pixels.
TEST(HudPantalla, NothingOverlapsAndTextStaysReadable) {
    for (glm::ivec2 pantalla : {glm::ivec2{720, 1280}, glm::ivec2{1280, 720}, glm::ivec2{1080, 2400},
                                glm::ivec2{3840, 2160}, glm::ivec2{2160, 3840}}) {
        SCOPED_TRACE(std::to_string(pantalla.x) + "x" + std::to_string(pantalla.y));
        Escenario e;
        // A miss-count objective brings up the objective box with its extra line, so both take
        // part in the checks.
        e.Campania(1, 0, TypeOfObjective::NotasPerdidas, 3);
        e.Construir(pantalla);
        UIGameplay& u = *e.ui;
        auto* canvas = u.gameObject()->GetComponent<Canvas>();
        // Rectangles are compared as they are, but font sizes must be multiplied by the scale to
        // get pixels: a size of 28 at a scale of 0.5 just meets the limit of 14.
        const float escala = canvas->ScaleFactor();
        const UiRect raiz = canvas->RootRect();
        auto rect = [](Component* c) { return c->gameObject()->GetComponent<RectTransform>()->WorldRect(); };
        const std::vector<std::pair<const char*, UiRect>> piezas = {
            {"pause", rect(u.botonPausa)},
            {"level name", rect(u.textLevelName)},
            {"logo", rect(u.logoVosk)},
            {"life", rect(u.sliderVida)},
            {"stars", u.padreDeAnimatorsEstrellas->gameObject()->GetComponent<RectTransform>()->WorldRect()},
            {"score", u.contScore->GetComponent<RectTransform>()->WorldRect()},
            {"combo", rect(u.bgCombo)},
            {"bonus", rect(u.bgBonus)},
            {"objective", u.contObjetivo->GetComponent<RectTransform>()->WorldRect()},
            {"hit errors", u.uiJugando->GetComponentInChildren<BarraErrorDeTiempo>()->GetComponent<RectTransform>()->WorldRect()},
        };
        for (std::size_t i = 0; i < piezas.size(); ++i) {
            const UiRect& a = piezas[i].second;
            EXPECT_TRUE(a.min.x >= raiz.min.x && a.min.y >= raiz.min.y && a.max.x <= raiz.max.x && a.max.y <= raiz.max.y)
                << piezas[i].first << " leaves the screen";
            // Starting at i + 1 tests each pair once and never a piece against itself: 45 pairs
            // for the ten pieces. The comparisons are strict, so pieces that merely share an edge
            // pass.
            for (std::size_t j = i + 1; j < piezas.size(); ++j) {
                const UiRect& b = piezas[j].second;
                const bool solapan = a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
                EXPECT_FALSE(solapan) << piezas[i].first << " overlaps " << piezas[j].first;
            }
        }
        for (Text* t : {u.textObjExtra, u.textPuntos, u.textLevelName})
            EXPECT_GE(t->fontSize * escala, 14.0f) << t->gameObject()->name() << " too small to read";
    }
}

// Every pop-up (pause while playing and while editing, win, lose) keeps its panel on the screen and its
// buttons and texts inside the panel, apart from each other, in a phone-shaped and a 720p window.
TEST(HudPantalla, PopupButtonsStayInsideTheirPanels) {
    for (glm::ivec2 pantalla : {glm::ivec2{450, 800}, glm::ivec2{1280, 720}}) {
        SCOPED_TRACE(std::to_string(pantalla.x) + "x" + std::to_string(pantalla.y));
        Escenario e;
        e.Campania(1, 0, TypeOfObjective::NotasPerdidas, 3);
        e.Construir(pantalla);
        UIGameplay& u = *e.ui;
        const UiRect raiz = u.gameObject()->GetComponent<Canvas>()->RootRect();
        // True when `a` lies inside `b`, with a hundredth of a unit of slack for rounding, since a
        // piece may sit exactly on its panel's edge.
        const auto dentro = [](const UiRect& a, const UiRect& b) {
            return a.min.x >= b.min.x - 0.01f && a.min.y >= b.min.y - 0.01f && a.max.x <= b.max.x + 0.01f &&
                   a.max.y <= b.max.y + 0.01f;
        };
        struct Caso {
            const char* nombre;
            GameObject* popup;
            GameObject* grupo;  // the group shown inside it (or none)
        };
        const Caso casos[] = {{"pause", u.popUpPausa, u.uiPausaJugando}, {"editor pause", u.popUpPausa, u.uiPausaEditando},
                              {"win", u.popUpGano, nullptr}, {"lose", u.popUpPerdio, nullptr}};
        for (const auto& c : casos) {
            SCOPED_TRACE(c.nombre);
            // Turns on the group of this row and turns off the other. For the win and lose rows
            // the group is null and matches neither, so both go off.
            for (GameObject* g : {u.uiPausaJugando, u.uiPausaEditando}) g->SetActive(g == c.grupo);
            c.popup->SetActive(true);
            // The frame comes before measuring, so the rectangles belong to the pop-up as opened.
            e.headless.RunFrame();
            // Relies on the panel being the first child of the pop-up; a child added before it
            // would be measured instead.
            Transform* panel = c.popup->transform().Children()[0];
            const UiRect rp = panel->gameObject()->GetComponent<RectTransform>()->WorldRect();
            EXPECT_TRUE(dentro(rp, raiz)) << "the panel leaves the screen";
            std::vector<std::pair<std::string, UiRect>> piezas;
            // The lambda receives itself as `self` in order to recurse. It stops at inactive
            // objects and at buttons, because a label lies on top of its own button and would
            // count as an overlap. Texts count only as direct children of the panel, but the
            // search still goes deeper to find nested buttons.
            const auto reunir = [&](auto&& self, Transform& t) -> void {
                if (!t.gameObject()->ActiveInHierarchy()) return;
                const bool boton = t.gameObject()->GetComponent<Button>() != nullptr;
                const bool texto = !boton && t.gameObject()->GetComponent<Text>() && t.Parent() == panel;
                if (boton || texto) piezas.emplace_back(t.gameObject()->name(), t.gameObject()->GetComponent<RectTransform>()->WorldRect());
                if (!boton)
                    for (Transform* h : t.Children()) self(self, *h);
            };
            reunir(reunir, *panel);
            // Guards the loops below, which would pass without checking anything if no pieces were
            // found.
            EXPECT_GE(piezas.size(), 3u);
            for (std::size_t i = 0; i < piezas.size(); ++i) {
                EXPECT_TRUE(dentro(piezas[i].second, rp)) << piezas[i].first << " leaves the panel";
                for (std::size_t j = i + 1; j < piezas.size(); ++j) {
                    const UiRect &a = piezas[i].second, &b = piezas[j].second;
                    EXPECT_FALSE(a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y)
                        << piezas[i].first << " overlaps " << piezas[j].first;
                }
            }
            // Closed again so that one pop-up is open at a time; the first two rows reuse the same
            // one with different groups.
            c.popup->SetActive(false);
        }
    }
}

}  // namespace
}  // namespace rieles

namespace rieles {
namespace {

// The level-name check plugs into a text field as it is: letters, digits and spaces pass.
TEST(HudCampoDeTexto, LevelNameValidatorFiltersTyping) {
    // The engine has to exist before the object and its text field are created.
    Engine engine;
    auto* field = GameObject::Create("Nombre")->AddComponent<InputField>();
    field->onValidateInput = LevelNameValidator::ValidateInput;
    // The ñ takes more than one byte in UTF-8 and must pass as a single letter, while the digit
    // stays and the last three signs are dropped.
    field->Type("Mi nivel ñ2!<>");
    EXPECT_EQ(field->text(), "Mi nivel ñ2");
}

}  // namespace
}  // namespace rieles
