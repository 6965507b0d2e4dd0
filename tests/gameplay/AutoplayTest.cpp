// The bot plays through the input dispatcher; keyboard lanes press rails like touches.
#include "GameplayFixture.h"

#include "engine/core/Settings.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace rieles::test {
namespace {

// Taps and long notes across four rails; long notes end before the next note starts.
std::vector<NotaDePrueba> NivelMixto(int n, double largo) {
    // Steps of three over four rails give 0, 3, 2, 1 and again 0, so neighbouring notes never
    // share a rail. They come every 0.5 s from second 1, and every fifth is held for largo
    // seconds; a largo above 0.5 overlaps the next note, on another rail.
    std::vector<NotaDePrueba> v;
    for (int i = 0; i < n; ++i) v.push_back({(i * 3) % 4, 1.0 + 0.5 * i, i % 5 == 4 ? largo : 0.0});
    return v;
}

TEST(Autoplay, PerfectRunWinsWithFullComboAndMaximumScore) {
    MundoDeJuego mundo;
    mundo.Campania(NivelMixto(60, 0.3), 4, TypeOfObjective::None, 0, 1000.0f);
    Partida p(0.15);
    // The default options give the bot that makes no mistakes. It is set before Empezar so that it
    // is there from the first note.
    p.escena.UsarBot({});
    p.Empezar();
    // The second argument limits the number of frames, so a play that never finishes cannot hang
    // the test.
    p.escena.JugarHastaElFinal(Partida::kDt, 20000);
    const auto r = p.escena.Resultado();
    EXPECT_TRUE(r.gano);
    EXPECT_EQ(r.maxCombo, 60);
    // The precisions are listed from best to worst: the front entry is "perfect", and the test of
    // the human bot reads the misses from the back.
    EXPECT_EQ(r.notasPorPrecision.front(), (std::pair<std::string, int>{"perfect", 60}));
    EXPECT_NEAR(r.puntos, r.puntajeMaximo, r.puntajeMaximo * 1e-5);
    EXPECT_GT(r.puntajeMaximo, 60 * 100.0f);  // held time counts
    EXPECT_FLOAT_EQ(r.estrellas, 5.0f);
    EXPECT_FLOAT_EQ(r.vida, 1000.0f);
}

TEST(Autoplay, NoteDueAtTheClocksStartIsHitToo) {
    MundoDeJuego mundo;
    // Two notes fall together at second 0, on rails 0 and 2, and a third at 0.5. A combo of 3
    // needs both of the first two, for which there is no earlier frame to press in.
    mundo.Campania({{0, 0.0, 0.0}, {2, 0.0, 0.0}, {1, 0.5, 0.0}}, 4, TypeOfObjective::None, 0, 1000.0f);
    Partida p(0.15);
    p.escena.UsarBot({});
    p.Empezar();
    p.escena.JugarHastaElFinal(Partida::kDt, 20000);
    EXPECT_EQ(p.escena.Resultado().maxCombo, 3);
}

TEST(Autoplay, JudgementFollowsTheMomentOfThePressAtAnyFrameRate) {
    std::vector<ResultadoDePartida> resultados;
    // A frame lasts about 33 ms at 30 fps and 4 ms at 240. The level, the seed and the spread of
    // the bot's errors stay the same, so only the frame length could change the score.
    for (float fps : {30.0f, 60.0f, 240.0f}) {
        SCOPED_TRACE(fps);
        MundoDeJuego mundo;
        mundo.Campania(NivelMixto(120, 0.3), 4, TypeOfObjective::None, 0, 100000.0f);
        Partida p(0.15);
        p.escena.UsarBot({.perfecto = false, .sigma = 0.04, .semilla = 7});
        p.Empezar();
        p.escena.JugarHastaElFinal(1.0f / fps, 200000);
        resultados.push_back(p.escena.Resultado());
        EXPECT_GT(resultados.back().tapsVerificados, 80);
        // The largest difference in precision must stay under half a millisecond, far less than a
        // frame at any of the three rates.
        EXPECT_LT(resultados.back().maxDiferenciaPrecisionMs, 0.5);
    }
    // Presses and releases are judged at their moment, so the same play scores the same at every frame rate.
    for (const auto& r : resultados) {
        EXPECT_EQ(r.notasPorPrecision, resultados[0].notasPorPrecision);
        EXPECT_NEAR(r.puntos, resultados[0].puntos, 0.5f);
    }
}

TEST(Autoplay, HumanBotIsSeededAndMakesMistakes) {
    // Every call builds a new world and a new play, so the seed is the only thing that differs
    // between runs.
    auto jugar = [](uint64_t semilla) {
        MundoDeJuego mundo;
        mundo.Campania(NivelMixto(80, 0.8), 4, TypeOfObjective::None, 0, 100000.0f);
        Partida p(0.1);
        p.escena.UsarBot({.perfecto = false, .sigma = 0.05, .semilla = semilla});
        p.Empezar();
        p.escena.JugarHastaElFinal(Partida::kDt, 20000);
        return p.escena.Resultado();
    };
    const auto a = jugar(3), b = jugar(3), c = jugar(4);
    // The scores must be exactly equal, with no tolerance, because the same seed and frame length
    // repeat the same play.
    EXPECT_EQ(a.puntos, b.puntos);
    EXPECT_EQ(a.notasPorPrecision, b.notasPorPrecision);
    EXPECT_NE(a.notasPorPrecision, c.notasPorPrecision);
    EXPECT_LT(a.puntos, a.puntajeMaximo);
    EXPECT_GT(a.notasPorPrecision.back().second, 0);  // some misses
}

TEST(KeyboardLanes, DefaultsAndStoredBindings) {
    using K = KeyCode;
    EXPECT_EQ(TecladoRieles::TeclasPorDefecto(4), (std::vector<K>{K::D, K::F, K::J, K::K}));
    for (int n = 2; n <= 6; ++n) EXPECT_EQ(TecladoRieles::TeclasPorDefecto(n).size(), static_cast<size_t>(n));
    // A map stands in for the stored settings, so the test can look at what was written and damage
    // it.
    std::map<std::string, std::string> ajustes;
    TecladoRieles t;
    t.leerAjuste = [&](const std::string& k) -> std::optional<std::string> {
        auto it = ajustes.find(k);
        return it == ajustes.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    t.guardarAjuste = [&](const std::string& k, const std::string& v) { ajustes[k] = v; };
    // The keys are stored as names joined by commas, under a key ending in the number of rails, so
    // each number of rails has its own binding.
    EXPECT_TRUE(t.AsignarTeclas(3, {K::Q, K::W, K::E}));
    EXPECT_EQ(ajustes["teclasRieles3"], "Q,W,E");
    EXPECT_EQ(t.Teclas(3), (std::vector<K>{K::Q, K::W, K::E}));
    // A refused set changes nothing: one key cannot serve two lanes, and each lane needs a key.
    EXPECT_FALSE(t.AsignarTeclas(3, {K::Q, K::Q, K::E}));  // repeated
    EXPECT_FALSE(t.AsignarTeclas(3, {K::Q, K::W}));        // too few
    ajustes["teclasRieles4"] = "D,F,J,Nada";               // damaged: defaults
    EXPECT_EQ(t.Teclas(4), TecladoRieles::TeclasPorDefecto(4));
    // The game's own settings keep a binding across runs.
    TecladoRieles juego;
    juego.UsarAjustesDelJuego();
    EXPECT_TRUE(juego.AsignarTeclas(2, {K::Z, K::M}));
    // The settings are read again and a second object asks for the keys, so the answer must come
    // from storage and not from memory. The key is deleted afterwards to leave no binding for
    // other tests.
    Settings::Reload();
    TecladoRieles otra;
    otra.UsarAjustesDelJuego();
    EXPECT_EQ(otra.Teclas(2), (std::vector<K>{K::Z, K::M}));
    Settings::DeleteKey(TecladoRieles::ClaveDeAjuste(2));
    // A game controller has a button set per lane, none shared, the shoulders on the outer lanes.
    for (int n = 2; n <= 6; ++n) {
        const auto& mando = TecladoRieles::BotonesDeMando(n);
        ASSERT_EQ(mando.size(), static_cast<size_t>(n));
        // Inserting a button already in the set returns false, so the set spans all lanes and
        // finds a button shared by any two of them.
        std::set<K> vistos;
        for (const auto& botones : mando)
            for (K b : botones) EXPECT_TRUE(vistos.insert(b).second) << n << " rails: a button on two lanes";
        EXPECT_EQ(mando.front().back(), K::GamepadLeftTrigger);
        EXPECT_EQ(mando.back().back(), K::GamepadRightTrigger);
    }
}

TEST(KeyboardLanes, KeysPressHoldAndReleaseRails) {
    MundoDeJuego mundo;
    mundo.Campania({{1, 2.0}, {2, 3.0, 1.0}}, 4);
    Partida p(0.1);
    p.Empezar();
    std::vector<std::string> log;
    p.g().AlTocarRiel.AddListener([&](int r) { log.push_back("toca " + std::to_string(r)); });
    p.g().AlSoltarRiel.AddListener([&](int r) { log.push_back("suelta " + std::to_string(r)); });
    auto& teclado = p.escena.teclado;
    // The press comes 0.02 s after the note in a play with a window of 0.1, so its precision is 1
    // - 0.02 / 0.1 = 0.8.
    p.AvanzarHasta(2.02);
    teclado.TeclaAbajo(p.g(), KeyCode::F, p.Sello(2.02));
    teclado.TeclaAbajo(p.g(), KeyCode::A, p.Sello(2.02));  // not bound
    p.Cuadros(1);
    EXPECT_NEAR(p.g().Notas()[0]->precisionToque, 0.8f, 1e-4);
    teclado.TeclaArriba(p.g(), KeyCode::F, Time::UnscaledTime());
    p.AvanzarHasta(3.0);
    teclado.TeclaAbajo(p.g(), KeyCode::J, p.Sello(3.0));
    // The key is held to 4.2, beyond the note's end at 3.0 + 1.0, and the time credited stops at
    // 1.0 instead of reaching 1.2.
    p.AvanzarHasta(4.2);
    teclado.TeclaArriba(p.g(), KeyCode::J, Time::UnscaledTime());
    p.Cuadros(1);
    const Nota& larga = *p.g().Notas()[1];
    EXPECT_TRUE(larga.bloqueada);
    EXPECT_DOUBLE_EQ(larga.duracionTocado, 1.0);  // held through its end by the key
    EXPECT_EQ(p.k().Combo(), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"toca 1", "suelta 1", "toca 2", "suelta 2"}));
    log.clear();
    // Two buttons are held at once and released in the opposite order, so the log shows that each
    // rail is released by its own button. No frame runs after the releases: they are reported at
    // once.
    teclado.TeclaAbajo(p.g(), KeyCode::GamepadDpadLeft, Time::UnscaledTime());
    teclado.TeclaAbajo(p.g(), KeyCode::GamepadB, Time::UnscaledTime());
    p.Cuadros(1);
    teclado.TeclaArriba(p.g(), KeyCode::GamepadB, Time::UnscaledTime());
    teclado.TeclaArriba(p.g(), KeyCode::GamepadDpadLeft, Time::UnscaledTime());
    EXPECT_EQ(log, (std::vector<std::string>{"toca 0", "toca 3", "suelta 3", "suelta 0"})) << "the controller's lanes";
}

}  // namespace
}  // namespace rieles::test
