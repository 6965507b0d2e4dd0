/*
 * Prepares a level, builds its gameplay scene on the headless backend and attaches the song's
 * audio to the scene's clock. Preparation comes first because the current song is fetched after
 * it, and the audio needs the constructed scene. Frames are then run through play, pause and
 * resume, comparing clock and stems.
 */
#include "app/SongAudio.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioTimelineClock.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/scene/GameObject.h"
#include "gameplay/ComponentesDeGameplay.h"
#include "app/PreparacionDeNivel.h"
#include "level/SongData.h"
#include "progress/GlobalData.h"

#include <gtest/gtest.h>

namespace rieles {
namespace {

// The built-in song's first campaign level, played by the bot on the silent device: the clock is the song's.
TEST(SongAudio, TheLevelClockFollowsTheSongThroughPauseAndResume) {
    Engine engine;
    HeadlessBackend headless(engine);
    std::string error;
    ASSERT_TRUE(PrepararJuegoYNivel({"", 0, "", 0}, &error)) << error;
    auto song = GlobalData::CurrentSong();
    ASSERT_TRUE(song);
    ASSERT_FALSE(song->AudioPaths().empty());

    EscenaGameplayComponente::Config config;
    config.bot = BotAutoplay::Opciones{.perfecto = true};
    config.guardarNivelDeUsuario = false;
    auto* juego = GameObject::Create("Gameplay")->AddComponent<EscenaGameplayComponente>(config);
    juego->Construir();
    EscenaGameplay& escena = *juego->Escena();
    app::SongAudio audio(escena, song.get());
    ASSERT_TRUE(audio.Bound());

    ASSERT_TRUE(headless.RunUntil([&] { return escena.reloj.Time() > 3.0; }, 600));
    auto& stems = audio.Clock()->Stems();
    ASSERT_FALSE(stems.empty());
    for (auto& s : stems) EXPECT_TRUE(s.IsPlaying());
    // The tolerance is slightly more than one frame at 60 per second, about 0.0167 s.
    EXPECT_NEAR(escena.reloj.Time(), stems[0].PlayedTime(), 0.02);
    const double beforePause = escena.reloj.Time();
    escena.reloj.Pause();
    headless.RunFrames(30);
    EXPECT_NEAR(escena.reloj.Time(), beforePause, 1e-9);  // the song waits with the clock
    EXPECT_TRUE(stems[0].IsPaused());
    escena.reloj.Play();
    // Sixty frames add one second to the paused time: 3.01 becomes about 4.01, whereas counting
    // the 30 paused frames would give 4.51 and fail.
    headless.RunFrames(60);
    EXPECT_NEAR(escena.reloj.Time(), beforePause + 1.0, 0.05);
    // This static would otherwise carry over into later tests in the same process.
    GlobalData::nivelDeUsuario.reset();
}

}  // namespace
}  // namespace rieles
