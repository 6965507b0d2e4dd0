#pragma once
// A small world for gameplay tests: a song with a beat grid, a scoring definition, the global state with a
// campaign level or a user level, and a headless gameplay scene driven frame by frame.

#include "engine/Engine.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "gameplay/EscenaGameplay.h"
#include "level/DefinicionDePuntajesCombosEtc.h"
#include "level/DefinicionDificultad.h"
#include "level/LevelData.h"
#include "progress/CampaniaData.h"
#include "progress/GlobalData.h"
#include "support/Grabadores.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace rieles::test {

// Scoring rules used by the gameplay tests: clear numbers, three bonus steps, five stars.
inline constexpr const char* kScoringDePrueba = R"({
  "cantidadDeRielesBase": 4,
  "vidaMaximaBase": 1000,
  "dano":       {"valoresSerializados": [10, 100, 100, 0]},
  "curacion":   {"esRelativo": true, "valoresSerializados": [0, 0, 0, 0], "valoresRelativosSerializados": [0, 0.5, 0.5, 1]},
  "puntos":     {"valoresSerializados": [0, 100, 100, 50]},
  "comboDa":    {"valoresSerializados": [0, 1, 1, 0]},
  "comboQuita": {"valoresSerializados": [1, 1, 1, 0]},
  "valorDePrecisions": [
    {"nombreDePrecision": "perfect", "precisionMinimaNecesaria": 0.85, "porcentajePuntaje": 1.0},
    {"nombreDePrecision": "great",   "precisionMinimaNecesaria": 0.6,  "porcentajePuntaje": 0.8},
    {"nombreDePrecision": "good",    "precisionMinimaNecesaria": 0.3,  "porcentajePuntaje": 0.5},
    {"nombreDePrecision": "bad",     "precisionMinimaNecesaria": 0.0,  "porcentajePuntaje": 0.2},
    {"nombreDePrecision": "miss",    "precisionMinimaNecesaria": -1.0, "porcentajePuntaje": 0.0}
  ],
  "comboBonus": [
    {"comboMinimo": 0, "multiplicador": 1},
    {"comboMinimo": 10, "multiplicador": 2},
    {"comboMinimo": 20, "multiplicador": 3}
  ],
  "estrellasDificultad": [[0.3, 0.5], [0.6, 0.8], [0.7, 0.9], [0.8, 0.95], [0.9, 1.0]]
})";

struct NotaDePrueba {
    int riel;
    double segundo;
    double duracion = 0.0;
};

class MundoDeJuego {
public:
    explicit MundoDeJuego(const char* scoring = kScoringDePrueba) {
        GlobalData::ResetState();
        Time::Reset();
        MngInputBasico::Reiniciar();
        MngGameplay::elegirModoDeJuego = ModoDeJuego::Jugando;
        std::string error;
        def = DefinicionDePuntajesCombosEtc::CrearFromJSON(scoring, &error);
        EXPECT_TRUE(def) << error;
        global = GameObject::Create("GlobalData")->AddComponent<GlobalData>();
        global->puntosCombosEtc = def;
        DefinicionDePuntajesCombosEtc::EstablecerActual(def);
        auto s = std::make_shared<SongData>();
        s->name = "CancionDePrueba";
        s->strSongName = "Cancion de prueba";
        std::string beats;
        for (int i = 0; i <= 240; ++i) beats += std::to_string(i * 0.5) + "\n";
        s->PopulateSongBeats(beats);
        song = s;
        auto list = std::make_shared<SongList>();
        list->canciones.push_back(song);
        global->songList = list;
        global->campania = std::make_shared<CampaniaData>();
        LevelData::SetBuscadorDeCancion([this](std::string_view) { return song; });
    }
    ~MundoDeJuego() {
        LevelData::SetBuscadorDeCancion(nullptr);
        GlobalData::ResetState();
        DefinicionDePuntajesCombosEtc::EstablecerActual(nullptr);
        MngInputBasico::Reiniciar();
    }

    static std::shared_ptr<LevelData> Nivel(const std::vector<NotaDePrueba>& notas, int rieles) {
        auto l = std::make_shared<LevelData>();
        l->songId = "CancionDePrueba";
        l->cantRielesBase = rieles;
        const int enFan = rieles > 0 ? rieles : 4;
        for (const auto& n : notas) {
            const float pos = (static_cast<float>(n.riel) + 0.5f) / static_cast<float>(enFan);
            l->notasLevel.push_back(std::make_shared<Nota>(pos, n.segundo, n.duracion));
        }
        return l;
    }

    // A campaign level with this objective; its difficulty gives the rail count.
    void Campania(const std::vector<NotaDePrueba>& notas, int rieles, TypeOfObjective obj = TypeOfObjective::None,
                  int cantidad = 0, float vidaMaxima = -1.0f) {
        auto d = std::make_shared<DefinicionDificultad>();
        d->cantidadDeRieles = rieles;
        d->vidaMaxima = vidaMaxima;
        global->campania->dificultades = {d};
        NivelDeCampania nivel;
        nivel.cancion = song;
        nivel.jsonNivel = Nivel(notas, rieles)->ToJSON();
        nivel.objetivo = obj;
        nivel.objetivoCantidad = cantidad;
        nivel.dificultad = 0;
        global->campania->nivelesDeCampania = {nivel};
    }

    void Usuario(const std::vector<NotaDePrueba>& notas, int rieles) {
        auto l = Nivel(notas, rieles);
        l->Song(song);
        GlobalData::nivelDeUsuario = l;
    }

    Engine engine;
    GlobalData* global = nullptr;
    std::shared_ptr<DefinicionDePuntajesCombosEtc> def;
    std::shared_ptr<const SongData> song;
};

// A scene with narrow windows, ready to play: the clock runs from the end of the entrance transition.
class Partida {
public:
    static constexpr float kDt = 1.0f / 60.0f;

    explicit Partida(double ventana = 0.1, EscenaGameplay::Opciones o = {}) : escena(o), ui(grabadores.ui),
        renderer(grabadores.renderer), analytics(grabadores.analytics), audio(grabadores.audio) {
        escena.gameplay.anticipoPermitido = ventana;
        escena.gameplay.retrasoPermitido = ventana;
    }
    // Builds the scene with the recorders as its doors (a door given here takes a recorder's place).
    void Construir(PuertasDeGameplay otras = {}) {
        PuertasDeGameplay p = grabadores.Puertas();
        if (otras.UIgameplay) p.UIgameplay = otras.UIgameplay;
        if (otras.gameRielesRenderer) p.gameRielesRenderer = otras.gameRielesRenderer;
        if (otras.audio) p.audio = otras.audio;
        if (otras.analytics) p.analytics = otras.analytics;
        if (otras.cameraShake) p.cameraShake = otras.cameraShake;
        escena.Construir(p);
    }
    // Builds the scene and runs it until its clock plays.
    void Empezar(PuertasDeGameplay otras = {}) {
        Construir(otras);
        // The first frames play and stop the player; the end of the entrance transition starts it.
        escena.Cuadro(kDt);
        while (!escena.reloj.IsPlaying()) escena.Cuadro(kDt);
    }
    MngGameplay& g() { return escena.gameplay; }
    MngVidaYPuntos& k() { return escena.vidaYPuntos; }

    // Runs frames until the next one would take the clock past t.
    void AvanzarHasta(double t, float dt = kDt) {
        while (escena.reloj.Time() + dt * escena.reloj.PlaybackSpeed() * Time::TimeScale() < t &&
               escena.reloj.IsPlaying())
            escena.Cuadro(dt);
    }
    // The real stamp at which the clock (playing at speed 1, time scale 1) reaches t during the next frame.
    double Sello(double t) const { return Time::UnscaledTime() + (t - escena.reloj.Time()); }
    // Presses rail r at clock time t (handled in the frame that takes the clock past t).
    void Tocar(int riel, double t, int finger = 1) {
        AvanzarHasta(t);
        escena.TocarRiel(riel, finger, Sello(t));
        escena.Cuadro(kDt);
    }
    void Soltar(int riel, double t, int finger = 1) {
        AvanzarHasta(t);
        escena.SoltarRiel(riel, finger, Sello(t));
        escena.Cuadro(kDt);
    }
    // Holds a finger on rail r every frame until clock time t.
    void Mantener(int riel, double t, int finger = 1) {
        while (escena.reloj.Time() + kDt < t && escena.reloj.IsPlaying()) {
            escena.Toque(finger, g().BotonEnPantalla(riel), TouchPhase::Stationary, Time::UnscaledTime() + kDt);
            escena.Cuadro(kDt);
        }
    }
    void Cuadros(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) escena.Cuadro(dt);
    }

    GrabadoresDeGameplay grabadores;  // outlives the scene
    EscenaGameplay escena;
    UIGameplayGrabador& ui;
    RielesRendererGrabador& renderer;
    AnalyticsGrabador& analytics;
    AudioGrabador& audio;
};

}  // namespace rieles::test
