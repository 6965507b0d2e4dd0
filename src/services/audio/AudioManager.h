#pragma once
// Sound effects and the menu theme: one persistent manager with a pool of reusable players.
//
// Effects play on free players of the pool ("Source_0", "Source_1", ...; the pool only grows). A non-looping
// effect frees its player after its clip's length in game time. The menu theme has a player of its own that
// runs silently from start-up until the first scene transition fades it in; leaving for a level fades it
// out and pauses it, coming back fades it in and resumes it. Effects can be switched off (the stored setting
// "sfxVolume", 1 on, 0 off); music plays whatever that setting says.

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/scene/SingleInstance.h"
#include "services/audio/AudioData.h"

namespace rieles {

// One player: an object with one audio source.
class AudioPlayer : public Component {
public:
    AudioSource _myAudioSource;
    const AudioData* _activeAudioData = nullptr;
    bool _inUse = false;
    float _originalVolume = 1.0f;

    const AudioData* ActiveAudioData() const { return _activeAudioData; }
    bool InUse() const { return _inUse; }
    // Counts the sounds started on this player, so a delayed stop of an earlier sound spares a later one.
    std::uint64_t PlayCount() const { return playCount_; }

    void ActivateAudioPlayer(const AudioData& audioData);
    void Stop();
    void VolumeOff();
    void ToggleMute(bool mute);
    // Over 0.7 s of game time the volume goes to 0 (fade) or back to the remembered volume; at the end the
    // source is paused (fade) or resumed.
    void FadeAudio(bool fade);

    static constexpr float kFadeSeconds = 0.7f;

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    std::mt19937 random_{std::random_device{}()};
    std::uint64_t playCount_ = 0;
};

class AudioManager : public SingleInstance<AudioManager> {
public:
    static constexpr const char* kSfxSetting = "sfxVolume";

    AudioManager() = default;
    explicit AudioManager(AudioDatabase database);

    Prefab _audioPlayerPrefab{"AudioPlayer", [](GameObject& g) { g.AddComponent<AudioPlayer>(); }};
    AudioDatabase _audioDatabases;
    int _initialSourcesAmount = 20;
    std::optional<AudioData> _mainTheme;
    AudioPlayer* _mainThemePlayer = nullptr;
    std::vector<AudioPlayer*> _audioSources;
    int _sourcesAmount = 0;
    bool _sfxOn = true;
    std::map<AudioId, AudioData> _audioLibrary;

    AudioPlayer* MainThemePlayer() const { return _mainThemePlayer; }

    void PlaySound(AudioId clipId);
    void StopSound(AudioId clipId);
    bool GetSfxState() const { return _sfxOn; }
    void SetSfxState(bool value);
    // Every scene transition: true when leaving for a level, false when going to the menu or loading scene.
    void MainMenuOff(bool fade);

    AudioPlayer* FindSource();
    AudioPlayer* FindActiveSource(AudioId id);
    AudioPlayer* GenerateAudioSource();
    Routine StopSource(float delay, AudioPlayer* audioPlayer);

protected:
    void Awake() override;
};

// Animation-event hooks.
class SonidoCofreLoop : public Component {
public:
    void PlaySonidoCofre();
};

class SonidoEstrella : public Component {
public:
    int id = 1;  // which star, 1..5
    bool ingame = false;

    void PlaySonidoEstrella();
    void PlaySonidoEstrellaPopEnd();
    void PlaySonidoEstrellaInGame();
};

}  // namespace rieles
