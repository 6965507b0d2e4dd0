#pragma once
// The game's sound table: every sound has an id, a clip and how to play it.

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace rieles {

enum class TypeOfAudio { Sfx = 0, Music = 1 };

enum class AudioId {
    MainMenu = 0,
    MenuBotones = 1,
    EquiparRopa = 2,
    SlideDerecha = 3,
    SlideIzquierda = 4,
    PlayDisparo = 5,
    JuntarMonedas = 6,
    ObtuvoBonus2 = 7,
    ObtuvoBonus3 = 8,
    ObtuvoBonus4 = 9,
    PerdioBonus = 10,
    SettingsButton = 11,
    CategoriaRopaBotones = 12,
    TransicionIn = 13,
    TituloGraffiti = 14,
    PerdioNota = 15,
    EquiparRopaYaEquipada = 16,
    TransicionOut = 17,
    CofreLoop = 18,
    CofreOpen = 19,
    PopWinAnim = 20,
    EstrellaPop1 = 21,
    EstrellaPop2 = 22,
    EstrellaPop3 = 23,
    EstrellaPop4 = 24,
    EstrellaPop5 = 25,
    CofreStart = 26,
    EstrellaGame1 = 27,
    EstrellaGame2 = 28,
    EstrellaGame3 = 29,
    EstrellaGame4 = 30,
    EstrellaGame5 = 31,
    PopOptionsOpen = 32,
    ObjetivoCompletado = 33,
    Rebobinar = 34,
    PopReviviste = 35,
    PopPause = 36,
};
inline constexpr int kAudioIdCount = 37;

std::string_view AudioIdName(AudioId id);
std::optional<AudioId> AudioIdFromName(std::string_view name);

// One sound.
struct AudioData {
    AudioId _audioId = AudioId::MainMenu;
    TypeOfAudio _audioType = TypeOfAudio::Sfx;
    ClipPtr _audioClip;
    bool _loop = false;
    float _audioVolume = 1.0f;
    float _audioPitch = 1.0f;
    bool _randomVolume = false;
    bool _randomPitch = false;

    AudioId GetAudioId() const { return _audioId; }
    TypeOfAudio AudioType() const { return _audioType; }
    const ClipPtr& AudioClip() const { return _audioClip; }
    bool Loop() const { return _loop; }
    float AudioVolume() const { return _audioVolume; }
    float AudioPitch() const { return _audioPitch; }
    bool RandomVolume() const { return _randomVolume; }
    bool RandomPitch() const { return _randomPitch; }
};

// The sound table asset: the sounds, the id of the menu theme and the number of players made ahead.
struct AudioDatabase {
    std::vector<AudioData> _audioLibrary;
    std::optional<AudioId> _mainTheme;
    int _initialSourcesAmount = 20;

    const std::vector<AudioData>& AudioLibrary() const { return _audioLibrary; }

    // Reads the table (the JSON form of assets/audio.json); clips are loaded from `clipDir` through the
    // engine's clip loader (music streamed, effects decoded). Entries with an unknown id are skipped and
    // clips that are missing or unreadable leave the sound without a clip; each with a warning. A table
    // that is not JSON of this form gives nullopt and `error`.
    static std::optional<AudioDatabase> FromJson(std::string_view text, const std::filesystem::path& clipDir,
                                                 std::string& error);
    // assets/audio.json with the clips made at build time.
    static AudioDatabase LoadDefault();
};

}  // namespace rieles
