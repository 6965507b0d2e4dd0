// Objectives, the end of the clock, loss with its slow-down, pause, resume with the rewind, and revive.
#include "GameplayFixture.h"

#include <gtest/gtest.h>

namespace rieles::test {
namespace {

// Plays short generated charts through a whole scene and checks how a run is won, lost, paused and
// taken up again. The level goes into a MundoDeJuego before a Partida builds its scene from it,
// and play then advances in frames of 1/60 s. Calls to the interface, analytics and audio are
// counted by the recorders that Partida holds. The note times quoted in the tests come from this
// helper, which cycles through rails 0 to 3: by default the third note is on rail 2 at 2.0 s.
std::vector<NotaDePrueba> Serie(int n, double desde = 1.0, double paso = 0.5) {
    std::vector<NotaDePrueba> v;
    for (int i = 0; i < n; ++i) v.push_back({i % 4, desde + paso * i});
    return v;
}

// The limits are inclusive: six hits satisfy both "combo above 6" and "combo below 6", and six
// misses are still within six allowed. Life is set to 100000 so that misses at 100 each cannot end
// a run before its objective does.
TEST(Objectives, EveryKindDecidesTheEnd) {
    struct Caso {
        const char* nombre;
        TypeOfObjective objetivo;
        int cantidad;
        int notas;
        bool bot;           // the bot plays perfectly; otherwise nobody touches anything
        bool usuario;       // played as a user level
        bool gana;
        const char* analytics;  // the loss event, if any
        bool marcadoAlInicio;   // the objective shows as met from the first frame
    } casos[] = {
        {"no objective, nothing hit", TypeOfObjective::None, 0, 6, false, false, true, nullptr, false},
        {"combo above met", TypeOfObjective::ComboMayor, 6, 6, true, false, true, nullptr, false},
        {"combo above unmet at the end", TypeOfObjective::ComboMayor, 7, 6, true, false, false,
         "PerdioObjComboMayor LevelNum=Level_1", false},
        {"combo below broken", TypeOfObjective::ComboMenor, 4, 6, true, false, false, nullptr, true},
        {"combo below kept", TypeOfObjective::ComboMenor, 6, 6, true, false, true, nullptr, true},
        {"stars met", TypeOfObjective::Estrellas, 5, 6, true, false, true, nullptr, false},
        {"stars unmet", TypeOfObjective::Estrellas, 1, 6, false, false, false, nullptr, false},
        {"misses allowed", TypeOfObjective::NotasPerdidas, 6, 6, false, false, true, nullptr, true},
        {"user level ignores objectives", TypeOfObjective::ComboMayor, 100, 6, false, true, true, nullptr, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        MundoDeJuego mundo;
        mundo.Campania(Serie(c.notas), 4, c.objetivo, c.cantidad, 100000.0f);
        // The campaign level stays in place with its objective of 100, and the user level set on
        // top is the one played; the run must win without a single hit.
        if (c.usuario) mundo.Usuario(Serie(c.notas), 4);
        Partida p(0.1);
        if (c.bot) p.escena.UsarBot({});
        p.Empezar();
        // Checked before any note is reached: objectives that set a ceiling start out as met and
        // can only be broken, while those that set a goal start unmet.
        EXPECT_EQ(p.ui.Contar("MarcarObjetivoCompletado"), c.marcadoAlInicio ? 1 : 0);
        p.escena.JugarHastaElFinal(Partida::kDt, 20000);
        EXPECT_EQ(p.g().ganaste, c.gana);
        EXPECT_EQ(p.escena.eventosGanar, c.gana ? 1 : 0);
        EXPECT_EQ(p.escena.eventosPerder, c.gana ? 0 : 1);
        // A null name leaves the analytics unchecked for that case; it does not assert that
        // nothing was sent.
        if (c.analytics) {
            EXPECT_EQ(p.analytics.Contar(c.analytics), 1);
        }
        EXPECT_EQ(p.analytics.Contar("AddLevelBegin Cancion de prueba 1 1"), c.usuario ? 0 : 1);
    }
}

TEST(Objectives, ObjectiveLossIsImmediateExceptForMisses) {
    {
        SCOPED_TRACE("combo below: the 5th hit loses at once");
        MundoDeJuego mundo;
        mundo.Campania(Serie(8), 4, TypeOfObjective::ComboMenor, 4, 100000.0f);
        Partida p(0.1);
        p.escena.UsarBot({});
        p.Empezar();
        p.AvanzarHasta(3.05);  // the 5th note is at 3.0
        EXPECT_TRUE(p.g().perdiste);
        // The loss event has already come by 3.05, with no extra frames run, so this road has no
        // slow-down.
        EXPECT_EQ(p.escena.eventosPerder, 1);
        EXPECT_EQ(p.ui.Contar("MarcarObjetivoFallado"), 1);
        EXPECT_TRUE(p.k().perdioPorObjetivos);
    }
    {
        SCOPED_TRACE("two misses allowed: the third loses through the slow-down");
        MundoDeJuego mundo;
        mundo.Campania(Serie(6), 4, TypeOfObjective::NotasPerdidas, 2, 100000.0f);
        Partida p(0.1);
        p.Empezar();
        EXPECT_EQ(p.ui.Contar("MarcarObjetivoCompletado"), 1);
        // With a window of 0.1 s a note is lost once the clock passes its time by that much: the
        // second at 1.6 and the third at 2.1. So 1.95 falls between them and 2.15 just after the
        // third.
        p.AvanzarHasta(1.95);  // notes at 1.0 and 1.5 lost
        EXPECT_FALSE(p.g().perdiste);
        EXPECT_EQ(p.ui.llamadas.back(), "ActualizarNotasPerdidas 2");
        p.AvanzarHasta(2.15);  // the third
        ASSERT_TRUE(p.g().perdiste);
        // perdiste is set at the moment of the loss, but the event waits for the slow-down to
        // finish.
        EXPECT_EQ(p.escena.eventosPerder, 0);
        EXPECT_EQ(p.analytics.Contar("PerdioObjNotasPerdidas LevelNum=Level_1"), 1);
        // The slow-down: time scale and playback speed fall from 1 to 0 over three seconds of real time.
        p.Cuadros(90);
        // 90 frames are 1.5 s, about half of the slow-down, so the scale must be strictly between
        // its ends.
        EXPECT_LT(Time::TimeScale(), 1.0f);
        EXPECT_GT(Time::TimeScale(), 0.0f);
        EXPECT_FLOAT_EQ(static_cast<float>(p.escena.reloj.PlaybackSpeed()), Time::TimeScale());
        EXPECT_EQ(p.escena.eventosPerder, 0);
        // Together with the 90 before, this makes 181 frames, just over three seconds. The time
        // scale must be back at 1 by then, or whatever runs next would stay frozen.
        p.Cuadros(91);
        EXPECT_EQ(p.escena.eventosPerder, 1);
        EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
        EXPECT_FALSE(p.escena.reloj.IsPlaying());
        EXPECT_FALSE(p.renderer.visible);
    }
}

TEST(Flow, EndOfClockWinsOnceWhilePausingEveryFrame) {
    MundoDeJuego mundo;
    mundo.Campania(Serie(2), 4, TypeOfObjective::None, 0, 100000.0f);
    Partida p(0.1);
    p.Empezar();
    p.escena.JugarHastaElFinal(Partida::kDt, 20000);
    ASSERT_TRUE(p.g().ganaste);
    // Pauses made before this point are already in the count, so the check below measures only
    // what the ten extra frames add.
    const int pausas = p.ui.Contar("SwitchUI");
    p.Cuadros(10);
    EXPECT_EQ(p.escena.eventosGanar, 1);
    EXPECT_EQ(p.ui.Contar("SwitchUI"), pausas + 10);  // the end check pauses again each frame
    p.g().Play();
    EXPECT_FALSE(p.escena.reloj.IsPlaying());  // nothing plays after a win
}

TEST(Flow, ClockWritesAreClamped) {
    MundoDeJuego mundo;
    mundo.Campania(Serie(2), 4);
    Partida p(0.1);
    p.Empezar();
    const double dur = p.escena.reloj.Duration();
    // Each pair is the time written and the time read back: below zero gives 0, past the end gives
    // the duration, and a value in range is kept.
    const std::pair<double, double> casos[] = {{-3.0, 0.0}, {dur + 5.0, dur}, {1.25, 1.25}};
    for (auto [escrito, leido] : casos) {
        p.g().Tiempo(escrito);
        EXPECT_DOUBLE_EQ(p.g().Tiempo(), leido);
    }
}

TEST(Flow, ReviveAfterLossByLife) {
    MundoDeJuego mundo;
    std::vector<NotaDePrueba> notas = Serie(3, 1.0, 0.5);
    // This note is far beyond the loss, so there is still something to play after the revive.
    notas.push_back({0, 10.0});
    mundo.Campania(notas, 4, TypeOfObjective::None, 0, 150.0f);
    Partida p(0.1);
    p.Empezar();
    p.Tocar(0, 1.0);
    p.Soltar(0, 1.1);
    p.AvanzarHasta(2.3);  // 1.5 and 2.0 lost: 150 + 50 - 200 = 0
    ASSERT_TRUE(p.g().perdiste);
    EXPECT_EQ(p.analytics.Contar("PerdioPorVida LevelNum=Level_1"), 1);
    // 200 frames are 3.33 s, enough for the three-second slow-down to end and the loss event to
    // fire.
    p.Cuadros(200);
    ASSERT_EQ(p.escena.eventosPerder, 1);
    const double alPerder = p.escena.reloj.Time();
    const float puntos = p.k().puntos;
    p.g().Revivir();
    EXPECT_FALSE(p.g().perdiste);
    // Life returns to the maximum of this level's difficulty, not to the 1000 of the scoring
    // rules.
    EXPECT_FLOAT_EQ(p.k().vida, 150.0f);
    EXPECT_TRUE(p.g().goingBackwards);
    EXPECT_EQ(p.audio.Contar(AudioId::Rebobinar), 1);
    p.Cuadros(72);  // 1.2 s of real time at 60 frames per second
    EXPECT_FALSE(p.g().goingBackwards);
    EXPECT_TRUE(p.escena.reloj.IsPlaying());
    EXPECT_TRUE(p.ui.botonPausaVisible);
    // The clock has already played a frame since the rewind ended, so that frame is taken off to
    // get the point the rewind reached.
    const double rebobinado = alPerder - (p.escena.reloj.Time() - Partida::kDt);
    EXPECT_NEAR(rebobinado, 1.41, 0.03);
    // Notes judged before the loss stay judged; the next ones play on.
    const int perdidas = p.k().cuentaMiss;
    // Tocar runs the clock from the rewound time up to 10.0 before pressing. If the notes lost at
    // 1.5 and 2.0 were judged again on the way, the miss count would grow.
    p.Tocar(0, 10.0);
    EXPECT_EQ(p.k().cuentaMiss, perdidas);
    EXPECT_FLOAT_EQ(p.g().Notas()[3]->precisionToque, 1.0f);
    EXPECT_GT(p.k().puntos, puntos);
}

TEST(Flow, PauseAndResumeRewind) {
    MundoDeJuego mundo;
    // The first note is at 20 s, so neither playing to 5 s nor the rewind meets one.
    mundo.Campania(Serie(2, 20.0), 4);
    Partida p(0.1);
    CameraShake sacudida{0.7f};
    // This shake takes the place of the recorder's door, so the test can read the strength the
    // game writes to it.
    p.Empezar({.cameraShake = &sacudida});
    p.AvanzarHasta(5.0);
    p.g().Pause();
    EXPECT_FALSE(p.escena.reloj.IsPlaying());
    EXPECT_FALSE(p.renderer.visible);
    EXPECT_EQ(sacudida.shakeAmount, 0.0f) << "the camera rests while paused";
    const double t = p.escena.reloj.Time();
    p.Cuadros(30);
    // Frames keep running during the pause, yet the clock must not move at all, hence the exact
    // comparison.
    EXPECT_DOUBLE_EQ(p.escena.reloj.Time(), t);
    p.g().ResumeFromPause();
    EXPECT_FALSE(p.ui.botonPausaVisible);
    p.g().Play();  // a play during the rewind is held back by the start notification
    EXPECT_FALSE(p.escena.reloj.IsPlaying());
    // 72 frames are 1.2 s, the length of the rewind; the clock then plays from about 1.41 s before
    // the pause, near 3.59.
    p.Cuadros(72);
    EXPECT_TRUE(p.escena.reloj.IsPlaying());
    EXPECT_NEAR(p.escena.reloj.Time(), t - 1.41, 0.03);
    EXPECT_EQ(sacudida.shakeAmount, 0.7f) << "the shake comes back with play";
}

TEST(Flow, RailCountInForce) {
    struct Caso {
        int rielesDelNivel;
        bool usuario;
        int esperado;
    } casos[] = {
        {0, true, 4},   // falls back to the definition's default
        {-1, true, 4},
        {6, true, 6},
        {6, false, 3},  // a campaign level takes its difficulty's count
    };
    for (const auto& c : casos) {
        MundoDeJuego mundo;
        mundo.Campania({{0, 1.0}}, 3);
        // The campaign level above always has a difficulty of 3 rails; rielesDelNivel reaches the
        // scene only through a user level. Zero and -1 both mean that the level gives no count,
        // and the scoring rules' 4 applies.
        if (c.usuario) mundo.Usuario({{0, 1.0}}, c.rielesDelNivel);
        Partida p(0.1);
        // Building is enough, with no frame run: the rail count and the per-rail touch state are
        // both settled here and must agree in size.
        p.escena.Construir();
        EXPECT_EQ(p.g().CantidadSeccionesRiel(), c.esperado) << c.rielesDelNivel;
        EXPECT_EQ(p.g().RielesTocados().size(), static_cast<size_t>(c.esperado));
    }
}

}  // namespace
}  // namespace rieles::test
