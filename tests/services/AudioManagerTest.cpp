// The audio manager on the silent device: the pool, the effects switch, the theme's fades, the hooks.

#include <gtest/gtest.h>

#include <set>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Settings.h"
#include "services/audio/AudioManager.h"
#include "support/TestSupport.h"

namespace rieles {
namespace {

// The clip is silence of the wanted length at 48000 frames a second: 0.5 s makes 24000 frames.
AudioData Sound(AudioId id, double seconds, TypeOfAudio type = TypeOfAudio::Sfx, bool loop = false, float volume = 1.0f) {
    AudioData d;
    d._audioId = id;
    d._audioType = type;
    d._audioClip = AudioClip::Silent(std::string(AudioIdName(id)), 48000, static_cast<std::int64_t>(seconds * 48000));
    d._loop = loop;
    d._audioVolume = volume;
    return d;
}

class AudioManagerTest : public ::testing::Test {
protected:
    Engine engine;
    // A frame advances time by 0.01 s, so RunFrames(50) plays half a second; the frame counts in
    // the tests follow from that.
    HeadlessBackend headless{engine, 0.01};
    AudioManagerTest() {
        Audio::Install(std::make_shared<SilentAudioDevice>());
        // Starts from empty settings, so that a manager has to create the switch itself.
        Settings::DeleteAll();
    }
    // Tells a missing key from a stored 0, which means that effects are off.
    static std::optional<int> Stored() {
        if (!Settings::HasKey(AudioManager::kSfxSetting)) return std::nullopt;
        return Settings::GetInt(AudioManager::kSfxSetting);
    }
    ~AudioManagerTest() override { Audio::Install(nullptr); }

    static AudioDatabase Database(bool withTheme) {
        AudioDatabase db;
        db._audioLibrary = {Sound(AudioId::MainMenu, 60, TypeOfAudio::Music, true, 0.55f),
                            Sound(AudioId::SettingsButton, 0.4),
                            Sound(AudioId::CofreLoop, 0.5, TypeOfAudio::Sfx, true),
                            Sound(AudioId::PopPause, 2.0)};
        for (int i = 0; i < 5; ++i) {
            // Relies on the five star ids of either series following one another in the enum:
            // EstrellaPop1 + 2 is EstrellaPop3.
            db._audioLibrary.push_back(Sound(static_cast<AudioId>(static_cast<int>(AudioId::EstrellaPop1) + i), 0.3));
            db._audioLibrary.push_back(Sound(static_cast<AudioId>(static_cast<int>(AudioId::EstrellaGame1) + i), 0.3));
        }
        if (withTheme) db._mainTheme = AudioId::MainMenu;
        return db;
    }

    AudioManager* Make(bool withTheme = true) {
        return GameObject::Create("AudioManager")->AddComponent<AudioManager>(Database(withTheme));
    }

    static int InUse(const AudioManager& m) {
        int n = 0;
        for (const AudioPlayer* p : m._audioSources) n += p->InUse();
        return n;
    }
    static AudioPlayer* Playing(AudioManager& m, AudioId id) { return m.FindActiveSource(id); }
};

TEST_F(AudioManagerTest, PoolGrowsWhenEveryPlayerIsBusyAndKeepsItsPlayers) {
    struct Case {
        const char* name;
        bool theme;
        int effects;
        int poolAfter;
        const char* lastName;
    };
    // The pool starts with 20 players. The theme holds one, so 24 effects need 25 players and 25
    // need 26; without it 25 effects need 25.
    const Case cases[] = {
        {"no theme: 25 effects make players 20 to 24", false, 25, 25, "Source_24"},
        {"with the theme on one player, 24 effects fill 25", true, 24, 25, "Source_24"},
        {"with the theme, 25 effects need a 26th", true, 25, 26, "Source_25"},
        {"fewer effects than players make none", true, 10, 20, "Source_19"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioManager* m = Make(c.theme);
        ASSERT_EQ(m->_audioSources.size(), 20u);
        // No frame runs in this loop, so none of the 0.4 s effects ends and each needs a player of
        // its own.
        for (int i = 0; i < c.effects; ++i) m->PlaySound(AudioId::SettingsButton);
        ASSERT_EQ(static_cast<int>(m->_audioSources.size()), c.poolAfter);
        EXPECT_EQ(m->_sourcesAmount, c.poolAfter);
        std::set<std::string> names;
        for (const AudioPlayer* p : m->_audioSources) names.insert(p->gameObject()->name());
        EXPECT_EQ(static_cast<int>(names.size()), c.poolAfter) << "names are unique";
        EXPECT_TRUE(names.contains(c.lastName));
        EXPECT_EQ(m->_audioSources.back()->gameObject()->name(), c.lastName);
        // All effects end; the players are kept and reused.
        headless.RunFrames(50);
        // 50 frames are 0.5 s, longer than the effects. The theme still holds its player.
        EXPECT_EQ(InUse(*m), c.theme ? 1 : 0);
        for (int i = 0; i < c.effects; ++i) m->PlaySound(AudioId::SettingsButton);
        EXPECT_EQ(static_cast<int>(m->_audioSources.size()), c.poolAfter);
        // Removed at once: if this manager were still there, the next Make() would create a second
        // one, which goes away.
        DestroyImmediate(m->gameObject());
    }
}

TEST_F(AudioManagerTest, ShortEffectFreesItsPlayerAfterItsLength) {
    AudioManager* m = Make();
    m->PlaySound(AudioId::SettingsButton);  // 0.4 s
    AudioPlayer* p = Playing(*m, AudioId::SettingsButton);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->gameObject()->ActiveSelf());
    EXPECT_TRUE(p->_myAudioSource.IsPlaying());
    // 38 frames are 0.38 s, just short of the sound's 0.4 s; 4 more bring it to 0.42 s.
    headless.RunFrames(38);
    EXPECT_TRUE(p->InUse());
    headless.RunFrames(4);
    EXPECT_FALSE(p->InUse());
    EXPECT_FALSE(p->gameObject()->ActiveSelf()) << "free again";
    EXPECT_EQ(p->_myAudioSource.Clip(), nullptr);
    // The delayed stop of an earlier sound spares the next sound handed the same player: a looping chest
    // sound outlives the 2 s stop planned for the sound stopped before it.
    m->PlaySound(AudioId::PopPause);
    AudioPlayer* first = Playing(*m, AudioId::PopPause);
    m->StopSound(AudioId::PopPause);
    m->PlaySound(AudioId::CofreLoop);
    // Being given the same player is what puts the old stop to the test; on another player the
    // check would prove nothing.
    ASSERT_EQ(Playing(*m, AudioId::CofreLoop), first);
    // 2.5 s, past the planned stop at 2 s and several rounds of the 0.5 s loop.
    headless.RunFrames(250);
    ASSERT_EQ(Playing(*m, AudioId::CofreLoop), first) << "a looping effect plays until stopped";
    EXPECT_TRUE(first->_myAudioSource.IsPlaying());
    m->StopSound(AudioId::CofreLoop);
    EXPECT_EQ(Playing(*m, AudioId::CofreLoop), nullptr);
    // Unknown ids do nothing.
    int before = InUse(*m);
    m->PlaySound(AudioId::Rebobinar);
    m->StopSound(AudioId::Rebobinar);
    EXPECT_EQ(InUse(*m), before);
}

TEST_F(AudioManagerTest, EffectsSwitchIsStoredAndSparesMusic) {
    AudioManager* m = Make();
    EXPECT_EQ(Stored(), 1) << "created as on when missing";
    EXPECT_TRUE(m->GetSfxState());
    m->SetSfxState(false);
    EXPECT_EQ(Stored(), 0);
    // Reads the settings again from their file, so the next check does not just see the value in
    // memory.
    Settings::Reload();
    EXPECT_EQ(Stored(), 0) << "in the settings file";
    m->PlaySound(AudioId::SettingsButton);
    EXPECT_EQ(Playing(*m, AudioId::SettingsButton), nullptr);
    // A loop started before the switch keeps playing, and can still be stopped.
    m->SetSfxState(true);
    m->PlaySound(AudioId::CofreLoop);
    m->SetSfxState(false);
    // 1 s is two rounds of the loop, so a sound that merely ran out would be gone by now.
    headless.RunFrames(100);
    ASSERT_NE(Playing(*m, AudioId::CofreLoop), nullptr);
    m->StopSound(AudioId::CofreLoop);
    EXPECT_EQ(Playing(*m, AudioId::CofreLoop), nullptr);
    // Effects are off here, and music must start all the same. It starts at its own volume,
    // without the theme's silent beginning.
    m->PlaySound(AudioId::MainMenu);
    ASSERT_NE(Playing(*m, AudioId::MainMenu), nullptr);
    EXPECT_EQ(Playing(*m, AudioId::MainMenu), m->MainThemePlayer()) << "music replaces the theme on its player";
    EXPECT_FLOAT_EQ(m->MainThemePlayer()->_myAudioSource.Volume(), 0.55f);
    DestroyImmediate(m->gameObject());
    // The setting survives into the next run's manager.
    AudioManager* again = Make();
    EXPECT_FALSE(again->GetSfxState());
    again->SetSfxState(true);
    again->PlaySound(AudioId::SettingsButton);
    EXPECT_NE(Playing(*again, AudioId::SettingsButton), nullptr);
}

TEST_F(AudioManagerTest, ThemeFadesOutPausesAndComesBackToItsVolume) {
    AudioManager* m = Make();
    AudioPlayer* theme = m->MainThemePlayer();
    ASSERT_NE(theme, nullptr);
    AudioSource& src = theme->_myAudioSource;
    EXPECT_TRUE(src.IsPlaying());
    EXPECT_FLOAT_EQ(src.Volume(), 0.0f) << "silent until the first transition";
    // false fades the theme in, true fades it out and then pauses it.
    m->MainMenuOff(false);
    // After 0.35 s the volume should be near half of 0.55, about 0.275; the limits are wide, so
    // the exact curve of the fade does not matter.
    headless.RunFrames(35);
    EXPECT_GT(src.Volume(), 0.2f);
    EXPECT_LT(src.Volume(), 0.5f) << "half way through the fade";
    headless.RunFrames(40);
    EXPECT_FLOAT_EQ(src.Volume(), 0.55f);
    m->MainMenuOff(true);
    headless.RunFrames(75);
    EXPECT_FLOAT_EQ(src.Volume(), 0.0f);
    EXPECT_TRUE(src.IsPaused());
    double held = src.Time();
    headless.RunFrames(20);
    EXPECT_DOUBLE_EQ(src.Time(), held);
    m->MainMenuOff(false);
    headless.RunFrames(75);
    EXPECT_FLOAT_EQ(src.Volume(), 0.55f);
    EXPECT_TRUE(src.IsPlaying());
    // Shows that playback went on from where it paused. The theme had played for more than 75
    // frames by then, so after these 75 a restart from zero would still be behind held.
    EXPECT_GT(src.Time(), held);
}

TEST_F(AudioManagerTest, StarAndChestHooksPlayTheirSounds) {
    AudioManager* m = Make();
    struct Case {
        int id;
        bool ingame;
        std::optional<AudioId> plays;
    };
    // Valid ids run from 1 to 5; 0 and 6 lie just outside and must play nothing instead of
    // reaching a neighbouring sound of the enum.
    const Case cases[] = {{3, true, AudioId::EstrellaGame3}, {1, false, AudioId::EstrellaPop1},
                          {5, false, AudioId::EstrellaPop5}, {6, true, std::nullopt}, {0, false, std::nullopt}};
    auto* star = GameObject::Create("star")->AddComponent<SonidoEstrella>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Counting players catches a sound started by a bad id, whichever sound it is. No frame
        // runs in the loop, so none ends in between.
        int before = InUse(*m);
        star->id = c.id;
        star->ingame = c.ingame;
        star->PlaySonidoEstrella();
        if (c.plays)
            EXPECT_NE(Playing(*m, *c.plays), nullptr);
        else
            EXPECT_EQ(InUse(*m), before);
    }
    GameObject::Create("chest")->AddComponent<SonidoCofreLoop>()->PlaySonidoCofre();
    ASSERT_NE(Playing(*m, AudioId::CofreLoop), nullptr);
    EXPECT_TRUE(Playing(*m, AudioId::CofreLoop)->_myAudioSource.Loop());
}

TEST_F(AudioManagerTest, SecondManagerGoesAway) {
    AudioManager* m = Make();
    AudioManager* copy = Make();
    headless.RunFrame();
    EXPECT_EQ(AudioManager::Instance(), m);
    EXPECT_TRUE(copy->IsDestroyed() || copy->IsDestroyPending());
}

TEST_F(AudioManagerTest, RandomVolumeAndPitchStayWithinFivePercent) {
    AudioManager* m = Make();
    // A reference into the manager's own table, so the changes apply to the sounds played below.
    AudioData& d = m->_audioLibrary.at(AudioId::PopPause);
    d._randomVolume = d._randomPitch = true;
    // At 0.8 the results range from 0.76 to 0.84, below full volume, so a limit at 1 could not
    // hide a wrong upper end.
    d._audioVolume = 0.8f;
    std::set<float> volumes;
    for (int i = 0; i < 30; ++i) {
        m->PlaySound(AudioId::PopPause);
        AudioPlayer* p = m->_audioSources.back();
        // The sound may be on any player of the pool, so the one in use with this very entry is
        // looked up. Stop() at the end of the round leaves no earlier one to be mistaken for it.
        for (AudioPlayer* q : m->_audioSources)
            if (q->ActiveAudioData() == &d && q->PlayCount() > 0 && q->InUse()) p = q;
        float v = p->_myAudioSource.Volume(), pitch = p->_myAudioSource.Pitch();
        EXPECT_GE(v, 0.8f * 0.95f - 1e-6f);
        EXPECT_LE(v, 0.8f * 1.05f + 1e-6f);
        EXPECT_GE(pitch, 0.95f - 1e-6f);
        EXPECT_LE(pitch, 1.05f + 1e-6f);
        volumes.insert(v);
        p->Stop();
    }
    // Thirty equal volumes would mean that no random factor was applied.
    EXPECT_GT(volumes.size(), 1u);
}

TEST(AudioDatabase, ReadsTheGameTableAndRejectsBadEntries) {
    auto text = Files::ReadFile(test::SourceDir() / "assets" / "audio.json");
    ASSERT_TRUE(text);
    std::string error;
    // The sound folder does not exist, yet the table must load: missing clips do not reject it.
    auto db = AudioDatabase::FromJson(*text, "/nonexistent", error);
    ASSERT_TRUE(db) << error;
    EXPECT_EQ(db->AudioLibrary().size(), static_cast<std::size_t>(kAudioIdCount));
    EXPECT_EQ(db->_mainTheme, AudioId::MainMenu);
    EXPECT_EQ(db->_initialSourcesAmount, 20);
    EXPECT_EQ(db->AudioLibrary().front()._audioType, TypeOfAudio::Music);

    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "sfx");
    // A file that exists but holds no sound: the entry naming it has to survive with a null clip.
    ASSERT_TRUE(Files::WriteFileAtomic(dir.path() / "sfx" / "x.wav", "not a sound", nullptr));
    // The first entry has an unknown id. The second stays but loses its clip, and its volume 7
    // becomes 1. The third repeats PopPause; its 0.1 would show if it won. The fourth gives its id
    // as a number, 11, which is SettingsButton.
    auto odd = AudioDatabase::FromJson(R"({"_audioLibrary": [
        {"_audioId": "NoSuchSound"},
        {"_audioId": "PopPause", "_audioClip": "../outside.wav", "_audioVolume": 7},
        {"_audioId": "PopPause", "_audioVolume": 0.1},
        {"_audioId": 11, "_audioClip": "sfx/x.wav", "_loop": true}]})",
                                       dir.path(), error);
    ASSERT_TRUE(odd);
    ASSERT_EQ(odd->AudioLibrary().size(), 2u) << "unknown id skipped, a repeated id keeps the first";
    EXPECT_EQ(odd->AudioLibrary()[0]._audioClip, nullptr) << "no path outside the sound folder";
    EXPECT_FLOAT_EQ(odd->AudioLibrary()[0]._audioVolume, 1.0f);
    EXPECT_EQ(odd->AudioLibrary()[1]._audioId, AudioId::SettingsButton);
    EXPECT_EQ(odd->AudioLibrary()[1]._audioClip, nullptr);
    EXPECT_TRUE(odd->AudioLibrary()[1]._loop);
    // Empty text, an array at the top, a library that is no array, and JSON cut short. Clearing
    // error first makes sure that each case sets its own message.
    for (const char* bad : {"", "[]", "{\"_audioLibrary\": 3}", "{"}) {
        error.clear();
        EXPECT_FALSE(AudioDatabase::FromJson(bad, dir.path(), error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace rieles
