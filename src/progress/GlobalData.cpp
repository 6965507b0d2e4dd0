/*
 * Keeps the process-wide game state in static fields and moves its persistent part to and from the
 * save record. Each setter changes its field and saves at once through the registered instance;
 * with no instance the new value stays in memory only. Loading goes the other way and writes the
 * fields directly, so it triggers no save. The asset getters forward to the instance and give
 * null, zero or an empty text when there is none.
 */
#include "progress/GlobalData.h"

#include "engine/core/Log.h"
#include "level/LevelData.h"
#include "level/SongData.h"
#include "progress/SaveManager.h"

#include <algorithm>

namespace rieles {

void GlobalData::SaveIfRegistered(bool saveCloud) {
    if (GlobalData* g = Singleton()) g->SaveData(saveCloud);
}

void GlobalData::CheckForDynamicLinkOpened() {
    if (linkCheck) linkCheck();
}

void GlobalData::AuthorName(const std::string& name) {
    authorName_ = name;
    SaveIfRegistered(false);
}

// With 10 levels, 12 becomes 9 and -1 becomes 0. Without a campaign the count is 0, and the max
// keeps the upper bound at 0: clamp must not get a bound of -1 below its lower one.
void GlobalData::NivelDeCampaniaActualIndex(int index) {
    const int last = std::max(CampaniaCount() - 1, 0);
    nivelDeCampaniaActualIndex_ = std::clamp(index, 0, last);
    SaveIfRegistered(false);
}

void GlobalData::RewardChainActivated(bool value) {
    rewardChainActivated_ = value;
    SaveIfRegistered(true);
}

void GlobalData::CurrentRewardIndex(int value) {
    currentRewardIndex_ = value;
    SaveIfRegistered(true);
}

void GlobalData::InitialRewardTime(FechaLocal value) {
    initialRewardTime_ = value;
    SaveIfRegistered(true);
}

int GlobalData::CampaniaCount() {
    return Singleton() && Singleton()->campania ? Singleton()->campania->Count() : 0;
}

CampaniaData* GlobalData::Campania() { return Singleton() ? Singleton()->campania.get() : nullptr; }

NivelDeCampania* GlobalData::NivelDeCampaniaActual() { return GetNivelDeCampania(nivelDeCampaniaActualIndex_); }

NivelDeCampania* GlobalData::GetNivelDeCampania(int indice) {
    CampaniaData* c = Campania();
    return c ? c->Item(indice) : nullptr;
}

// A missing campaign is handled like an index outside the list: an error in the log and null, so
// callers must check the result.
std::shared_ptr<const DefinicionDificultad> GlobalData::GetDificultad(int indice) {
    CampaniaData* c = Campania();
    if (!c || indice < 0 || indice >= static_cast<int>(c->dificultades.size())) {
        Log::Error("Difficulty {} is not in the campaign's list", indice);
        return nullptr;
    }
    return c->dificultades[indice];
}

// A set user level hides the campaign level even when its own song is null, so nivelDeUsuario must
// be cleared before the campaign's song can be seen.
std::shared_ptr<const SongData> GlobalData::CurrentSong() {
    if (nivelDeUsuario) return nivelDeUsuario->Song();
    NivelDeCampania* nivel = NivelDeCampaniaActual();
    return nivel ? nivel->Song() : nullptr;
}

std::shared_ptr<const SongList> GlobalData::SongListPtr() { return Singleton() ? Singleton()->songList : nullptr; }
std::shared_ptr<const SongData> GlobalData::GetSong(int indice) {
    auto list = SongListPtr();
    return list ? (*list)[indice] : nullptr;
}

std::shared_ptr<const SongData> GlobalData::GetSong(std::string_view id) {
    auto list = SongListPtr();
    return list ? list->Find(id) : nullptr;
}

int GlobalData::SongListCount() {
    auto list = SongListPtr();
    return list ? list->Count() : 0;
}

std::shared_ptr<const RopaList> GlobalData::RopaListPtr() { return Singleton() ? Singleton()->ropaList : nullptr; }
std::shared_ptr<const DefinicionDePuntajesCombosEtc> GlobalData::PuntosCombosEtc() {
    return Singleton() ? Singleton()->puntosCombosEtc : nullptr;
}

const std::string& GlobalData::ScenePreLoad() {
    // Static, so the returned reference stays valid when there is no instance to refer into.
    static const std::string empty;
    return Singleton() ? Singleton()->scenePreLoadLevel : empty;
}

void GlobalData::CargarDelRegistro() {
    if (GlobalData* g = Singleton()) return g->LoadData();
    if (!SaveManager::save) return;
    CopiarParteGlobal(SaveManager::save->globalData);
}

void GlobalData::LoadData() {
    if (!SaveManager::save) return;
    CopiarParteGlobal(SaveManager::save->globalData);
    if (campania) campania->CargarData();
}

// Sets the fields without the setters on purpose: a setter would run SaveData halfway through and
// write the old author name and reward state over the record still being read.
void GlobalData::CopiarParteGlobal(const GlobalDataSave& g) {
    nivelDeCampaniaActualIndex_ = g.currentLevelIndex;
    authorName_ = g.authorName;
    rewardChainActivated_ = g.rewardChainActivated;
    currentRewardIndex_ = g.currentRewardIndex;
    if (!g.InitialRewardTime.empty()) {
        if (auto t = ParseFechaLocal(g.InitialRewardTime)) {
            initialRewardTime_ = *t;
        } else {
            // A time this device can't read must not stop the load: the free-gift chain starts again.
            Log::Warning("Stored free-gift time \"{}\" can't be read; the free-gift chain starts again",
                         g.InitialRewardTime);
            initialRewardTime_ = FechaMinima();
            rewardChainActivated_ = false;
            currentRewardIndex_ = 0;
        }
    }
}

// Writes all five fields, not just the changed one. A setter called before the record was loaded
// would therefore store start-up defaults over the saved values.
void GlobalData::SaveData(bool saveCloud) {
    if (!SaveManager::save) return;
    GlobalDataSave& g = SaveManager::save->globalData;
    g.currentLevelIndex = nivelDeCampaniaActualIndex_;
    g.authorName = authorName_;
    g.rewardChainActivated = rewardChainActivated_;
    g.currentRewardIndex = currentRewardIndex_;
    // A never-set time is stored as empty text, which CopiarParteGlobal skips instead of parsing.
    g.InitialRewardTime = initialRewardTime_ == FechaMinima() ? std::string() : FormatFechaLocal(initialRewardTime_);
    SaveManager::SaveGameData(saveCloud);
}

// Changes memory only: the record is not saved, and the instance's assets and linkCheck stay as
// they are.
void GlobalData::ResetState() {
    animarPasoAlSigNivel = false;
    nivelDeUsuario.reset();
    authorName_.clear();
    nivelDeCampaniaActualIndex_ = 0;
    rewardChainActivated_ = false;
    currentRewardIndex_ = 0;
    initialRewardTime_ = FechaMinima();
}

}  // namespace rieles
