/*
 * Opens a song's files as streams, drops those that fail with a warning, and puts one clock over
 * the rest behind the scene's level clock. The scene is held by reference and must outlive this
 * object, whose destructor still uses it.
 */
#include "app/SongAudio.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioTimelineClock.h"
#include "engine/core/Log.h"
#include "gameplay/EscenaGameplay.h"
#include "level/SongData.h"

namespace rieles::app {

SongAudio::SongAudio(EscenaGameplay& escena, const SongData* song) : escena_(escena) {
    if (!song) return;
    std::vector<ClipPtr> stems;
    for (const auto& path : song->AudioPaths()) {
        std::string error;
        if (auto clip = ClipLoader::Load(path, ClipLoadMode::Streamed, error)) {
            stems.push_back(std::move(clip));
        } else {
            Log::Warning("song audio {} cannot be played: {}", path.string(), error);
        }
    }
    if (stems.empty()) return;
    clock_ = std::make_unique<AudioTimelineClock>(std::move(stems));
    escena_.reloj.Linea().SetClock(clock_.get());
}

void SongAudio::SetRate(double rate) {
    if (clock_) clock_->SetSongRate(rate);
}

// The timeline was given a bare pointer to the clock, so it is detached here, before clock_ is
// destroyed after this body.
SongAudio::~SongAudio() {
    if (clock_) escena_.reloj.Linea().SetClock(nullptr);
}

}  // namespace rieles::app
