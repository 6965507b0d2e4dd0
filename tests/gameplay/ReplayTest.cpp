// Replays: a run's input kept and played back through the same dispatch comes to the same judgement of every
// note and the same score; the file reader is strict.
#include "GameplayFixture.h"

#include "gameplay/replay/CarpetaDeRepeticiones.h"
#include "gameplay/replay/GrabadorDeRepeticion.h"
#include "support/TestSupport.h"

#include <cmath>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

namespace rieles::test {
namespace {

// Plays small levels while GrabadorDeRepeticion records them, then lets ReproductorDeRepeticion
// drive a newly built scene from the recording and compares judgements, score and outcome. The
// recorder starts after Construir and before the first frame, and finishes while its scene still
// exists. On playback Empezar may refuse the level, and Coincide is asked once Terminada is true.
// Constant-step runs replay with pasoFijo; window-like runs use one stored step per frame, with
// AntesDelCuadro ahead of each frame. The last two tests cover the folder of recordings and what
// the reader refuses.
std::vector<NotaDePrueba> NivelMixto(int n) {
    std::vector<NotaDePrueba> v;
    // Rails go 0, 3, 2, 1 and repeat, 0.37 s apart, and every fifth note is held for 0.6 s. The
    // note at i = 4 is held on rail 0 from 2.48 to 3.08 while i = 5 arrives on rail 3 at 2.85, so
    // holds overlap notes of other rails; rail 0 is next needed at 3.96.
    for (int i = 0; i < n; ++i) v.push_back({(i * 3) % 4, 1.0 + 0.37 * i, i % 5 == 4 ? 0.6 : 0.0});
    return v;
}

// Plays the level with `jugar` driving the frames while recording, then plays the replay into a new scene
// at the same frame step; returns whether it matched (and the replay).
struct Grabado {
    Repeticion rep;
    ResultadoDePartida original;
};

// jugar must advance the scene by this same dt, since dt goes into the header as pasoFijo and is
// the step Reproducir uses later. The bot, when there is one, is set before Construir.
template <class Jugar>
Grabado Grabar(const std::vector<NotaDePrueba>& notas, float dt, Jugar jugar, std::optional<BotAutoplay::Opciones> bot = {}) {
    MundoDeJuego mundo;
    // The very large maximum life keeps missed notes from ending the run early.
    mundo.Campania(notas, 4, TypeOfObjective::None, 0, 100000.0f);
    Partida p(0.12);
    if (bot) p.escena.UsarBot(*bot);
    p.Construir();
    GrabadorDeRepeticion g;
    Repeticion cabecera;
    cabecera.campania = 0;
    cabecera.pasoFijo = dt;
    g.Empezar(p.escena, cabecera);
    jugar(p);
    // Braced initialisers are evaluated left to right, so the recording is closed before the
    // result is read, and both are taken before p is destroyed on return.
    Grabado r{g.Terminar(p.escena), p.escena.Resultado()};
    return r;
}

// Plays a replay into a fresh scene of the same level; the per-note precision and the result.
struct Reproducido {
    bool coincide = false;
    std::string why;
    ResultadoDePartida resultado;
    std::vector<float> precisiones;
};

Reproducido Reproducir(const std::vector<NotaDePrueba>& notas, const Repeticion& rep) {
    MundoDeJuego mundo;
    mundo.Campania(notas, 4, TypeOfObjective::None, 0, 100000.0f);
    Partida p(0.5);  // the replay's windows replace these
    p.Construir();
    ReproductorDeRepeticion rr(rep);
    Reproducido out;
    // On a refusal coincide stays false, why carries the reason, and the result and the precisions
    // stay at their defaults; the moved-note case below relies on this.
    if (!rr.Empezar(p.escena, &out.why)) return out;
    // pasoFijo was filled from a float widened to double, so narrowing it again gives back exactly
    // the step of the recording.
    const float dt = static_cast<float>(rep.pasoFijo);
    while (!rr.Terminada()) p.escena.Cuadro(dt);
    out.coincide = rr.Coincide(p.escena, &out.why);
    out.resultado = p.escena.Resultado();
    // Kept in the order of the level's notes so that the list can be compared entry by entry with
    // the one taken from the original run.
    for (const auto& n : p.g().Notas()) out.precisiones.push_back(n->precisionToque);
    return out;
}

TEST(Replay, HumanBotRunIsReproducedAtEveryFrameRate) {
    const auto notas = NivelMixto(90);
    // A frame lasts about 33 ms at 30 fps and about 4 ms at 240, so the presses fall at quite
    // different places within their frames.
    for (float fps : {30.0f, 60.0f, 240.0f}) {
        SCOPED_TRACE(fps);
        std::vector<float> originales;
        const float dt = 1.0f / fps;
        Grabado g = Grabar(notas, dt, [&](Partida& p) {
            // The last hold ends near 34.5 s, some 8300 frames at 240 fps plus the entrance; the
            // limit of 200000 only stops a run that would not end.
            p.escena.JugarHastaElFinal(dt, 200000);
            // Copied inside the callback because the Partida is local to Grabar and is gone once
            // it returns.
            for (const auto& n : p.g().Notas()) originales.push_back(n->precisionToque);
        }, BotAutoplay::Opciones{.perfecto = false, .sigma = 0.05, .semilla = 11});
        ASSERT_TRUE(g.original.gano);
        // A press and a release for each of the 90 notes would make 180 events; the floor of 150
        // makes sure the comparison below rests on a well-filled recording.
        ASSERT_GT(g.rep.eventos.size(), 150u);
        // Written and read back, then played.
        std::string why;
        auto leida = Repeticion::Leer(g.rep.Escribir(), &why);
        ASSERT_TRUE(leida) << why;
        const Reproducido r = Reproducir(notas, *leida);
        EXPECT_TRUE(r.coincide) << r.why;
        // The floats are compared without tolerance: a press replayed at a slightly different time
        // would already show here, even if it earned the same level and score.
        EXPECT_EQ(r.precisiones, originales) << "every note judged the same";
        EXPECT_EQ(r.resultado.puntos, g.original.puntos);
        EXPECT_EQ(r.resultado.maxCombo, g.original.maxCombo);
        EXPECT_EQ(r.resultado.notasPorPrecision, g.original.notasPorPrecision);
        // Held fingers at the frame's time are left to the frame's rule: few frames are stored whole.
        EXPECT_LT(leida->cuadrosExplicitos.size(), 5u);
    }
}

// A press, hold and release takes three states: bajo with presionado on the way down, presionado
// alone while held, subio alone on the way up. The caller gives a time for the down and up states;
// the held one passes 0.0.
EstadoMouse Raton(glm::vec2 posicion, bool bajo, bool subio, bool presionado, double tiempo) {
    EstadoMouse m;
    m.posicion = posicion;
    m.algunoBajo = bajo;
    m.algunoSubio = subio;
    m.algunoPresionado = presionado;
    m.tiempo = tiempo;
    return m;
}

// Each of the five notes is reached in a different situation: a key on rail 0, a controller hold
// on rail 1, a touch on rail 2 during that hold, the mouse on rail 3 and a last touch on rail 1.
// The recording must keep the sources apart, since two of them are down at once.
TEST(Replay, KeysSlidesAndMouseAreReproducedAndADifferenceIsCaught) {
    const std::vector<NotaDePrueba> notas = {{0, 1.0}, {1, 1.5, 0.8}, {2, 2.0}, {3, 2.6}, {1, 3.2}};
    auto jugar = [](Partida& p) {
        p.Empezar();
        p.AvanzarHasta(1.01);
        p.escena.Tecla(KeyCode::D, true, p.Sello(1.01));
        p.Cuadros(2);
        p.escena.Tecla(KeyCode::D, false, Time::UnscaledTime());
        p.AvanzarHasta(1.52);
        // The note on rail 1 lasts from 1.5 to 2.3. The button goes down at 1.52 and up at 2.4, so
        // the touch at 2.05 and the slide after it both happen inside the hold.
        p.escena.Tecla(KeyCode::GamepadDpadRight, true, p.Sello(1.52));  // rail 1 by the controller
        p.Cuadros(1);
        p.AvanzarHasta(2.05);
        p.escena.TocarRiel(2, 5, p.Sello(2.05));  // a touch on rail 2 while the controller holds rail 1
        p.Cuadros(1);
        // The finger slides to rail 3 mid-frame (released there, pressing nothing) and lifts.
        p.escena.Toque(5, p.g().BotonEnPantalla(3), TouchPhase::Moved, Time::UnscaledTime() + 0.004);
        p.Cuadros(1);
        p.escena.SoltarRiel(3, 5, Time::UnscaledTime() + 0.002);
        p.AvanzarHasta(2.4);
        p.escena.Tecla(KeyCode::GamepadDpadRight, false, p.Sello(2.4));
        p.Cuadros(1);
        // The mouse is a state assigned to the scene, not an event passed by a call, so the script
        // replaces it for the press, the hold and the release, and then puts back an empty one.
        p.escena.mouse = Raton(p.g().BotonEnPantalla(3), true, false, true, p.Sello(2.62));
        p.AvanzarHasta(2.62);
        p.Cuadros(1);
        p.escena.mouse = Raton(p.g().BotonEnPantalla(3), false, false, true, 0.0);
        p.Cuadros(5);
        p.escena.mouse = Raton(p.g().BotonEnPantalla(3), false, true, false, Time::UnscaledTime());
        p.Cuadros(1);
        p.escena.mouse = {};
        p.AvanzarHasta(3.19);
        p.Tocar(1, 3.19, 9);
        p.Cuadros(30);
    };
    Grabado g = Grabar(notas, Partida::kDt, jugar);
    const auto& tocadas = g.original.notasPorPrecision;
    int golpes = 0;
    // The last entry counts the misses, so the sum stops one short of it. Writing i + 1 < size()
    // also keeps an empty list from wrapping around, as size() - 1 would.
    for (std::size_t i = 0; i + 1 < tocadas.size(); ++i) golpes += tocadas[i].second;
    ASSERT_EQ(golpes, 5) << "every note was hit by a key, the controller, a touch or the mouse";
    const Reproducido r = Reproducir(notas, g.rep);
    EXPECT_TRUE(r.coincide) << r.why;
    EXPECT_EQ(r.resultado.puntos, g.original.puntos);

    // One press 10 ms later: the playback differs and says so.
    Repeticion cambiada = g.rep;
    // Only the first key press is moved. That is the D for the note at 1.0, which went down at
    // 1.01 and now goes down at 1.02; the break leaves the controller's press as it was.
    for (auto& e : cambiada.eventos)
        if (e.tipo == Repeticion::Tipo::TeclaAbajo) {
            e.tiempo += 0.010;
            break;
        }
    const Reproducido otra = Reproducir(notas, cambiada);
    EXPECT_FALSE(otra.coincide);
    EXPECT_FALSE(otra.why.empty());

    // Another level (one note moved) is refused before playing.
    auto movidas = notas;
    movidas[2].segundo += 0.001;
    // Looking for this text in why tells a level turned down by Empezar from a playback that ran
    // and differed at the end.
    const Reproducido otroNivel = Reproducir(movidas, g.rep);
    EXPECT_FALSE(otroNivel.coincide);
    EXPECT_NE(otroNivel.why.find("not the one"), std::string::npos) << otroNivel.why;
}

// A run as the window plays it: frames of uneven length, a clock that follows the song (it wavers around
// the frame clock) and an entrance that ends from outside. The replay takes the run's very steps.
TEST(Replay, WindowRunWithASongClockIsReproduced) {
    const auto notas = NivelMixto(40);
    std::vector<float> pasos;
    // Steps of 31 ms, 16.1 ms and 17.2 ms average about 18.5 ms, so 9000 of them give some 167 s,
    // far more than the 16 s the level needs.
    for (int i = 0; i < 9000; ++i) pasos.push_back(i % 7 == 3 ? 0.031f : (i % 3 ? 0.0161f : 0.0172f));
    Repeticion rep;
    ResultadoDePartida original;
    {
        MundoDeJuego mundo;
        mundo.Campania(notas, 4, TypeOfObjective::None, 0, 100000.0f);
        EscenaGameplay::Opciones o;
        // With an infinite duration the entrance is ended by the call at frame 12 below, and the
        // recording must report that frame as cuadroDeEntrada.
        o.segundosTransicion = std::numeric_limits<float>::infinity();
        Partida p(0.12, o);
        p.escena.UsarBot({.perfecto = false, .sigma = 0.04, .semilla = 5});
        p.Construir();
        GrabadorDeRepeticion g;
        Repeticion cabecera;
        cabecera.campania = 0;
        // pasoFijo is left unset in the header: this recording keeps a step for every frame in
        // pasos and a clock value for every frame in relojes.
        g.Empezar(p.escena, cabecera, true, true);
        int k = 0;
        double realAnterior = p.escena.InicioReal();
        // Stands in for the window's clock: it gives the song clock the span from the previous
        // frame's time to this one, shifted by at most 0.7 ms. realAnterior is updated even while
        // the clock is stopped, otherwise the first playing frame would get a span reaching back
        // over the whole entrance. k is captured by reference, so the shift changes as the loop
        // advances.
        p.escena.fuenteDeEntrada = [&](EntradaDeCuadro& e) {
            if (p.escena.reloj.IsPlaying())
                p.escena.reloj.FijarPaso(realAnterior, e.tiempo, p.escena.reloj.Time() + 0.0007 * std::sin(k * 0.7));
            realAnterior = e.tiempo;
        };
        for (; k < static_cast<int>(pasos.size()) && !p.g().ganaste; ++k) {
            if (k == 12) p.escena.transicion.alTerminarTransicion.Invoke();
            p.escena.Cuadro(pasos[static_cast<size_t>(k)]);
        }
        ASSERT_TRUE(p.g().ganaste) << k << " frames, clock " << p.escena.reloj.Time() << " playing " << p.escena.reloj.IsPlaying();
        rep = g.Terminar(p.escena);
        original = p.escena.Resultado();
    }
    EXPECT_EQ(rep.cuadroDeEntrada, 12);
    EXPECT_EQ(rep.relojes.size(), rep.cuadros);
    std::string why;
    auto leida = Repeticion::Leer(rep.Escribir(), &why);
    ASSERT_TRUE(leida) << why;
    MundoDeJuego mundo;
    mundo.Campania(notas, 4, TypeOfObjective::None, 0, 100000.0f);
    // No bot, clock hook or endless entrance is set up here, and the windows are deliberately
    // different; all of that has to come from the recording.
    Partida p(0.5);
    p.Construir();
    ReproductorDeRepeticion rr(*leida);
    ASSERT_TRUE(rr.Empezar(p.escena, &why)) << why;
    while (!rr.Terminada()) {
        // Must run before Cuadro. The number of frames already played is also the index of the
        // step to play next.
        rr.AntesDelCuadro();
        p.escena.Cuadro(leida->pasos[rr.CuadrosJugados()]);
    }
    EXPECT_TRUE(rr.Coincide(p.escena, &why)) << why;
    EXPECT_EQ(p.escena.Resultado().puntos, original.puntos);
}

// A window run that the player paused and resumed (the rewind) and that was revived after running out of
// life: the replay keeps those moments and comes to the same end; without them it would not.
TEST(Replay, PausedAndRevivedWindowRunIsReproduced) {
    const auto notas = NivelMixto(70);
    std::vector<float> pasos;
    for (int i = 0; i < 12000; ++i) pasos.push_back(i % 5 == 2 ? 0.0213f : 0.0166f);
    Repeticion rep;
    ResultadoDePartida original;
    int revividas = 0;
    {
        MundoDeJuego mundo;
        // With 250 of life and 100 lost per missed tap, three misses in a row go 150, 50, -50. The
        // wider sigma of the bot makes such a streak likely enough for the run to be lost.
        mundo.Campania(notas, 4, TypeOfObjective::None, 0, 250.0f);
        EscenaGameplay::Opciones o;
        o.segundosTransicion = std::numeric_limits<float>::infinity();
        Partida p(0.12, o);
        p.escena.UsarBot({.perfecto = false, .sigma = 0.1, .semilla = 7});
        p.Construir();
        GrabadorDeRepeticion g;
        Repeticion cabecera;
        cabecera.campania = 0;
        g.Empezar(p.escena, cabecera, true, true);
        int k = 0, perdidaEn = -1;
        double realAnterior = p.escena.InicioReal();
        p.escena.fuenteDeEntrada = [&](EntradaDeCuadro& e) {
            if (p.escena.reloj.IsPlaying())
                p.escena.reloj.FijarPaso(realAnterior, e.tiempo, p.escena.reloj.Time() + 0.0005 * std::sin(k * 0.9));
            realAnterior = e.tiempo;
        };
        // Ends on a win or on a second loss, whichever comes first, so the recording holds a
        // single revival in both cases.
        for (; k < static_cast<int>(pasos.size()) && !p.g().ganaste && p.escena.eventosPerder < 2; ++k) {
            if (k == 5) p.escena.transicion.alTerminarTransicion.Invoke();
            // Frames go on being played and recorded during the pause, which lasts 40 of them,
            // about 0.7 s.
            if (k == 150) p.g().Pause();
            if (k == 190) p.g().ResumeFromPause();
            // Remembers the first frame that starts after the loss; the revival comes 40 frames
            // later, so the recording also covers a stretch with the run lost.
            if (p.escena.eventosPerder == 1 && perdidaEn < 0) perdidaEn = k;
            if (perdidaEn >= 0 && k == perdidaEn + 40 && !revividas) {
                p.g().Revivir();
                ++revividas;
            }
            p.escena.Cuadro(pasos[static_cast<size_t>(k)]);
        }
        rep = g.Terminar(p.escena);
        original = p.escena.Resultado();
    }
    ASSERT_EQ(revividas, 1) << "the run ran out of life once and was revived";
    const auto contar = [&](Repeticion::Tipo t) {
        return std::count_if(rep.eventos.begin(), rep.eventos.end(), [t](const auto& e) { return e.tipo == t; });
    };
    EXPECT_EQ(contar(Repeticion::Tipo::Pausa), 1);
    EXPECT_EQ(contar(Repeticion::Tipo::Reanudar), 1);
    EXPECT_EQ(contar(Repeticion::Tipo::Revivir), 1);

    // True only if the level is accepted, the player finds the same outcome and the points equal
    // the original's. It takes the replay as a parameter so that the altered copy goes through the
    // same path.
    auto reproducir = [&](const Repeticion& r, std::string* why) {
        MundoDeJuego mundo;
        mundo.Campania(notas, 4, TypeOfObjective::None, 0, 250.0f);
        Partida p(0.5);
        p.Construir();
        ReproductorDeRepeticion rr(r);
        if (!rr.Empezar(p.escena, why)) return false;
        while (!rr.Terminada()) {
            rr.AntesDelCuadro();
            p.escena.Cuadro(r.pasos[rr.CuadrosJugados()]);
        }
        return rr.Coincide(p.escena, why) && p.escena.Resultado().puntos == original.puntos;
    };
    std::string why;
    auto leida = Repeticion::Leer(rep.Escribir(), &why);
    ASSERT_TRUE(leida) << why;
    EXPECT_TRUE(reproducir(*leida, &why)) << why;

    Repeticion sinMomentos = *leida;
    // Relies on the order of the enumerators: Pausa and every kind after it are removed. A new
    // input kind placed after Pausa would be dropped here too.
    std::erase_if(sinMomentos.eventos, [](const auto& e) { return e.tipo >= Repeticion::Tipo::Pausa; });
    EXPECT_FALSE(reproducir(sinMomentos, &why)) << "the pause and the revive change the run";
}

// Records do not count against the limit. Of the 55 saves, i = 0, 20 and 40 are records, which
// leaves 52 runs, and the repeated stamp makes 53. Three must go, those for i = 1, 2 and 3, so the
// oldest run left is i = 4, whose stamp ends in 14.
TEST(ReplayFolder, KeepsTheLastFiftyRunsAndEveryRecord) {
    test::TempDir dir;
    CarpetaDeRepeticiones carpeta(dir.path() / "replays");
    Repeticion rep;
    rep.version = Repeticion::VersionDelPrograma();
    rep.campania = 0;
    rep.pasoFijo = 1.0 / 60.0;
    std::string why;
    for (int i = 0; i < 55; ++i) {
        // 10 + i keeps two digits up to 64, so the names sort in the order of saving.
        const std::string sello = "20261223-1200" + std::to_string(10 + i);
        ASSERT_TRUE(carpeta.Guardar(rep, i % 20 == 0, &why, sello)) << why;
    }
    ASSERT_TRUE(carpeta.Guardar(rep, false, &why, "20261223-120064"));  // same second: a counter
    const auto corridas = carpeta.Corridas();
    EXPECT_EQ(corridas.size(), CarpetaDeRepeticiones::kCorridasGuardadas);
    // In name order '_' comes after '.', so the file with the counter also sorts after the one
    // whose stamp it repeats.
    EXPECT_EQ(corridas.back().filename(), "run-20261223-120064_001.rrp");
    EXPECT_EQ(corridas.front().filename(), "run-20261223-120014.rrp") << "the oldest went";
    EXPECT_EQ(carpeta.Records().size(), 3u) << "records are kept whatever their age";
    std::ifstream f(corridas.back(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. The stream is binary so that no byte is changed on the way to the checksum.
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(Repeticion::Leer(bytes, &why)) << why;
}

TEST(ReplayFile, StrictReader) {
    Repeticion base;
    base.version = Repeticion::VersionDelPrograma();
    base.campania = 2;
    base.pasoFijo = 1.0 / 60.0;
    // Frames are numbered from 0, so 99 is the last valid one and an event at frame 100 is the
    // first to be refused.
    base.cuadros = 100;
    base.eventos = {{3, Repeticion::Tipo::Abajo, 7, 1, 0.05}, {9, Repeticion::Tipo::Arriba, 7, 1, 0.15},
                    {9, Repeticion::Tipo::TeclaAbajo, 0, 3, 0.151}};
    base.cuadrosExplicitos = {9};
    base.desenlace.notasPorPrecision = {1, 0, 0};
    base.desenlace.puntos = 1234.5f;
    std::string why;
    const std::string bytes = base.Escribir();
    auto ok = Repeticion::Leer(bytes, &why);
    ASSERT_TRUE(ok) << why;
    // Writing again what was read must give identical bytes, so no field may be lost or rounded on
    // the way.
    EXPECT_EQ(ok->Escribir(), bytes);
    EXPECT_EQ(ok->eventos.size(), 3u);
    EXPECT_EQ(ok->eventos[2].riel, 3);

    // Changes a copy of the valid replay and writes it normally. The checksum then agrees with the
    // altered content, and the reader gets as far as the check that the case is about.
    auto con = [&](auto cambio) {
        Repeticion r = base;
        cambio(r);
        return r.Escribir();
    };
    auto otraVersion = base;
    otraVersion.version = "0.0.1";
    std::string damaged = bytes;
    // Flips a single bit in the middle and keeps the length, unlike the truncated and trailing
    // cases.
    damaged[bytes.size() / 2] ^= 0x40;
    // mensaje is a fragment the reader's explanation must contain, so rewording those errors means
    // changing this table. In the last case a pasoFijo of 0 calls for one stored step per frame,
    // and two steps cannot serve 100 frames.
    const struct {
        const char* nombre;
        std::string bytes;
        const char* mensaje;
    } casos[] = {
        {"empty", "", "not a Rieles replay"},
        {"another kind of file", "{\"level\": 1}", "not a Rieles replay"},
        {"another version", otraVersion.Escribir(), "made by Rieles 0.0.1"},
        {"truncated", bytes.substr(0, bytes.size() - 3), "checksum"},
        {"damaged", damaged, "damaged"},
        {"trailing bytes", con([](Repeticion& r) { r.desenlace.notasPorPrecision.clear(); }) + "x", "checksum"},
        {"event after the last frame", con([](Repeticion& r) { r.eventos[1].cuadro = 100; }), "after the replay's last frame"},
        {"unknown event kind", con([](Repeticion& r) { r.eventos[0].tipo = static_cast<Repeticion::Tipo>(9); }), "unknown kind"},
        {"rail count", con([](Repeticion& r) { r.rieles = 9; }), "rail count"},
        {"rate", con([](Repeticion& r) { r.ritmo = 2.0; }), "rate"},
        {"offset", con([](Repeticion& r) { r.desfaseAudioMs = 900.0; }), "offsets"},
        {"window", con([](Repeticion& r) { r.anticipo = 0.0; }), "windows"},
        {"non-finite time", con([](Repeticion& r) { r.eventos[0].tiempo = HUGE_VAL; }), "not a finite number"},
        {"no level", con([](Repeticion& r) { r.campania = -1; }), "names no level"},
        {"frames over the cap", con([](Repeticion& r) { r.cuadros = Repeticion::kCuadrosMaximos + 1; }), "frame count"},
        {"steps and frames disagree", con([](Repeticion& r) { r.pasoFijo = 0.0; r.pasos = {0.01f, 0.01f}; }), "fewer frame steps"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Cleared so that the message of the previous case cannot satisfy the search.
        why.clear();
        EXPECT_FALSE(Repeticion::Leer(c.bytes, &why));
        EXPECT_NE(why.find(c.mensaje), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace rieles::test
