#pragma once
// The state every scene needs: the song list, the clothes list, the scoring definition, the campaign and the
// current campaign level, the user level being played or edited, the author name and the free-gifts chain.
//
// The assets (song list, clothes list, scoring definition, campaign) belong to the registered instance; the
// rest is process-wide. The persistent part is copied into and out of the save record by LoadData/SaveData.
// The first GlobalData component to wake registers itself and is kept across scene loads; a later copy
// destroys its own object. The registered one loads the save record's global part when it first runs, and
// looks once per frame whether a level link was opened.

#include "engine/scene/SingleInstance.h"
#include "progress/CampaniaData.h"
#include "progress/FechaLocal.h"

#include <functional>
#include <memory>
#include <string>

namespace rieles {

class SongList;
class SongData;
class LevelData;
class RopaList;
class DefinicionDePuntajesCombosEtc;
class DefinicionDificultad;
struct GlobalDataSave;

class GlobalData : public SingleInstance<GlobalData> {
public:
    // --- Assets of the instance (assigned when the global object is built).
    std::shared_ptr<const SongList> songList;
    std::shared_ptr<const RopaList> ropaList;
    std::shared_ptr<const DefinicionDePuntajesCombosEtc> puntosCombosEtc;
    std::shared_ptr<CampaniaData> campania;
    std::string scenePreLoadLevel;

    // --- The single instance (null until one has woken).
    static GlobalData* Singleton() { return Instance(); }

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
    // Song by position (wrapping) or by id (asset name, display name, song id); null without a song list, and
    // by id null too when no installed song has it.
    static std::shared_ptr<const SongData> GetSong(int indice);
    static std::shared_ptr<const SongData> GetSong(std::string_view id);
    static int SongListCount();
    static std::shared_ptr<const RopaList> RopaListPtr();
    static std::shared_ptr<const DefinicionDePuntajesCombosEtc> PuntosCombosEtc();
    static CampaniaData* Campania();
    static const std::string& ScenePreLoad();

    // Copies the global part of the save record in (current index, author name, reward chain, reward index,
    // reward time) and reloads the campaign results. Does nothing before the record exists.
    void LoadData();
    // The process-wide part of LoadData, for a start-up that takes the record before the global object exists
    // (and again whenever the save system takes another record): the registered instance, when there is one,
    // also reloads its campaign results.
    static void CargarDelRegistro();
    // Writes the global part into the save record and saves it. Does nothing before the record exists.
    void SaveData(bool saveCloud);

    // Once per frame: the opened-link check installed by the link service's wiring (it turns a newly received
    // link into the user level and starts it); nothing when none is installed.
    void CheckForDynamicLinkOpened();
    static inline std::function<void()> linkCheck;

    // Back to the start-up state of the process-wide fields; for restarts and tests.
    static void ResetState();

protected:
    void Start() override { LoadData(); }
    void Update() override { CheckForDynamicLinkOpened(); }

private:
    static inline std::string authorName_;
    static inline int nivelDeCampaniaActualIndex_ = 0;
    static inline bool rewardChainActivated_ = false;
    static inline int currentRewardIndex_ = 0;
    static inline FechaLocal initialRewardTime_ = FechaMinima();
    static void SaveIfRegistered(bool saveCloud);
    static void CopiarParteGlobal(const GlobalDataSave& g);
};

}  // namespace rieles
