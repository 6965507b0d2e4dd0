#pragma once
// A timeline clock driven by the song: the level's time is the position of the samples actually heard,
// interpolated between the device's buffers from the steady clock, never going backwards while playing.
// The timeline's play, pause, seek and speed are carried out on the song, so the loss slow-down (speed
// towards 0) slows the music with it. A song may be several files (stems): they start, pause and seek
// together, to the sample; the first one gives the time. Past the end of the song (or with no song) the
// time goes on with the frame clock, so a timeline longer than its song still reaches its end.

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
    double last_ = 0.0;  // the last time handed out while playing
};

}  // namespace rieles
