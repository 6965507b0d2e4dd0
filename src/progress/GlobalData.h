#pragma once
// The state every scene needs: the song list, the clothes list, the scoring definition, the campaign and the
// current campaign level, the user level being played or edited, the author name and the free-gifts chain.
//
// The assets (song list, clothes list, scoring definition, campaign) belong to the registered instance; the
// rest is process-wide. The persistent part is copied into and out of the save record by LoadData/SaveData.

#include "progress/CampaniaData.h"
#include "progress/FechaLocal.h"

#include <memory>
#include <string>

namespace rieles {

class SongList;
class SongData;
class LevelData;
class RopaList;
class DefinicionDePuntajesCombosEtc;
class DefinicionDificultad;

class GlobalData {
public:
    // --- Assets of the instance (assigned when the global object is built).
    std::shared_ptr<const SongList> songList;
    std::shared_ptr<const RopaList> ropaList;
    std::shared_ptr<const DefinicionDePuntajesCombosEtc> puntosCombosEtc;
    std::shared_ptr<CampaniaData> campania;
    std::string scenePreLoadLevel;

    // --- The single instance. Register returns false (and registers nothing) when another one is registered:
    // the caller then destroys its copy. Unregister only removes the given instance.
    static GlobalData* Singleton();
    static bool Register(GlobalData* instance);
    static void Unregister(GlobalData* instance);

    // --- Process-wide state.
    static inline bool animarPasoAlSigNivel = false;
    // The user level being played or edited; null while a campaign level is played.
    static inline std::shared_ptr<LevelData> nivelDeUsuario;

    static const std::string& AuthorName() { return authorName_; }
    static void AuthorName(const std::string& name);  // saves without cloud upload

    static int NivelDeCampaniaActualIndex() { return nivelDeCampaniaActualIndex_; }
    static void NivelDeCampaniaActualIndex(int index);  // clamped into 0 .. count-1; saves without cloud upload

    static bool RewardChainActivated() { return rewardChainActivated_; }
    static void RewardChainActivated(bool value);  // saves with cloud upload
    static int CurrentRewardIndex() { return currentRewardIndex_; }
    static void CurrentRewardIndex(int value);  // saves with cloud upload
    static FechaLocal InitialRewardTime() { return initialRewardTime_; }
    static void InitialRewardTime(FechaLocal value);  // saves with cloud upload

    static int CampaniaCount();
    static NivelDeCampania* NivelDeCampaniaActual();
    static NivelDeCampania* GetNivelDeCampania(int indice);
    static std::shared_ptr<const DefinicionDificultad> GetDificultad(int indice);
    // The user level's song when one is set, otherwise the current campaign level's song.
    static std::shared_ptr<const SongData> CurrentSong();
    static std::shared_ptr<const SongList> SongListPtr();
    static std::shared_ptr<const RopaList> RopaListPtr();
    static std::shared_ptr<const DefinicionDePuntajesCombosEtc> PuntosCombosEtc();
    static CampaniaData* Campania();
    static const std::string& ScenePreLoad();

    // Copies the global part of the save record in (current index, author name, reward chain, reward index,
    // reward time) and reloads the campaign results. Does nothing before the record exists.
    void LoadData();
    // Writes the global part into the save record and saves it. Does nothing before the record exists.
    void SaveData(bool saveCloud);

    // Back to the start-up state (no instance, defaults); for restarts and tests.
    static void ResetState();

private:
    static inline GlobalData* singleton_ = nullptr;
    static inline std::string authorName_;
    static inline int nivelDeCampaniaActualIndex_ = 0;
    static inline bool rewardChainActivated_ = false;
    static inline int currentRewardIndex_ = 0;
    static inline FechaLocal initialRewardTime_ = FechaMinima();
    static void SaveIfRegistered(bool saveCloud);
};

}  // namespace rieles
