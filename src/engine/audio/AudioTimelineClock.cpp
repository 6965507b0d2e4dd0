/*
 * Drives a timeline from the play position of its first stem and steers the stems as a group.
 * Speed is split in two: rate_ goes to the tempo and speed / rate_ to the pitch, so their product
 * is the requested speed. last_ carries the latest time between calls, and playing_ decides
 * whether Advance may return a smaller one.
 */
#include "engine/audio/AudioTimelineClock.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/TimeStretch.h"

namespace rieles {

AudioTimelineClock::AudioTimelineClock(std::vector<ClipPtr> stems, std::shared_ptr<AudioDevice> device) {
    for (ClipPtr& clip : stems) {
        if (!clip) continue;
        AudioSource& s = stems_.emplace_back(device);
        s.SetClip(std::move(clip));
    }
}

double AudioTimelineClock::SongLength() const {
    return stems_.empty() || !stems_.front().Clip() ? 0.0 : stems_.front().Clip()->Length();
}

std::vector<AudioSource*> AudioTimelineClock::All() {
    std::vector<AudioSource*> all;
    for (AudioSource& s : stems_) all.push_back(&s);
    return all;
}

void AudioTimelineClock::Started(double time, float speed) {
    SpeedChanged(speed);
    if (!stems_.empty() && std::abs(stems_.front().Time() - time) > 1e-6) AudioSource::SeekTogether(All(), time);
    last_ = time;
    playing_ = true;
    // At or past the end nothing is started, and Advance counts on with the frame clock.
    if (time < SongLength()) AudioSource::PlayTogether(All());
}

void AudioTimelineClock::Halted() {
    playing_ = false;
    for (AudioSource& s : stems_) s.Pause();
}

void AudioTimelineClock::Sought(double time) {
    last_ = time;
    AudioSource::SeekTogether(All(), time);
}

void AudioTimelineClock::SpeedChanged(float speed) {
    speed_ = speed;
    // At rate 0.75, speed 0.75 gives pitch 1, and a slow-down to 0.375 gives pitch 0.5.
    const auto pitch = static_cast<float>(static_cast<double>(speed) / rate_);
    for (AudioSource& s : stems_) s.SetPitch(pitch);
}

void AudioTimelineClock::SetSongRate(double rate) {
    rate = std::isfinite(rate) ? std::clamp(rate, kMinTempo, kMaxTempo) : 1.0;
    if (rate == rate_) return;
    rate_ = rate;
    AudioSource::SetTempoTogether(All(), rate);
    SpeedChanged(speed_);
}

void AudioTimelineClock::SetVolume(float volume) {
    for (AudioSource& s : stems_) s.SetVolume(volume);
}

double AudioTimelineClock::Advance(double time, float scaledDt, float speed) {
    double next;
    if (!stems_.empty() && stems_.front().IsPlaying())
        next = stems_.front().PlayedTime();
    else  // no song, or past its end
        next = time + static_cast<double>(scaledDt) * static_cast<double>(speed);
    // If 10.02 was handed out and the stem now reports 10.01, 10.02 is returned again. Sought
    // resets last_, so a seek backwards is not held up.
    if (playing_) next = std::max(next, last_);
    last_ = next;
    return next;
}

}  // namespace rieles
