#pragma once
// The global state a gameplay benchmark plays in: the shipped scoring rules, one song "Bench" with a beat every
// half second before `hasta` seconds, an empty campaign, and the level reader finding that song for any id.
// The benchmark adds its own level (a campaign level, a player's level); everything is put back when the world
// goes.
#include "engine/Engine.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "gameplay/MngGameplay.h"
#include "gameplay/MngInputBasico.h"
#include "level/DefinicionDePuntajesCombosEtc.h"
#include "level/LevelData.h"
#include "level/SongData.h"
#include "progress/CampaniaData.h"
#include "progress/GlobalData.h"

#include <memory>
#include <string>

namespace rieles::bench {

class MundoDeBench {
public:
    explicit MundoDeBench(double hasta) {
        GlobalData::ResetState();
        Time::Reset();
        MngInputBasico::Reiniciar();
        std::string error;
        def = DefinicionDePuntajesCombosEtc::CargarDeArchivo(RIELES_SOURCE_DIR "/assets/scoring.json", &error);
        DefinicionDePuntajesCombosEtc::EstablecerActual(def);
        auto s = std::make_shared<SongData>();
        s->name = "Bench";
        std::string beats;
        for (int i = 0; 0.5 * i < hasta; ++i) beats += std::to_string(0.5 * i) + "\n";
        s->PopulateSongBeats(beats);
        song = s;
        auto list = std::make_shared<SongList>();
        list->canciones.push_back(song);
        global = GameObject::Create("GlobalData")->AddComponent<GlobalData>();
        global->puntosCombosEtc = def;
        global->songList = list;
        global->campania = std::make_shared<CampaniaData>();
        LevelData::SetBuscadorDeCancion([this](std::string_view) { return song; });
    }
    ~MundoDeBench() {
        LevelData::SetBuscadorDeCancion(nullptr);
        GlobalData::ResetState();
        DefinicionDePuntajesCombosEtc::EstablecerActual(nullptr);
        MngInputBasico::Reiniciar();
        MngGameplay::elegirModoDeJuego = ModoDeJuego::Jugando;
    }
    MundoDeBench(const MundoDeBench&) = delete;
    MundoDeBench& operator=(const MundoDeBench&) = delete;

    Engine engine;
    std::shared_ptr<DefinicionDePuntajesCombosEtc> def;
    std::shared_ptr<const SongData> song;
    GlobalData* global = nullptr;
};

}  // namespace rieles::bench
