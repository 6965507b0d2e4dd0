/*
 * Gives each AudioSource one voice in its device's mixer and forwards playback calls to it, while
 * keeping its own copy of the settings. A source holds a shared reference to the device it was
 * built with, so installing another device affects only sources created later. Before reading or
 * changing playback state, the device is synced so that the mixer has caught up with the present.
 * SilentAudioDevice has no output: its Sync renders into a scratch buffer to follow the frame
 * clock, so playback positions still advance.
 */
#include "engine/audio/Audio.h"

#include <cmath>
#include <mutex>

#include "engine/audio/TimeStretch.h"
#include "engine/core/Time.h"

namespace rieles {

namespace {
std::mutex g_deviceMutex;
std::shared_ptr<AudioDevice> g_device;
}  // namespace

// Returns a shared copy made under the lock, so the caller's device stays alive if Install
// replaces it. With none installed, or after a null one was installed, a silent device is created
// on demand.
std::shared_ptr<AudioDevice> Audio::Device() {
    std::lock_guard lock(g_deviceMutex);
    if (!g_device) g_device = std::make_shared<SilentAudioDevice>();
    return g_device;
}

void Audio::Install(std::shared_ptr<AudioDevice> device) {
    std::lock_guard lock(g_deviceMutex);
    g_device = std::move(device);
}

// --- AudioSource -----------------------------------------------------------------------------------------

AudioSource::AudioSource() : AudioSource(Audio::Device()) {}

// The device must not be null, as its mixer is used at once to create the voice.
AudioSource::AudioSource(std::shared_ptr<AudioDevice> device) : device_(std::move(device)) {
    voice_ = device_->GetMixer().CreateVoice();
}

AudioSource::~AudioSource() {
    if (voice_ != 0) device_->GetMixer().DestroyVoice(voice_);
}

AudioSource::AudioSource(AudioSource&& o) noexcept
    : device_(o.device_), voice_(o.voice_), clip_(std::move(o.clip_)), volume_(o.volume_), pitch_(o.pitch_),
      tempo_(o.tempo_), loop_(o.loop_), mute_(o.mute_) {
    // Voice id 0 means no voice: the moved-from source won't destroy the voice it gave away, and
    // its setters from then on only store values.
    o.voice_ = 0;
}

AudioSource& AudioSource::operator=(AudioSource&& o) noexcept {
    if (this != &o) {
        // This must come before device_ is replaced, because the id is only meaningful to the
        // mixer that created it.
        if (voice_ != 0) device_->GetMixer().DestroyVoice(voice_);
        device_ = o.device_;
        voice_ = o.voice_;
        clip_ = std::move(o.clip_);
        volume_ = o.volume_;
        pitch_ = o.pitch_;
        tempo_ = o.tempo_;
        loop_ = o.loop_;
        mute_ = o.mute_;
        o.voice_ = 0;
    }
    return *this;
}

void AudioSource::SetClip(ClipPtr clip) {
    clip_ = std::move(clip);
    if (!voice_) return;
    // Time up to now is accounted for with the old clip before the new one takes over.
    device_->Sync();
    device_->GetMixer().SetClip(voice_, clip_);
}

void AudioSource::Play() { Synced([&](Mixer& m) { m.Play(voice_); }); }

void AudioSource::Stop() { Synced([&](Mixer& m) { m.Stop(voice_); }); }

void AudioSource::Pause() { Synced([&](Mixer& m) { m.Pause(voice_); }); }

void AudioSource::UnPause() { Synced([&](Mixer& m) { m.Resume(voice_); }); }

bool AudioSource::IsPlaying() const {
    if (!voice_) return false;
    device_->Sync();
    return device_->GetMixer().IsPlaying(voice_);
}

bool AudioSource::IsPaused() const {
    if (!voice_) return false;
    device_->Sync();
    return device_->GetMixer().State(voice_) == VoiceState::Paused;
}

void AudioSource::SetVolume(float volume) {
    // The finite check is needed because clamp lets NaN through. Any non-finite volume, infinity
    // included, becomes silence, while 1.5 becomes 1.
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    if (voice_) device_->GetMixer().SetVolume(voice_, volume_);
}

void AudioSource::SetPitch(float pitch) {
    // Negative pitch becomes 0, and a non-finite one falls back to normal pitch.
    pitch_ = std::isfinite(pitch) ? std::max(pitch, 0.0f) : 1.0f;
    if (voice_) device_->GetMixer().SetPitch(voice_, pitch_);
}

void AudioSource::SetTempo(double rate) {
    AudioSource* self = this;
    // Goes through the group call as a group of one, so the range check lives in one place.
    SetTempoTogether(std::span<AudioSource* const>(&self, 1), rate);
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    if (voice_) device_->GetMixer().SetLoop(voice_, loop);
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    if (voice_) device_->GetMixer().SetMute(voice_, mute);
}

double AudioSource::Time() const {
    if (!voice_) return 0.0;
    device_->Sync();
    return device_->GetMixer().Time(voice_);
}

void AudioSource::SetTime(double seconds) { Synced([&](Mixer& m) { m.SetTime(voice_, seconds); }); }

double AudioSource::PlayedTime() const {
    if (!voice_) return 0.0;
    device_->Sync();
    return device_->GetMixer().PlayedTime(voice_, device_->Now(), device_->OutputLatency());
}

namespace {
// The voices of the sources that share the first source's device, with that device brought up to date.
AudioDevice* VoicesOf(std::span<AudioSource* const> sources, std::vector<VoiceId>& ids) {
    AudioDevice* device = nullptr;
    for (AudioSource* s : sources) {
        // Null entries and sources without a voice are ignored. If none is left, the result is
        // null and the callers do nothing.
        if (!s || !s->Valid()) continue;
        if (device && device != &s->Device()) continue;  // one mixer only
        device = &s->Device();
        ids.push_back(s->Voice());
    }
    if (device) device->Sync();
    return device;
}
}  // namespace

void AudioSource::PlayTogether(std::span<AudioSource* const> sources) {
    std::vector<VoiceId> ids;
    // All ids go to the mixer in a single call after one sync, rather than source by source.
    if (AudioDevice* device = VoicesOf(sources, ids)) device->GetMixer().PlayTogether(ids);
}

void AudioSource::SeekTogether(std::span<AudioSource* const> sources, double seconds) {
    std::vector<VoiceId> ids;
    if (AudioDevice* device = VoicesOf(sources, ids)) device->GetMixer().SeekTogether(ids, seconds);
}

void AudioSource::SetTempoTogether(std::span<AudioSource* const> sources, double rate) {
    rate = std::isfinite(rate) ? std::clamp(rate, kMinTempo, kMaxTempo) : 1.0;
    for (AudioSource* s : sources)
        if (s) s->tempo_ = rate;
    std::vector<VoiceId> ids;
    if (AudioDevice* device = VoicesOf(sources, ids)) device->GetMixer().SetTempoTogether(ids, rate);
}

// --- SilentAudioDevice -----------------------------------------------------------------------------------

SilentAudioDevice::SilentAudioDevice(int sampleRate, int bufferFrames)
    : mixer_(MixerConfig{.sampleRate = sampleRate, .decodeInline = true}),
      bufferFrames_(std::clamp(bufferFrames, 16, 8192)),
      scratch_(static_cast<std::size_t>(bufferFrames_) * 2) {}

double SilentAudioDevice::Now() const {
    // The clock is the amount of audio rendered so far: 24000 frames at 48000 Hz read as 0.5 s. It
    // moves only when Sync renders.
    return static_cast<double>(mixer_.RenderedFrames()) / mixer_.SampleRate();
}

// Renders the frames the clock has gained since the last call. At 48000 Hz, a first call at 2.0 s
// sets origin_ to -96000 and renders nothing; at 2.5 s the target is 24000 frames.
void SilentAudioDevice::Sync() {
    auto clockFrames = static_cast<std::int64_t>(std::llround(Time::UnscaledTime() * mixer_.SampleRate()));
    std::int64_t done = mixer_.RenderedFrames();
    // The first call, or a frame clock that started again (a new engine), lines the clock up with the mixer.
    if (!synced_ || origin_ + clockFrames < done) origin_ = done - clockFrames;
    synced_ = true;
    std::int64_t target = origin_ + clockFrames;
    while (done < target) {
        // Blocks are limited to what scratch_ holds, two samples per frame. With 1024-frame
        // buffers, 24000 frames take 23 full blocks and one of 448, each stamped with its own
        // start time.
        int n = static_cast<int>(std::min<std::int64_t>(target - done, bufferFrames_));
        mixer_.Render(scratch_.data(), n, static_cast<double>(done) / mixer_.SampleRate());
        done += n;
    }
}

}  // namespace rieles
