/*
 * Keeps each level's result and playable mark in step with the save as levels are looked up. Item
 * is the centre: it gives a level its index, which loads the stored result, and then derives the
 * mark from the level before. An index of -1 means that nothing is loaded, so setting it forces a
 * reload at the next lookup. CargarData and DesbloquearTodo go through Item in rising order, while
 * ResetearTodo empties the levels directly.
 */
#include "progress/CampaniaData.h"

#include "engine/core/Log.h"
#include "engine/core/Files.h"
#include "level/DefinicionDificultad.h"
#include "level/SongData.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"

namespace rieles {

std::string NivelDeCampania::NombreDeCancion() const { return cancion ? cancion->strSongName : std::string(); }

// The text in memory comes first, then the file, then the song. A file that can't be read gives
// nothing and does not fall back to the song's level.
std::optional<std::string> NivelDeCampania::NivelJson() const {
    if (jsonNivel) return jsonNivel;
    if (!jsonNivelArchivo.empty()) {
        std::string why;
        // Read again at each call; the text is not kept in jsonNivel.
        auto text = Files::ReadFile(jsonNivelArchivo, &why, kLevelFileCap);
        if (!text) Log::Error("The level file {} can't be read: {}", jsonNivelArchivo.string(), why);
        return text;
    }
    return cancion ? cancion->OriginalLevelData() : std::nullopt;
}

void NivelDeCampania::Indice(int nuevo) {
    if (nuevo == indice_) return;
    indice_ = nuevo;
    resultados_ = LevelResult::CargarData(nuevo);
}

void NivelDeCampania::LimpiarResultados() {
    resultados_ = LevelResult{};
    jugable_ = false;
    indice_ = -1;
}

// Stores at indice_, so the level must have been obtained through Item first; after
// LimpiarResultados the index is -1.
void NivelDeCampania::GuardarResultados(const LevelResult& resultado, bool cloudSave) {
    resultados_ = resultado;
    LevelResult::GuardarData(resultado, indice_, cloudSave);
}

// Only the score decides; stars and completion come along with whichever result wins.
bool NivelDeCampania::GuardarMayorResultado(const LevelResult& resultado) {
    if (resultados_.puntajeFinal > resultado.puntajeFinal) return false;
    GuardarResultados(resultado, true);
    return true;
}

NivelDeCampania* CampaniaData::Item(int i) {
    const int n = Count();
    if (n == 0) return nullptr;
    // % keeps the sign in C++, hence the second step. With 5 levels, -1 gives (-1 + 5) % 5 = 4,
    // and 5 gives (0 + 5) % 5 = 0.
    const int idx = ((i % n) + n) % n;
    NivelDeCampania& nivel = nivelesDeCampania[idx];
    nivel.Indice(idx);
    if (idx == 0) {
        nivel.jugable_ = true;
    } else {
        NivelDeCampania& previo = nivelesDeCampania[idx - 1];
        // The previous level's result must be loaded before Completado() is asked, or a level not
        // yet looked up would count as not completed.
        previo.Indice(idx - 1);
        if (previo.Completado()) nivel.jugable_ = true;
    }
    return &nivel;
}

std::shared_ptr<const DefinicionDificultad> CampaniaData::GetDificultad(int indice) const {
    if (dificultades.empty()) return DefinicionDificultad::DificultadVacia();
    const int last = static_cast<int>(dificultades.size()) - 1;
    return dificultades[indice < 0 ? 0 : (indice > last ? last : indice)];
}

void CampaniaData::CargarData() {
    const bool sinResultados = !SaveManager::save || SaveManager::save->levelData.levelsResults.empty();
    for (int i = 0; i < Count(); ++i) {
        if (sinResultados) {
            nivelesDeCampania[i].LimpiarResultados();
        } else {
            // Force the reload: the stored list may have changed under an unchanged index.
            nivelesDeCampania[i].indice_ = -1;
            // Rising order matters: the previous level was already reloaded in the last turn, so
            // Item finds its index unchanged and does not load it twice.
            Item(i);
        }
    }
}

void CampaniaData::DesbloquearTodo() {
    for (int i = 0; i < Count(); ++i) {
        NivelDeCampania* nivel = Item(i);
        // Starts from an empty result, so fields other than completion, score and stars go back to
        // their defaults.
        LevelResult r;
        r.completado = true;
        r.puntajeFinal = nivel->Resultados().puntajeFinal;
        r.cantEstrellasFloat = nivel->Resultados().cantEstrellasFloat;
        // No upload per level; the single save after the loop covers them all.
        nivel->GuardarResultados(r, false);
    }
    SaveManager::SaveGameData(true);
    GlobalData::NivelDeCampaniaActualIndex(0);
}

void CampaniaData::ResetearTodo() {
    for (int i = 0; i < Count(); ++i) {
        NivelDeCampania& nivel = nivelesDeCampania[i];
        Log::Debug("RESETEO NIVEL: {} {}", i, nivel.nombreAsset);
        nivel.LimpiarResultados();
    }
    // The stored results go too, so that the next lookup does not read the old results back.
    if (SaveManager::save) SaveManager::save->levelData.levelsResults.clear();
    GlobalData::NivelDeCampaniaActualIndex(0);
}

}  // namespace rieles
