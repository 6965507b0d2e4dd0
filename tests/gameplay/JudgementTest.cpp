// Presses, holds and releases judged against the hit window, through the input dispatcher.
#include "GameplayFixture.h"

#include "sharing/MngFiles.h"

#include <gtest/gtest.h>

namespace rieles::test {
namespace {

// Records the gameplay manager's note events as text.
struct Eventos {
    std::vector<std::string> log;
    // The listeners capture this, so an Eventos must stay where it was built for as long as the
    // manager can raise events. It records from its construction on, which is why the tests attach
    // it before the touches they check.
    explicit Eventos(MngGameplay& g) {
        g.AlTocarRiel.AddListener([this](int r) { log.push_back("TocarRiel " + std::to_string(r)); });
        g.AlSoltarRiel.AddListener([this](int r) { log.push_back("SoltarRiel " + std::to_string(r)); });
        g.AlFallarNota.AddListener([this](int r) { log.push_back("Fallar " + std::to_string(r)); });
        // std::to_string writes a double with six decimals, so the note at second 1 is logged as
        // "TocarNota 1.000000".
        g.AlTocarNota.AddListener([this](Nota* n) { log.push_back("TocarNota " + std::to_string(n->segundo)); });
        g.AlPerderNota.AddListener([this](Nota* n) { log.push_back("PerderNota " + std::to_string(n->segundo)); });
        g.AlCargarNotaLarga.AddListener([this](Nota*, double) { ++cargas; });
    }
    // rfind with position 0 can match only at the start of a line, so this counts by prefix:
    // "Fallar" covers every rail, "Fallar 2" narrows it to one.
    int Contar(const std::string& prefijo) const {
        int n = 0;
        for (const auto& l : log) n += l.rfind(prefijo, 0) == 0;
        return n;
    }
    // Charges are counted apart from the log, since a hold raises many of them and the exact log
    // comparisons would drown in them.
    int cargas = 0;
};

TEST(PrecisionDeToque, WindowsAndFormula) {
    struct Caso {
        double apuntado, tocado, anticipo, retraso, esperado;
    } casos[] = {
        {1.0, 1.0, 0.1, 0.1, 1.0},    // exact
        {1.0, 1.05, 0.1, 0.1, 0.5},   // late: the late window divides
        {1.0, 0.975, 0.1, 0.2, 0.75}, // early: the early window divides
        {1.0, 1.05, 0.1, 0.2, 0.75},
        {1.0, 1.1, 0.1, 0.1, 0.0},    // at the edge
    };
    // The expected value is one minus the distance over the window of the side the touch fell on:
    // 0.025 s early with an early window of 0.1 gives 1 - 0.25 = 0.75. The tolerance absorbs the
    // rounding of decimals such as 1.05.
    for (const auto& c : casos)
        EXPECT_NEAR(MngGameplay::PrecisionDeToque(c.apuntado, c.tocado, c.anticipo, c.retraso), c.esperado, 1e-6)
            << c.apuntado << " " << c.tocado;
}

TEST(Judgement, StrictWindowAndEarlierCandidate) {
    struct Caso {
        const char* nombre;
        std::vector<NotaDePrueba> notas;
        double tap;
        int indiceTocado;  // -1: nothing hit
        // Compared only for the note at indiceTocado, so the -1.0f of the rows that hit nothing is
        // never read.
        float precision;
        bool fallo;
    } casos[] = {
        {"half the late window", {{1, 2.0}}, 2.05, 0, 0.5f, false},
        {"late edge is outside", {{1, 2.0}}, 2.1, -1, -1.0f, true},
        {"early edge is outside", {{1, 2.0}}, 1.9, -1, -1.0f, true},
        {"earlier of two candidates", {{1, 2.0}, {1, 2.05}}, 2.04, 0, 0.6f, false},
        {"another rail's note", {{2, 2.0}}, 2.0, -1, -1.0f, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        MundoDeJuego mundo;
        mundo.Campania(c.notas, 4);
        Partida p(0.1);
        p.Empezar();
        Eventos ev(p.g());
        // In the two-candidate case the tap at 2.04 is 0.01 s from the second note and 0.04 s from
        // the first. The first still takes it, with 1 - 0.04 / 0.1 = 0.6, and the second must stay
        // untouched.
        p.Tocar(1, c.tap);
        const auto& notas = p.g().Notas();
        for (size_t i = 0; i < notas.size(); ++i) {
            if (static_cast<int>(i) == c.indiceTocado)
                EXPECT_NEAR(notas[i]->precisionToque, c.precision, 1e-4);
            else
                EXPECT_FALSE(notas[i]->Tocada()) << i;
        }
        EXPECT_EQ(ev.Contar("Fallar"), c.fallo ? 1 : 0);
        // The rail reports its touch whether or not a note was hit.
        EXPECT_EQ(ev.Contar("TocarRiel 1"), 1);
    }
}

TEST(Judgement, EmptyTapsInsideAndOutsideTheSong) {
    MundoDeJuego mundo;
    mundo.Campania({{0, 10.0}}, 4);
    Partida p(0.1);
    p.Empezar();
    Eventos ev(p.g());
    // Inside the beat grid (0 .. 119.9375): an empty tap is a miss.
    p.Tocar(2, 1.0);
    p.Soltar(2, 1.1);
    // The order matters too: the miss is raised before the rail's touch, and letting go adds no
    // second miss.
    EXPECT_EQ(ev.log, (std::vector<std::string>{"Fallar 2", "TocarRiel 2", "SoltarRiel 2"}));
    // Outside the grid only the rail is touched.
    p.g().trackBeatTimes = {5.0, 6.0};
    ev.log.clear();
    // 1.5 lies before the first beat of the replaced grid, 5.0, so the same empty press now raises
    // no miss.
    p.Tocar(2, 1.5);
    EXPECT_EQ(ev.log, (std::vector<std::string>{"TocarRiel 2"}));
}

TEST(Judgement, TouchesOutsideTheFanDoNothing) {
    MundoDeJuego mundo;
    mundo.Campania({}, 4);
    Partida p(0.1);
    p.Empezar();
    Eventos ev(p.g());
    const glm::vec3 lejos(0.0f, 0.0f, 1.5f);    // beyond the touchable depth
    const glm::vec3 afuera(0.7f, 0.0f, 0.6f);   // outside the rails' width
    for (glm::vec3 w : {lejos, afuera}) {
        const glm::vec2 s(p.escena.camara.WorldToScreenPoint(w));
        EXPECT_EQ(p.g().BotonMasCercano(s.x, s.y), -1);
        p.escena.Toque(3, s, TouchPhase::Began, Time::UnscaledTime());
        // The touch is only queued until a frame runs, so without this the empty log would prove
        // nothing.
        p.Cuadros(1);
    }
    EXPECT_TRUE(ev.log.empty());
    // The counterpart of the -1 checks: each button's own screen position must map back to its
    // rail.
    for (int r = 0; r < 4; ++r) {
        const glm::vec2 s = p.g().BotonEnPantalla(r);
        EXPECT_EQ(p.g().BotonMasCercano(s.x, s.y), r);
    }
}

TEST(Judgement, TwoFingersOnOneRail) {
    MundoDeJuego mundo;
    mundo.Campania({{1, 3.0}}, 4);
    Partida p(0.1);
    p.Empezar();
    Eventos ev(p.g());
    // A full second early, so this press hits nothing and merely leaves finger 1 holding the rail.
    p.Tocar(1, 2.0, 1);
    p.Tocar(1, 2.98, 2);  // the rail is held: ignored, the note stays untouched
    EXPECT_FALSE(p.g().Notas()[0]->Tocada());
    EXPECT_EQ(ev.Contar("TocarRiel"), 1);
    p.Soltar(1, 2.99, 1);
    // Finger 1 has let go by now, so the same finger that was ignored at 2.98 can press the rail
    // and hit the note exactly.
    p.Tocar(1, 3.0, 2);
    EXPECT_NEAR(p.g().Notas()[0]->precisionToque, 1.0f, 1e-4);
    EXPECT_EQ(ev.Contar("TocarRiel"), 2);
}

TEST(Judgement, SlidingOffARailReleasesItWithoutPressingTheNext) {
    MundoDeJuego mundo;
    mundo.Campania({{2, 3.0}}, 4);
    Partida p(0.1);
    p.Empezar();
    Eventos ev(p.g());
    p.Tocar(1, 2.0, 7);
    // The finger stays down and moves onto rail 2, stamped one frame ahead to match the frame run
    // next.
    p.escena.Toque(7, p.g().BotonEnPantalla(2), TouchPhase::Moved, Time::UnscaledTime() + Partida::kDt);
    p.Cuadros(1);
    EXPECT_EQ(ev.log, (std::vector<std::string>{"Fallar 1", "TocarRiel 1", "SoltarRiel 1"}));
    EXPECT_FALSE(p.g().RielesTocados()[1]);
    EXPECT_FALSE(p.g().RielesTocados()[2]);
    EXPECT_EQ(p.g().EscuchasActivas(), 0u);
}

TEST(Judgement, LongNoteHeldFullyOrReleased) {
    struct Caso {
        const char* nombre;
        double soltarEn;  // seconds after the head; <= 0: held to the end
        bool perdida;
        const char* nivel;
    } casos[] = {
        {"held fully", 0.0, false, "perfect"},
        {"released at 85 %", 1.7, false, "great"},
        {"released at 45 %", 0.9, true, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        MundoDeJuego mundo;
        mundo.Campania({{0, 2.0, 2.0}}, 4);
        Partida p(0.1);
        p.Empezar();
        Eventos ev(p.g());
        p.Tocar(0, 2.0);
        // The note lasts from 2.0 to 4.0. Releasing after 1.7 s ends at 3.7, which is 85 % of it;
        // the full hold runs to 4.2, so the note completes before the finger lifts.
        const double fin = c.soltarEn > 0.0 ? 2.0 + c.soltarEn : 4.2;
        p.Mantener(0, fin);
        p.Soltar(0, fin);
        Nota& n = *p.g().Notas()[0];
        EXPECT_TRUE(n.bloqueada);
        EXPECT_EQ(ev.Contar("PerderNota"), c.perdida ? 1 : 0);
        // The press and the completion (or release past half) each raise AlTocarNota.
        EXPECT_EQ(ev.Contar("TocarNota"), c.perdida ? 1 : 2);
        // The shortest hold here is 0.9 s, so this asks for a charge at least every 0.0225 s on
        // average.
        EXPECT_GT(ev.cargas, 40);
        if (c.nivel) {
            // Stops the test on a missing level, which the next line would dereference.
            ASSERT_TRUE(mundo.def->PrecisionDeNota(n, true));
            EXPECT_EQ(mundo.def->PrecisionDeNota(n, true)->nombreDePrecision, c.nivel);
        }
        if (c.soltarEn <= 0.0) {
            // Exactly the note's length, although the finger stayed down 0.2 s past its end.
            EXPECT_DOUBLE_EQ(n.duracionTocado, 2.0);
        }
        EXPECT_EQ(p.g().EscuchasActivas(), 0u);
    }
}

TEST(Judgement, LongNoteLostBySlidingOff) {
    MundoDeJuego mundo;
    mundo.Campania({{0, 2.0, 2.0}}, 4);
    Partida p(0.1);
    p.Empezar();
    Eventos ev(p.g());
    p.Tocar(0, 2.0, 4);
    // Half a second of a two-second note is 25 %, short of the half that would keep it when the
    // finger slides away.
    p.Mantener(0, 2.5, 4);
    p.escena.Toque(4, p.g().BotonEnPantalla(1), TouchPhase::Moved, Time::UnscaledTime() + Partida::kDt);
    p.Cuadros(1);
    EXPECT_EQ(ev.Contar("PerderNota"), 1);
    EXPECT_EQ(ev.Contar("SoltarRiel 0"), 1);
    EXPECT_FLOAT_EQ(p.g().Notas()[0]->precisionToque, 1.0f);  // keeps the precision of its press
}

TEST(Judgement, PassedNotesAreLostOnceAndHitNotesNever) {
    MundoDeJuego mundo;
    mundo.Campania({{0, 1.0}, {1, 1.5}, {2, 2.0, 1.0}}, 4);
    Partida p(0.1);
    p.Empezar();
    Eventos ev(p.g());
    p.Tocar(1, 1.5);
    p.Tocar(2, 2.0);  // a long note whose head is hit is never lost by the window
    p.Mantener(2, 3.2);
    // Well past the last note, so a note that could be lost twice would show up in the count.
    p.AvanzarHasta(6.0);
    EXPECT_EQ(ev.Contar("PerderNota"), 1);
    // The six decimals of the log make this prefix match the note at 1.0 and not the one at 1.5.
    EXPECT_EQ(ev.Contar("PerderNota 1.0"), 1);
    EXPECT_TRUE(p.g().Notas()[0]->bloqueada);
    // The lower edge stops on the last note, index 2, instead of running past the end of the list.
    EXPECT_EQ(p.g().indiceMenorEnLaZona, 2);
}

TEST(Dispatcher, MouseActsAsFingerMinusOne) {
    // The dispatcher's listeners are static and shared between tests, so the test starts from a
    // clean set.
    MngInputBasico::Reiniciar();
    std::vector<std::string> log;
    MngInputBasico::alDown.AddListener([&](const Touch& t) { log.push_back("down " + std::to_string(t.fingerId)); });
    MngInputBasico::alHold.AddListener([&](const Touch& t) { log.push_back("hold " + std::to_string(t.fingerId)); });
    MngInputBasico::alUp.AddListener([&](const Touch& t) { log.push_back("up " + std::to_string(t.fingerId)); });
    EstadoMouse m;
    m.algunoBajo = m.algunoPresionado = true;
    // Pressed and held are both set in this first frame, yet it must give a down and no hold.
    MngInputBasico::Despachar({}, m, 0.016f);
    m.algunoBajo = false;
    MngInputBasico::Despachar({}, m, 0.016f);
    MngInputBasico::Despachar({}, m, 0.016f);
    m.algunoPresionado = false;
    m.algunoSubio = true;
    MngInputBasico::Despachar({}, m, 0.016f);
    // With a finger on the screen the mouse is ignored.
    Touch t;
    t.fingerId = 3;
    t.phase = TouchPhase::Began;
    // The mouse still reports its release here, so a second "up -1" would appear if it were not
    // ignored.
    MngInputBasico::Despachar(std::span<const Touch>(&t, 1), m, 0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"down -1", "hold -1", "hold -1", "up -1", "down 3"}));
    // The listeners hold a reference to the local log and must be gone before it is destroyed.
    MngInputBasico::Reiniciar();
}

}  // namespace
}  // namespace rieles::test

namespace rieles::test {
namespace {

TEST(Judgement, PressOverTheInterfacePressesNoRail) {
    MundoDeJuego mundo;
    mundo.Campania({{1, 2.0}}, 4);
    Partida p(0.1);
    // Only finger 9 counts as over the interface, so the later tap with finger 3 shows that the
    // finger, not the rail or the time, was refused.
    p.escena.gameplay.punteroSobreUI = [](int finger) { return finger == 9; };
    p.Empezar();
    p.Tocar(1, 2.0, 9);
    EXPECT_FALSE(p.g().Notas()[0]->Tocada());
    EXPECT_FALSE(p.g().RielesTocados()[1]);
    p.Tocar(1, 2.01, 3);
    EXPECT_TRUE(p.g().Notas()[0]->Tocada());
}

TEST(UserLevel, PlaysAWorkingCopySavedToTheLevelFolder) {
    MundoDeJuego mundo;
    mundo.Usuario({{1, 2.0}, {1, 2.0}}, 4);  // two notes at one time merge on the copy only
    Partida p(0.1);
    p.Empezar();
    EXPECT_EQ(p.g().Notas().size(), 1u);
    // The merge left the player's own level with both notes, while the copy being played has one.
    EXPECT_EQ(GlobalData::nivelDeUsuario->notasLevel.size(), 2u);
    EXPECT_NE(p.g().levelData, GlobalData::nivelDeUsuario);
    EXPECT_FALSE(p.g().levelData->strFileName.empty());
    // The copy is a separate level object but points at the same song.
    EXPECT_EQ(p.g().levelData->Song(), mundo.song);
    EXPECT_TRUE(MngFiles::ExisteNivelEnDisco(p.g().levelData->strFileName));
}

}  // namespace
}  // namespace rieles::test
