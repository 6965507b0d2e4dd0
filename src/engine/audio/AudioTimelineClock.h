#pragma once
// A timeline clock driven by the song: the level's time is the position of the samples actually heard,
// interpolated between the device's buffers from the steady clock, never going backwards while playing.
// The timeline's play, pause, seek and speed are carried out on the song, so the loss slow-down (speed
// towards 0) slows the music with it. A song may be several files (stems): they start, pause and seek
// together, to the sample; the first one gives the time. Past the end of the song (or with no song) the
// time goes on with the frame clock, so a timeline longer than its song still reaches its end.
//
// SetSongRate(rate) (practice, 0.5 .. 1.5): that part of the timeline's speed is played time-stretched, with
// the pitch kept; the rest of the speed (the loss slow-down) still resamples. The timeline's speed is expected
// to include the rate (a level at 0.75 plays its timeline at speed 0.75); the time stays in song seconds.

#include <vector>

#include "engine/anim/Timeline.h"
#include "engine/audio/Audio.h"

namespace rieles {

class AudioTimelineClock final : public TimelineClock {
public:
    explicit AudioTimelineClock(std::vector<ClipPtr> stems, std::shared_ptr<AudioDevice> device = Audio::Device());

    void Started(double time, float speed) override;
    void Halted() override;
    void Sought(double time) override;
    void SpeedChanged(float speed) override;
    // The part of the speed played time-stretched (see above); the stems keep together.
    void SetSongRate(double rate);
    double SongRate() const { return rate_; }
    double Advance(double time, float scaledDt, float speed) override;

    // Volume of the whole song (every stem).
    void SetVolume(float volume);
    std::vector<AudioSource>& Stems() { return stems_; }
    // Length of the song (the first stem), 0 without one.
    double SongLength() const;

private:
    std::vector<AudioSource*> All();

    std::vector<AudioSource> stems_;
    bool playing_ = false;
    double rate_ = 1.0;
    float speed_ = 1.0f;
    double last_ = 0.0;  // the last time handed out while playing
};

}  // namespace rieles
