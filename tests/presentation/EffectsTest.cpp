// Note hit effects: where the particles are fired for each note event, the lost long note's stream and
// burst, and the precision pop-up pool.
#include "gameplay/GameplayFixture.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "gameplay/ComponentesDeGameplay.h"
#include "presentation/RielesDeGameplay.h"
#include "presentation/RielesEnPantalla.h"
#include "presentation/effects/ConstruirEfectos.h"
#include "services/QualityManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace rieles::test {
namespace {

constexpr double kPaso = 1.0 / 60.0;

// A scene run by the engine with the effects built for it, a renderer for their placement, and particle
// systems that fire one plain burst of kBurst particles and stream kRate per second.
struct EscenaConEfectos {
    // A burst adds 7 particles and a streaming frame adds 1, so a test can tell from the change in
    // the particle count which of the two happened.
    static constexpr int kBurst = 7;
    static constexpr float kRate = 30.0f;  // one particle per 60 Hz frame

    // The level is set up before the component that plays it is built, and the scene must exist
    // before the source, the renderer and the effects that refer to it.
    explicit EscenaConEfectos(const std::vector<NotaDePrueba>& notas) {
        mundo.Campania(notas, 4, TypeOfObjective::None, 0, 1e6f);
        EscenaGameplayComponente::Config c;
        c.anticipoPermitido = c.retrasoPermitido = 0.15;
        c.serviciosReales = false;
        auto* comp = GameObject::Create("Gameplay")->AddComponent<EscenaGameplayComponente>(c);
        comp->Construir();
        escena = comp->Escena();
        fuente = std::make_unique<FuenteMngGameplay>(escena->gameplay);
        renderer.gameplay = fuente.get();
        efectos = ConstruirEfectos(escena->gameplay);
        efectos.particulas->gameRielesRenderer = &renderer;
        for (SistemaDeParticulas* s : efectos.particulas->ArrayDeParticulas()) {
            // Both count fields are equal, so the burst is exactly kBurst particles: no delay, one
            // cycle and a probability of 1. This replaces the effects' own settings and keeps the
            // tests independent of their look.
            s->emision.bursts = {{0.0f, kBurst, kBurst, 1, 0.01f, 1.0f}};
            s->emision.rateOverTime = kRate;
        }
        // One frame gives the new components their start and the clock a frame time before a test
        // fires events by hand.
        headless.RunFrame();
    }
    SistemaDeParticulas& Tocada() { return *efectos.particulas->efectosNotaTocada; }
    SistemaDeParticulas& Perdida() { return *efectos.particulas->efectosNotaPerdida; }
    // The place where the renderer would draw a note with this progress on this rail; the fourth
    // column of its matrix is the position. Progress 1 is the zero line.
    glm::vec3 Lugar(float progreso, int riel) const { return glm::vec3(renderer.Transform3DNota(progreso, riel)[3]); }

    // The order of these members matters. The backend needs the world's engine when it is built,
    // and since destruction runs backwards, the renderer goes before the source it points to and
    // the world goes last.
    MundoDeJuego mundo;
    HeadlessBackend headless{mundo.engine, kPaso};
    EscenaGameplay* escena = nullptr;
    std::unique_ptr<FuenteMngGameplay> fuente;
    GameRielesRenderer<NotaPtr> renderer;
    EfectosDeNotas efectos;
};

void ExpectCerca(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Calls the hit handler directly with hand-made notes and compares the place of the burst with
// where the renderer puts the same progress.
TEST(Effects, HitsBurstAtTheZeroLineWhenPerfectElseWhereTheNoteLies) {
    // The level's only note is at 50 s, far enough away that the game itself fires nothing during
    // the test.
    EscenaConEfectos e({{0, 50.0}});
    e.renderer.t = 10.0;
    ValorDePrecision perfecto, tarde;
    perfecto.impactoEnCalculoDePrecision = 1.0f;
    perfecto.colorDePrecision = {1, 0.8f, 0.2f, 1};
    tarde.impactoEnCalculoDePrecision = 0.8f;
    tarde.colorDePrecision = {0.3f, 0.6f, 1, 1};
    struct Caso {
        const char* nombre;
        const ValorDePrecision* nivel;
        double segundo;
        double duracion;
        float progreso;  // where the burst must be
    };
    // The seconds of song between progress 0 and 1, so a note 0.1 s from the current time lies 0.1
    // / v away from the zero line. At t = 10 a note due at 9.9 has passed the line and one due at
    // 10.1 has not reached it. The perfect note, due at 10.05, still bursts on the line itself.
    const float v = static_cast<float>(e.renderer.TiempoFuturoMostrado());
    const Caso casos[] = {
        {"perfect", &perfecto, 10.05, 0.0, 1.0f},
        {"late", &tarde, 9.9, 0.0, 1.0f + 0.1f / v},
        {"early", &tarde, 10.1, 0.0, 1.0f - 0.1f / v},
        {"long note press", &tarde, 10.1, 1.0, 1.0f},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Nota n(0.6f, c.segundo, c.duracion);
        n.posicion = 2;
        n.tipoDePrecision = c.nivel;
        const auto antes = e.Tocada().emisiones;
        e.efectos.particulas->AlTocarNota(&n);
        EXPECT_EQ(e.Tocada().emisiones, antes + 1);
        ExpectCerca(e.Tocada().ultimaPosicion, e.Lugar(c.progreso, 2));
        EXPECT_EQ(e.Tocada().ColorInicial(), c.nivel->colorDePrecision);
    }
    // Late and early lie on opposite sides of the zero line.
    const float z0 = e.Lugar(1.0f, 2).z;
    // The two offsets from the line have opposite signs exactly when their product is negative.
    EXPECT_LT((e.Lugar(1.0f + 0.1f / v, 2).z - z0) * (e.Lugar(1.0f - 0.1f / v, 2).z - z0), 0.0f);
    e.efectos.particulas->AlTocarNota(nullptr);
    // A null note is ignored: the count stays at one emission for each of the four cases.
    EXPECT_EQ(e.Tocada().emisiones, 4);
}

// Besides the common hit system there are systems tied to single precision levels. Low quality
// drops those extras, while the common burst still fires at either setting.
TEST(Effects, PerPrecisionFlourishIsSkippedAtLowQuality) {
    EscenaConEfectos e({{0, 50.0}});
    const auto& def = e.escena->gameplay.Definicion();
    SistemaDeParticulas& extra = *e.efectos.particulas->efectosSegunPrecision[0];
    e.efectos.particulas->InicializarPartSys();  // the slot's colour follows its level
    EXPECT_EQ(extra.ColorInicial(), def.valorDePrecisions[0].colorDePrecision);
    Nota n(0.1f, 1.0, 0.0);
    n.tipoDePrecision = &def.valorDePrecisions[0];
    // The quality is a global setting, so it is put back after the loop for the tests that follow.
    const auto guardada = QualityManager::currentSettings;
    for (auto [calidad, esperadas] : {std::pair{GraphicsQuality::High, 1}, {GraphicsQuality::Low, 0}}) {
        QualityManager::currentSettings = calidad;
        const auto antes = extra.emisiones, antesTocada = e.Tocada().emisiones;
        e.efectos.particulas->AlTocarNota(&n);
        EXPECT_EQ(extra.emisiones - antes, esperadas);
        EXPECT_EQ(e.Tocada().emisiones - antesTocada, 1);
    }
    QualityManager::currentSettings = guardada;
    // A level without a system of its own must not set off another level's.
    n.tipoDePrecision = &def.valorDePrecisions[3];  // "bad": no slot of its own
    const auto antes = extra.emisiones;
    e.efectos.particulas->AlTocarNota(&n);
    EXPECT_EQ(extra.emisiones, antes);
}

// A tap that met no note has only a rail to go by. Rail -1 means there is none, and nothing is
// fired.
TEST(Effects, EmptyTapFiresBothSystemsInTheMissColourAtTheZeroLine) {
    EscenaConEfectos e({{0, 50.0}});
    e.efectos.particulas->AlFallarNota(-1);
    EXPECT_EQ(e.Tocada().emisiones + e.Perdida().emisiones, 0);
    e.efectos.particulas->AlFallarNota(3);
    EXPECT_EQ(e.Tocada().emisiones, 1);
    EXPECT_EQ(e.Perdida().emisiones, 1);
    ExpectCerca(e.Perdida().ultimaPosicion, e.Lugar(1.0f, 3));
    // A precision of -1 looks up the miss level, whose colour the hit system takes on for this
    // burst.
    EXPECT_EQ(e.Tocada().ColorInicial(), e.escena->gameplay.Definicion().PrecisionDeNota(-1.0f, true)->colorDePrecision);
}

// The second argument is how long the note has been held. At 0 nothing streams, so the press burst
// has its frame to itself.
TEST(Effects, HeldLongNoteStreamsFromItsSecondFrame) {
    EscenaConEfectos e({{0, 50.0, 2.0}});
    Nota n(0.1f, 1.0, 2.0);
    e.efectos.particulas->AlCargarNotaLarga(&n, 0.0);
    EXPECT_EQ(e.Tocada().emisiones, 0);
    e.efectos.particulas->AlCargarNotaLarga(&n, 0.016);
    // 30 × 1/60 × 0.5 is 0.25 of a particle, and rounding up makes it one.
    EXPECT_EQ(e.Tocada().particulasEmitidas, 1);  // ceil(30 × 1/60 × 0.5)
    ExpectCerca(e.Tocada().ultimaPosicion, e.Lugar(1.0f, 0));
}

// The amount is rate × dt, multiplied by the factor 0.5 only for the tail of a long note, then
// rounded up. At 600 per second a simple note gets 10 and a tail 5. A rate of 0 stays 0 and is not
// raised to one.
TEST(Effects, StreamCountsRoundUpAndHalveForTheHeldTail) {
    struct Caso {
        float rate, dt;
        TipoDeNota tipo;
        int cantidad;
    };
    const Caso casos[] = {{30, 1 / 60.f, TipoDeNota::ColaDeLarga, 1}, {30, 1 / 60.f, TipoDeNota::Larga, 1},
                          {600, 1 / 60.f, TipoDeNota::ColaDeLarga, 5}, {600, 1 / 60.f, TipoDeNota::Simple, 10},
                          {0, 1 / 60.f, TipoDeNota::Simple, 0}};
    for (const auto& c : casos)
        EXPECT_EQ(ControladorParticulasPorNotas::CantidadPorTiempo(c.rate, c.dt, 0.5f, c.tipo), c.cantidad) << c.rate;
}

// Drives one system through its controller at 0.025 s a frame. The first burst waits 0.1 s and
// then fires at about 0.1, 0.15 and 0.2 s; the second has a probability of 0, so a single firing
// of it would add 100 particles and show at once.
TEST(Effects, TimedBurstsWaitTheirDelayRepeatTheirCyclesAndKeepTheirOdds) {
    MundoDeJuego mundo;
    HeadlessBackend headless{mundo.engine, 0.025};
    auto* s = GameObject::Create("Sistema")->AddComponent<SistemaDeParticulas>();
    s->forma.tipo = TipoDeForma::Cono;
    s->emision.bursts = {{0.1f, 3, 3, 3, 0.05f, 1.0f}, {0.0f, 100, 100, 4, 0.01f, 0.0f}};
    headless.RunFrame();
    // The controller takes over a system that is fired by events: it turns looping off and sets
    // the shape's radius.
    ControladorParticulasPorNotas c(s, 0.5f, 0.25f);
    EXPECT_FALSE(s->loop);
    EXPECT_EQ(s->forma.radio, 0.25f);
    c.EmitirPorBurst({1, 2, 3}, {0, 0, 0}, {1, 1, 1}, TipoDeNota::Simple);
    std::vector<std::int64_t> porCuadro;
    for (int i = 0; i < 12; ++i) {
        headless.RunFrame();
        // These are running totals, not amounts per frame.
        porCuadro.push_back(s->particulasEmitidas);
    }
    // Nothing before 0.1 s, then three cycles 0.05 s apart; the burst with no chance never fires.
    EXPECT_EQ(porCuadro[1], 0);
    // 3 cycles of 3 particles; 12 frames cover 0.3 s, enough for the last cycle.
    EXPECT_EQ(porCuadro.back(), 9);
    EXPECT_EQ(s->emisiones, 3);
    ExpectCerca(s->ultimaPosicion, {1, 2, 3});
    EXPECT_EQ(s->forma.rotacion, glm::vec3(-90, 0, 0));  // a cone points its emission up
}

// A system played by itself, without a controller. The step of 0.125 s is exact in binary, so
// eight frames make exactly one loop and no rounding shifts the burst into another frame.
TEST(Effects, PlayingSystemRepeatsItsBurstsEachLoopAndEmitsItsRateUntilStopped) {
    MundoDeJuego mundo;
    HeadlessBackend headless{mundo.engine, 0.125};
    auto* s = GameObject::Create("Bonus")->AddComponent<SistemaDeParticulas>();
    // Half particles must be carried over between frames; rounding each frame up would give 8 in a
    // second instead of 4.
    s->emision.rateOverTime = 4.0f;  // half a particle a frame
    s->emision.bursts = {{0.0f, 10, 10, 1, 0.01f, 1.0f}};
    s->duracion = 1.0f;
    headless.RunFrame();
    s->Play();
    // The burst at time 0 goes out within Play itself, before any frame has run.
    EXPECT_EQ(s->particulasEmitidas, 10);
    headless.RunFrames(8);  // one second: the rate's 4 and the next loop's burst
    // 10 from Play, 4 from the rate and 10 from the burst that opens the second loop.
    EXPECT_EQ(s->particulasEmitidas, 24);
    s->Stop();
    headless.RunFrames(8);
    EXPECT_EQ(s->particulasEmitidas, 24);
}

// In the editor a lost long note does not stream over time: its whole length is covered at once,
// in steps of 0.1 s. A note from 1.0 to 1.35 s gets four emissions, as the next step, 1.4, is past
// its end.
TEST(Effects, ErasedLongNoteEmitsFourTimesInOneFrame) {
    EscenaConEfectos e({{0, 50.0}});
    // The mode is a static shared by all tests, so it is set back to playing at the end.
    MngGameplay::elegirModoDeJuego = ModoDeJuego::Editando;
    Nota n(0.1f, 1.0, 0.35);
    n.posicion = 1;
    e.efectos.particulas->AlPerderNota(&n);
    EXPECT_EQ(e.Perdida().emisiones, 1 + 4);  // the loss burst, then 1.0, 1.1, 1.2 and 1.3 s
    // Each of the four steps adds one particle to the 7 of the loss burst.
    EXPECT_EQ(e.Perdida().particulasEmitidas, EscenaConEfectos::kBurst + 4);
    EXPECT_TRUE(e.renderer.Invertir());  // editing shows the rails reversed
    // The last emission is the one that stays recorded, so the place to compare is that of 1.3 s.
    ExpectCerca(e.Perdida().ultimaPosicion, e.Lugar(e.renderer.ProgresoDeTiempo(1.3), 1));
    MngGameplay::elegirModoDeJuego = ModoDeJuego::Jugando;
}

// Nobody plays the note, which runs from 2.0 to 3.5 s on rail 1. With a late window of 0.15 s it
// is lost at about 2.15 s, streams from there and bursts once more when its end comes.
TEST(Effects, LostLongNoteStreamsAtTheLateLineUntilItsEndThenBursts) {
    EscenaConEfectos e({{1, 2.0, 1.5}});
    auto& g = e.escena->gameplay;
    e.headless.RunUntil([&] { return e.Perdida().emisiones > 0; }, 100000);
    const double perdidaEn = g.Tiempo();
    ASSERT_NEAR(perdidaEn, 2.15, 0.05);  // lost once it passed the late window
    // The late line is where a note lies once it is 0.15 s overdue. That offset from the current
    // time is constant, so the place is worked out once and holds for the whole stream.
    const glm::vec3 lineaTardia = e.Lugar(e.renderer.ProgresoDeTiempo(perdidaEn - g.retrasoPermitido), 1);
    int stream = 0;
    // Read after the loss burst, so its 7 particles are not taken for the closing burst in the
    // first round of the loop.
    std::int64_t ultimas = e.Perdida().particulasEmitidas;
    // The limit of 4.0 s ends the loop even if the closing burst never comes; the checks below
    // then fail.
    while (g.Tiempo() < 4.0) {
        e.headless.RunFrame();
        const auto nuevas = e.Perdida().particulasEmitidas - ultimas;
        ultimas = e.Perdida().particulasEmitidas;
        if (nuevas == 1) ++stream;
        // Leaves before the position check in the loop, so the closing burst's position is checked
        // after it.
        if (nuevas == EscenaConEfectos::kBurst) break;
        ExpectCerca(e.Perdida().ultimaPosicion, lineaTardia);
    }
    EXPECT_GE(g.Tiempo(), 3.5);
    // One particle per frame from about 2.15 to 3.5 s is some 81 frames; the tolerance of 2 allows
    // for the frames at either end.
    EXPECT_NEAR(stream, (3.5 - perdidaEn) * 60.0, 2.0);
    ExpectCerca(e.Perdida().ultimaPosicion, lineaTardia);
    const auto final = e.Perdida().particulasEmitidas;
    e.headless.RunFrames(10);
    // Once the closing burst is out the note is finished, and ten more frames must add nothing.
    EXPECT_EQ(e.Perdida().particulasEmitidas, final);
}

// Plays a whole level with the perfect bot, so the effects are reached through the game's own
// events and not by calling their handlers.
TEST(Effects, BotRunOfALevelFiresAHitPerNoteAndNoLoss) {
    std::vector<NotaDePrueba> notas;
    // Notes go round the four rails from 1.0 to 12.6 s, and every fifth one, i = 4, 9 up to 29, is
    // a long note of 0.3 s: six in all.
    for (int i = 0; i < 30; ++i) notas.push_back({i % 4, 1.0 + 0.4 * i, i % 5 == 4 ? 0.3 : 0.0});
    MundoDeJuego mundo;
    mundo.Campania(notas, 4, TypeOfObjective::None, 0, 1e6f);
    HeadlessBackend headless{mundo.engine, kPaso};
    EscenaGameplayComponente::Config c;
    c.anticipoPermitido = c.retrasoPermitido = 0.15;
    c.serviciosReales = false;
    c.bot = BotAutoplay::Opciones{.perfecto = true};
    auto* comp = GameObject::Create("Gameplay")->AddComponent<EscenaGameplayComponente>(c);
    comp->Construir();
    EscenaGameplay& escena = *comp->Escena();
    FuenteMngGameplay fuente(escena.gameplay);
    GameRielesRenderer<NotaPtr> renderer;
    renderer.gameplay = &fuente;
    EfectosDeNotas efectos = ConstruirEfectos(escena.gameplay);
    efectos.particulas->gameRielesRenderer = &renderer;
    int toques = 0;
    escena.gameplay.AlTocarNota.AddListener([&](Nota*) { ++toques; });
    headless.RunUntil([&] { return escena.gameplay.ganaste; }, 100000);
    ASSERT_TRUE(escena.gameplay.ganaste);
    // Every hit event (a long note's press and its completion) fires the hit system; nothing is lost.
    EXPECT_EQ(toques, 30 + 6);
    // At least, not equal: the tails of held notes stream through the same system and add
    // emissions of their own.
    EXPECT_GE(efectos.particulas->efectosNotaTocada->emisiones, toques);
    EXPECT_EQ(efectos.particulas->efectosNotaPerdida->emisiones, 0);
    // 30 pop-ups 0.4 s apart never need more than the pool's ten texts.
    EXPECT_EQ(efectos.precision->textsUI.size(), 10u);
}

// Twelve judgements are more than the pool's ten texts, so a text taken for each of them would run
// through the pool; one text per rail leaves a single active one.
TEST(Effects, EachRailHasOneTextANewJudgementReplacesItsOld) {
    EscenaConEfectos e({{0, 50.0}});
    auto& pool = e.efectos.precision->textsUI;
    ASSERT_EQ(pool.size(), 10u);
    const auto& def = e.escena->gameplay.Definicion();
    Nota n(0.1f, 1.0, 0.0);
    n.posicion = 2;
    n.tipoDePrecision = &def.valorDePrecisions[1];
    // Judgements on one rail, one a frame: always the rail's one text, restarted, never a pile.
    for (int i = 0; i < 12; ++i) {
        e.efectos.precision->AlTocarNota(&n);
        e.headless.RunFrame();
    }
    EXPECT_EQ(pool.size(), 10u);
    int activos = 0;
    for (auto* p : pool) activos += p->gameObject()->ActiveSelf() ? 1 : 0;
    EXPECT_EQ(activos, 1);
    TextoEmergente* t = e.efectos.precision->TextoDeRiel(2);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->gameObject()->ActiveSelf());
    EXPECT_EQ(t->color, def.valorDePrecisions[1].colorDePrecision);
    EXPECT_FALSE(t->texto.empty());
    // It stands above the rail's hit line, on the rail's column.
    const glm::vec3 linea = e.escena->camara.WorldToScreenPoint(glm::vec3(
        e.escena->gameplay.posicionTiempoCero.value_or(glm::mat4(1.0f)) *
        glm::vec4(RielesEnPantalla::LocalDeRiel(e.escena->gameplay, 2, e.efectos.precision->zTexto), 1.0f)));
    // Within a pixel of the column. Screen y grows upwards here, so a larger y is higher up.
    EXPECT_NEAR(t->posicionPantalla.x, linea.x, 1.0f);
    EXPECT_GT(t->posicionPantalla.y, linea.y);
    // A long note's press shows nothing; its loss shows the miss level on its rail's text.
    Nota larga(0.1f, 1.0, 1.0);
    // This note has no precision level set. Its press must leave the text as the last judgement
    // coloured it.
    larga.posicion = 2;
    e.efectos.precision->AlTocarNota(&larga);
    EXPECT_EQ(t->color, def.valorDePrecisions[1].colorDePrecision);
    // 60 frames are one second, long enough for the pop to finish and switch its text off.
    e.headless.RunFrames(60);
    for (auto* p : pool) EXPECT_FALSE(p->gameObject()->ActiveSelf()) << "the pop ends by itself";
    e.efectos.precision->AlPerderNota(&larga);
    // The same text object comes back to life for the loss, which shows that a finished pop stays
    // bound to its rail.
    EXPECT_TRUE(t->gameObject()->ActiveSelf());
    EXPECT_EQ(t->color, def.PrecisionDeNota(-1.0f, true)->colorDePrecision);
}

}  // namespace
}  // namespace rieles::test
