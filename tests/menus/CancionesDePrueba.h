#pragma once
// For the my-levels tests: the save system in memory, the global object with a list of songs ("cancion_N",
// played in the scene "GameplayN", shown under the given names) and levels finding their song in that list.

#include "level/LevelData.h"
#include "level/SongData.h"
#include "progress/GlobalData.h"
#include "progress/SaveData.h"
#include "progress/SaveManager.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace rieles::test {

// `sinEscena`: the index of a song that has no scene to play in (-1: none).
inline GlobalData* GlobalConCanciones(const std::filesystem::path& carpeta, const std::vector<std::string>& nombres,
                                      int sinEscena = -1) {
    SaveManager::ResetState();
    GlobalData::ResetState();
    SaveManager::SetFolder(carpeta);
    SaveManager::save = std::make_unique<SaveData>();
    SaveManager::initialized = true;
    auto* global = GameObject::Create("GlobalData")->AddComponent<GlobalData>();
    auto lista = std::make_shared<SongList>();
    for (std::size_t i = 0; i < nombres.size(); ++i) {
        auto s = std::make_shared<SongData>();
        s->name = "cancion_" + std::to_string(i);
        s->strSongName = nombres[i];
        s->strSceneForSong = static_cast<int>(i) == sinEscena ? "" : "Gameplay" + std::to_string(i);
        lista->canciones.push_back(s);
    }
    global->songList = lista;
    LevelData::SetBuscadorDeCancion([lista](std::string_view id) { return lista->Find(id); });
    return global;
}

inline void SinGlobal() {
    LevelData::SetBuscadorDeCancion(nullptr);
    GlobalData::nivelDeUsuario.reset();
    SaveManager::ResetState();
    GlobalData::ResetState();
}

}  // namespace rieles::test
