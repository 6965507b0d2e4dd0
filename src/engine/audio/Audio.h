#pragma once
// The engine's audio interface: one device with one mixer for the whole run, and sources that play clips on
// it (the song of a level and the game's effects share it).
//
//     AudioSource src;                 // a voice of the current device's mixer
//     src.SetClip(clip);
//     src.SetVolume(0.8f);
//     src.Play();
//
// Until a backend installs a device, the silent device is used: it mixes nothing audible but advances every
// play position from the frame clock (Time::UnscaledTime), so a headless run sees what plays and when.

#include <memory>
#include <span>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"

namespace rieles {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual Mixer& GetMixer() = 0;
    // True for the device that produces no sound.
    virtual bool IsSilent() const = 0;
    // The steady clock the mixer's blocks are stamped with (seconds).
    virtual double Now() const = 0;
    // Seconds between a Render call and the moment its first frame is heard.
    virtual double OutputLatency() const { return 0.0; }
    // Frames per device buffer.
    virtual int BufferFrames() const = 0;
    // Brings the mixer up to date before it is read or changed (the silent device renders up to the frame
    // clock here; a real device renders on its own thread).
    virtual void Sync() {}
};

namespace Audio {
// The device in use; the silent one when none was installed.
std::shared_ptr<AudioDevice> Device();
// Makes `device` the device for sources created from now on (nullptr: back to a new silent device).
void Install(std::shared_ptr<AudioDevice> device);
}  // namespace Audio

class AudioSource {
public:
    AudioSource();  // on Audio::Device()
    explicit AudioSource(std::shared_ptr<AudioDevice> device);
    ~AudioSource();
    AudioSource(AudioSource&& other) noexcept;
    AudioSource& operator=(AudioSource&& other) noexcept;
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // False when the mixer had no voice left; such a source ignores everything.
    bool Valid() const { return voice_ != 0; }

    void SetClip(ClipPtr clip);  // stops the source
    const ClipPtr& Clip() const { return clip_; }

    void Play();   // from the start (or from SetTime while stopped); resumes a paused source
    void Stop();
    void Pause();
    void UnPause();
    bool IsPlaying() const;
    bool IsPaused() const;

    float Volume() const { return volume_; }
    void SetVolume(float volume);
    float Pitch() const { return pitch_; }
    void SetPitch(float pitch);
    bool Loop() const { return loop_; }
    void SetLoop(bool loop);
    bool Mute() const { return mute_; }
    void SetMute(bool mute);
    // Play rate with the pitch kept (0.5 .. 1.5; see Mixer::SetTempo).
    double Tempo() const { return tempo_; }
    void SetTempo(double rate);

    // Play position in seconds.
    double Time() const;
    void SetTime(double seconds);
    // The position being heard now, interpolated between the device's buffers.
    double PlayedTime() const;

    // Starts the sources on the same output frame (stems of one song).
    static void PlayTogether(std::span<AudioSource* const> sources);
    // Moves the sources to one time; playing ones go on from there on the same output frame.
    static void SeekTogether(std::span<AudioSource* const> sources, double seconds);
    // Sets the play rate of the sources, which go on together from the first one's position.
    static void SetTempoTogether(std::span<AudioSource* const> sources, double rate);

    AudioDevice& Device() const { return *device_; }
    VoiceId Voice() const { return voice_; }

private:
    template <typename F>
    void Synced(F&& f) {
        if (!voice_) return;
        device_->Sync();
        f(device_->GetMixer());
    }

    std::shared_ptr<AudioDevice> device_;
    VoiceId voice_ = 0;
    ClipPtr clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    double tempo_ = 1.0;
    bool loop_ = false;
    bool mute_ = false;
};

// The device that makes no sound: the mixer renders into a scratch buffer, driven by the frame clock.
class SilentAudioDevice : public AudioDevice {
public:
    explicit SilentAudioDevice(int sampleRate = 48000, int bufferFrames = 512);
    Mixer& GetMixer() override { return mixer_; }
    bool IsSilent() const override { return true; }
    double Now() const override;
    int BufferFrames() const override { return bufferFrames_; }
    void Sync() override;

private:
    Mixer mixer_;
    int bufferFrames_;
    std::int64_t origin_ = 0;  // mixer frame of frame-clock time 0 (moves when a new engine restarts the clock)
    bool synced_ = false;
    std::vector<float> scratch_;
};

}  // namespace rieles
