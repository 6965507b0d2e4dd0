#pragma once
// The song of a gameplay scene, audible: its audio files (stems) are streamed and started together, and the
// scene's level clock follows the samples actually heard (pause, rewind and the loss slow-down are carried
// to the music). Without audio files, or when none can be read, the clock stays on the frame clock.

#include <memory>

namespace rieles {
class AudioTimelineClock;
class EscenaGameplay;
class SongData;
}  // namespace rieles

namespace rieles::app {

class SongAudio {
public:
    SongAudio(EscenaGameplay& escena, const SongData* song);
    ~SongAudio();
    SongAudio(const SongAudio&) = delete;
    SongAudio& operator=(const SongAudio&) = delete;

    // Whether a song is bound to the clock.
    bool Bound() const { return clock_ != nullptr; }
    AudioTimelineClock* Clock() const { return clock_.get(); }
    // The practice rate (0.5 .. 1.5): the song plays that much faster with its pitch kept. The level clock's
    // speed must include it (see AudioTimelineClock::SetSongRate). Does nothing without a song.
    void SetRate(double rate);

private:
    EscenaGameplay& escena_;
    std::unique_ptr<AudioTimelineClock> clock_;
};

}  // namespace rieles::app
