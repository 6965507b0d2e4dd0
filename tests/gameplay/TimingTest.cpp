// The player's audio and visual offsets: presses judged against the song as heard, notes drawn ahead for
// the display, values kept in the settings within ±500 ms.
#include "GameplayFixture.h"

#include "engine/core/Settings.h"
#include "gameplay/Desfases.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rieles::test {
namespace {

// The judged error is tap minus note minus offset: 2.13 − 2.0 − 0.040 is 90 ms late, which gives
// 0.1. Across the table precision drops by 0.1 for each 10 ms of error, early or late, so a press
// on the clock with a 40 ms offset counts as 40 ms early and gets 0.6.
TEST(Desfases, AudioOffsetMovesJudgementNotTheLevel) {
    struct Caso {
        const char* nombre;
        double offsetMs;
        double tap;        // clock time of the press
        float precision;   // of the note at 2.0; -1: not hit
    } casos[] = {
        {"no offset, 40 ms late", 0.0, 2.04, 0.6f},
        {"40 ms offset, pressed as heard", 40.0, 2.04, 1.0f},
        {"40 ms offset, 90 ms late as heard", 40.0, 2.13, 0.1f},
        {"-30 ms offset, pressed as heard", -30.0, 1.97, 1.0f},
        {"40 ms offset, on the clock is early", 40.0, 2.0, 0.6f},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        MundoDeJuego mundo;
        mundo.Campania({{1, 2.0}}, 4);
        Partida p(0.1);
        Desfases{c.offsetMs, 0.0}.Aplicar(p.g());
        p.Empezar();
        p.Tocar(1, c.tap);
        const Nota& n = *p.g().Notas()[0];
        EXPECT_NEAR(n.precisionToque, c.precision, 1e-4);
        EXPECT_DOUBLE_EQ(n.segundo, 2.0) << "the level is untouched";
        const auto r = p.escena.Resultado();
        ASSERT_EQ(r.tiempos.golpes, 1);
        EXPECT_NEAR(r.tiempos.mediaMs, (c.tap - 2.0) * 1000.0 - c.offsetMs, 0.5) << "errors are as judged";
        EXPECT_DOUBLE_EQ(r.offsetAudioMs, c.offsetMs);
    }
}

TEST(Desfases, NoteIsLostOnlyWhenItsHeardTimePasses) {
    MundoDeJuego mundo;
    mundo.Campania({{1, 2.0}}, 4);
    Partida p(0.1);
    Desfases{60.0, 0.0}.Aplicar(p.g());
    p.Empezar();
    p.AvanzarHasta(2.15);
    EXPECT_FALSE(p.g().Notas()[0]->bloqueada) << "2.15 on the clock is 2.09 as heard: still in the window";
    // 2.2 on the clock is 2.14 as heard, past the window, so the note is now locked as lost.
    p.AvanzarHasta(2.2);
    EXPECT_TRUE(p.g().Notas()[0]->bloqueada);
}

TEST(Desfases, NotesAreDrawnAtTheHeardClockAheadByTheVisualOffset) {
    MundoDeJuego mundo;
    mundo.Campania({{1, 2.0}}, 4);
    Partida p(0.1);
    Desfases{40.0, 25.0}.Aplicar(p.g());
    p.Empezar();
    p.AvanzarHasta(1.0);
    // The two offsets pull in opposite directions: at 1.0 the drawn time is 1.0 − 0.040 + 0.025 =
    // 0.985. The expectation starts from Tiempo() because the frame steps need not stop exactly on
    // 1.0.
    EXPECT_NEAR(p.g().TiempoVisible(), p.g().Tiempo() - 0.040 + 0.025, 1e-12);
}

TEST(Desfases, TheBotsPerfectRunWinsWithAnOffset) {
    MundoDeJuego mundo;
    std::vector<NotaDePrueba> notas;
    // Forty notes cycle over the four rails every 0.25 s, the last at 10.75. Each seventh is held
    // for 0.2 s, which ends before the next note starts.
    for (int i = 0; i < 40; ++i) notas.push_back({i % 4, 1.0 + 0.25 * i, i % 7 == 6 ? 0.2 : 0.0});
    mundo.Campania(notas, 4, TypeOfObjective::None, 0, 1000.0f);
    Partida p(0.05);
    // With −120 ms a press right on the clock would be judged 120 ms late, so a perfect run needs
    // the bot to press 120 ms before each note's clock time.
    Desfases{-120.0, 0.0}.Aplicar(p.g());
    p.escena.UsarBot({});
    p.Empezar();
    p.escena.JugarHastaElFinal(Partida::kDt, 20000);
    const auto r = p.escena.Resultado();
    EXPECT_TRUE(r.gano);
    EXPECT_EQ(r.notasPorPrecision.front(), (std::pair<std::string, int>{"perfect", 40}));
    EXPECT_LT(std::abs(r.tiempos.mediaMs), 0.01);
}

TEST(Desfases, StoredWithinFiveHundredMilliseconds) {
    // Settings are shared by the whole process, so they are emptied before and after; otherwise a
    // leftover key would upset the HasKey check below.
    Settings::DeleteAll();
    std::string why;
    for (double ms : {-500.0, 0.0, 12.5, 500.0}) EXPECT_TRUE(Desfases::Validar(ms, &why)) << ms;
    // NaN compares false with everything, so a plain test for being below −500 or above 500 would
    // let it through; it has to be refused like the infinite value.
    for (double ms : {-500.5, 501.0, std::nan(""), HUGE_VAL}) {
        EXPECT_FALSE(Desfases::GuardarAudio(ms, &why)) << ms;
        EXPECT_NE(why.find("500"), std::string::npos) << why;
    }
    EXPECT_FALSE(Settings::HasKey(Desfases::kClaveAudio)) << "a refused value is not stored";
    ASSERT_TRUE(Desfases::GuardarAudio(42.0, &why));
    ASSERT_TRUE(Desfases::GuardarVisual(-8.0, &why));
    // Reloading first makes the reads below depend on what was stored, not on values still held in
    // memory.
    Settings::Reload();
    EXPECT_DOUBLE_EQ(Desfases::Guardados().audioMs, 42.0);
    EXPECT_DOUBLE_EQ(Desfases::Guardados().visualMs, -8.0);
    // A value outside the range or of another kind in the file reads as no offset.
    Settings::SetFloat(Desfases::kClaveAudio, 9000.0f);
    Settings::SetString(Desfases::kClaveVisual, "soon");
    EXPECT_DOUBLE_EQ(Desfases::Guardados().audioMs, 0.0);
    EXPECT_DOUBLE_EQ(Desfases::Guardados().visualMs, 0.0);
    Settings::DeleteAll();
}

// Practice rate: the clock runs at the rate and the windows are real times, so the same real-time error
// gives the same precision and the bot's perfect run wins at every rate.
TEST(Ritmo, ClockAndWindowsFollowTheRate) {
    for (double ritmo : {0.5, 1.0, 1.5}) {
        SCOPED_TRACE(ritmo);
        {
            MundoDeJuego mundo;
            mundo.Campania({{1, 2.0}, {2, 3.0}}, 4);
            Partida p(0.1);
            p.g().ritmo = ritmo;
            Desfases{30.0, 0.0}.Aplicar(p.g());
            p.Empezar();
            // Both clocks are sampled after the start, so their later differences cover the same
            // stretch of play and their ratio is the rate.
            const double inicio = Time::UnscaledTime();
            const double reloj0 = p.escena.reloj.Time();
            // 60 ms of real time late, as heard: 60 ms × rate of song time, plus the offset at the rate.
            const double t = 2.0 + (0.030 + 0.060) * ritmo;
            p.AvanzarHasta(t);
            // The frames may not stop exactly on t, so the press gets its own real timestamp: the
            // song time still missing, divided by the rate. At rate 0.5, t is 2.045 and a gap of
            // 0.01 s of song is 0.02 s of real time.
            p.escena.TocarRiel(1, 1, Time::UnscaledTime() + (t - p.escena.reloj.Time()) / ritmo);
            p.Cuadros(1);
            // 60 ms of real error gives 0.4 at each rate. A window measured in song time would
            // give a different precision at 0.5 and at 1.5.
            EXPECT_NEAR(p.g().Notas()[0]->precisionToque, 0.4f, 1e-3);
            EXPECT_NEAR((p.escena.reloj.Time() - reloj0) / (Time::UnscaledTime() - inicio), ritmo, 0.02);
        }
        // The block above has ended, so its world and game are destroyed before this second pair
        // is built.
        MundoDeJuego mundo;
        std::vector<NotaDePrueba> notas;
        // Notes are 0.3 s apart and each sixth is held for 0.4 s, so the bot must press the next
        // rail while still holding. The same rail comes back only after 1.2 s.
        for (int i = 0; i < 40; ++i) notas.push_back({i % 4, 1.0 + 0.3 * i, i % 6 == 5 ? 0.4 : 0.0});
        mundo.Campania(notas, 4, TypeOfObjective::None, 0, 1000.0f);
        Partida p(0.05);
        p.g().ritmo = ritmo;
        p.escena.UsarBot({});
        p.Empezar();
        p.escena.JugarHastaElFinal(Partida::kDt, 40000);
        const auto r = p.escena.Resultado();
        EXPECT_TRUE(r.gano);
        EXPECT_EQ(r.notasPorPrecision.front(), (std::pair<std::string, int>{"perfect", 40}));
        EXPECT_LT(r.maxDiferenciaPrecisionMs, 0.01);
    }
    std::string why;
    // Accepted rates run from 0.5 to 1.5 in steps of 0.05. Values such as 0.55 have no exact
    // binary form, so the step check has to allow for rounding.
    for (double ok : {0.5, 0.55, 0.95, 1.0, 1.25, 1.5}) EXPECT_TRUE(MngGameplay::ValidarRitmo(ok, &why)) << ok;
    // 0.45 and 1.55 sit on a step but outside the range, while 0.52 is inside the range but
    // between steps.
    for (double no : {0.45, 0.52, 1.55, 2.0, std::nan("")}) EXPECT_FALSE(MngGameplay::ValidarRitmo(no, &why)) << no;
    EXPECT_NE(why.find("0.05"), std::string::npos);
}

}  // namespace
}  // namespace rieles::test
