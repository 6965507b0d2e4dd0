/*
 * Plays sounds through a pool of AudioPlayer objects owned by AudioManager. Awake builds the pool
 * and the clip library, then starts the theme silently on a player held apart for music. PlaySound
 * looks up the id: music replaces whatever the theme's player holds, while an effect takes an
 * inactive player and, unless it loops, schedules StopSource to release it. Whether a player is
 * free is read from its object's active flag, which ActivateAudioPlayer raises and Stop lowers.
 * The star and chest hooks at the end turn animation events into PlaySound calls.
 */
#include "services/audio/AudioManager.h"

#include <algorithm>

#include "engine/anim/Tween.h"
#include "engine/core/Settings.h"

namespace rieles {

// --- AudioPlayer -----------------------------------------------------------------------------------------

void AudioPlayer::OnEnable() {
    // A volume of 0 in the data falls back to the source's own volume, so that a later fade-in has
    // a level to return to.
    if (_activeAudioData)
        _originalVolume = _activeAudioData->_audioVolume != 0.0f ? _activeAudioData->_audioVolume : _myAudioSource.Volume();
}

void AudioPlayer::ActivateAudioPlayer(const AudioData& audioData) {
    // A busy player ignores the request, so a caller that wants to replace a sound must call Stop
    // first, as PlaySound does for music.
    if (_inUse) return;
    // Keeps only the address, so the data must outlive the sound; the manager passes entries of
    // its own library or its _mainTheme. It is set before SetActive because OnEnable reads it.
    _activeAudioData = &audioData;
    _inUse = true;
    ++playCount_;
    // A fade still running from earlier use would go on writing the volume over the one set below.
    Tweens::Kill(this);
    gameObject()->SetActive(true);
    _myAudioSource.SetClip(audioData._audioClip);
    _myAudioSource.SetMute(false);
    _myAudioSource.SetLoop(audioData._loop);
    // Spreads volume and pitch by up to 5 % either way: a volume of 0.8 lands between 0.76 and
    // 0.84.
    std::uniform_real_distribution<float> r(-0.05f, 0.05f);
    float volume = audioData._audioVolume;
    if (audioData._randomVolume) volume *= 1.0f + r(random_);
    float pitch = audioData._audioPitch;
    if (audioData._randomPitch) pitch *= 1.0f + r(random_);
    _myAudioSource.SetVolume(volume);
    _myAudioSource.SetPitch(pitch);
    _myAudioSource.Play();
}

void AudioPlayer::Stop() {
    _myAudioSource.Stop();
    _myAudioSource.SetMute(false);
    _myAudioSource.SetClip(nullptr);
    _inUse = false;
    _activeAudioData = nullptr;
    Tweens::Kill(this);
    // Deactivating the object is what hands the player back to FindSource.
    gameObject()->SetActive(false);
}

// Leaves _originalVolume alone, so FadeAudio(false) can still bring the theme up to its proper
// level.
void AudioPlayer::VolumeOff() { _myAudioSource.SetVolume(0.0f); }

void AudioPlayer::ToggleMute(bool mute) { _myAudioSource.SetMute(mute); }

void AudioPlayer::FadeAudio(bool fade) {
    // Only one fade may drive the volume. The new one starts from the current volume, so reversing
    // a half-finished fade makes no jump.
    Tweens::Kill(this);
    Tweens::ToFloat([this] { return _myAudioSource.Volume(); }, [this](float v) { _myAudioSource.SetVolume(v); },
                    fade ? 0.0f : _originalVolume, kFadeSeconds)
        .SetTarget(this)
        .OnComplete([this, fade] {
            if (fade)
                _myAudioSource.Pause();
            else
                _myAudioSource.UnPause();
        });
}

void AudioPlayer::OnDestroy() { Tweens::Kill(this); }

// --- AudioManager ----------------------------------------------------------------------------------------

AudioManager::AudioManager(AudioDatabase database) : _audioDatabases(std::move(database)) {
    _initialSourcesAmount = _audioDatabases._initialSourcesAmount;
}

void AudioManager::Awake() {
    for (int i = 0; i < _initialSourcesAmount; ++i) GenerateAudioSource();
    // emplace keeps the first entry when two share an id.
    for (const AudioData& d : _audioDatabases.AudioLibrary()) _audioLibrary.emplace(d._audioId, d);
    if (!Settings::HasKey(kSfxSetting)) Settings::SetInt(kSfxSetting, 1);
    _sfxOn = Settings::GetInt(kSfxSetting, 1) == 1;
    if (_audioDatabases._mainTheme) {
        auto it = _audioLibrary.find(*_audioDatabases._mainTheme);
        // A theme id absent from the library leaves _mainTheme empty, and no player is set aside
        // for it here.
        if (it != _audioLibrary.end()) _mainTheme = it->second;
    }
    if (_mainTheme) {
        _mainThemePlayer = FindSource();
        _mainThemePlayer->ActivateAudioPlayer(*_mainTheme);
        _mainThemePlayer->VolumeOff();
    }
}

AudioPlayer* AudioManager::GenerateAudioSource() {
    GameObject* obj = GameObject::Instantiate(_audioPlayerPrefab, &transform(), false);
    obj->SetName("Source_" + std::to_string(_sourcesAmount));
    ++_sourcesAmount;
    AudioPlayer* player = obj->GetComponent<AudioPlayer>();
    if (!player) player = obj->AddComponent<AudioPlayer>();
    _audioSources.push_back(player);
    return player;
}

// Reserves nothing: the player stays available until it is activated, so activate it before asking
// for another.
AudioPlayer* AudioManager::FindSource() {
    for (AudioPlayer* p : _audioSources)
        if (!p->gameObject()->ActiveSelf()) return p;
    return GenerateAudioSource();
}

AudioPlayer* AudioManager::FindActiveSource(AudioId id) {
    for (AudioPlayer* p : _audioSources)
        if (p->InUse() && p->ActiveAudioData() && p->ActiveAudioData()->_audioId == id) return p;
    return nullptr;
}

void AudioManager::PlaySound(AudioId clipId) {
    auto it = _audioLibrary.find(clipId);
    if (it == _audioLibrary.end()) return;
    const AudioData& data = it->second;
    if (data._audioType == TypeOfAudio::Music) {
        if (!_mainThemePlayer) _mainThemePlayer = FindSource();
        _mainThemePlayer->Stop();
        _mainThemePlayer->ActivateAudioPlayer(data);
        return;
    }
    // Tested after the music branch, which is why music plays with effects switched off.
    if (!_sfxOn) return;
    AudioPlayer* player = FindSource();
    player->ActivateAudioPlayer(data);
    if (!data._loop) {
        // Without a clip the delay is 0, so the player is released almost at once instead of
        // staying busy.
        float length = data._audioClip ? static_cast<float>(data._audioClip->Length()) : 0.0f;
        StartRoutine(StopSource(length, player));
    }
}

Routine AudioManager::StopSource(float delay, AudioPlayer* audioPlayer) {
    // Only the sound started now is stopped: if the player was freed and handed to another sound meanwhile,
    // that one plays on.
    Ref<Component> alive = audioPlayer->ref();
    // Read before the wait: if play 3 was stopped early and play 4 now runs here, 4 differs from 3
    // and the sound is left alone.
    std::uint64_t ticket = audioPlayer->PlayCount();
    co_await WaitForSeconds{delay};
    if (alive && audioPlayer->PlayCount() == ticket && audioPlayer->InUse()) audioPlayer->Stop();
}

void AudioManager::StopSound(AudioId clipId) {
    // Also with effects switched off: a looping effect started before the switch must still be stoppable.
    if (!_audioLibrary.contains(clipId)) return;
    if (AudioPlayer* p = FindActiveSource(clipId)) p->Stop();
}

void AudioManager::SetSfxState(bool value) {
    _sfxOn = value;
    Settings::SetInt(kSfxSetting, value ? 1 : 0);
}

void AudioManager::MainMenuOff(bool fade) {
    if (_mainThemePlayer) _mainThemePlayer->FadeAudio(fade);
}

// --- animation-event hooks -------------------------------------------------------------------------------

void SonidoCofreLoop::PlaySonidoCofre() {
    if (AudioManager* m = AudioManager::Instance()) m->PlaySound(AudioId::CofreLoop);
}

void SonidoEstrella::PlaySonidoEstrella() {
    if (ingame)
        PlaySonidoEstrellaInGame();
    else
        PlaySonidoEstrellaPopEnd();
}

namespace {
// Relies on the five enumerators being consecutive: id 3 gives first + 2. Ids outside 1..5 play
// nothing.
void PlayStar(AudioId first, int id) {
    if (id < 1 || id > 5) return;
    if (AudioManager* m = AudioManager::Instance())
        m->PlaySound(static_cast<AudioId>(static_cast<int>(first) + id - 1));
}
}  // namespace

void SonidoEstrella::PlaySonidoEstrellaPopEnd() { PlayStar(AudioId::EstrellaPop1, id); }
void SonidoEstrella::PlaySonidoEstrellaInGame() { PlayStar(AudioId::EstrellaGame1, id); }

}  // namespace rieles
