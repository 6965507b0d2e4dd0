#pragma once
// The sound card through SDL: 32-bit float stereo, our mixer rendering in SDL's audio callback.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/Audio.h"

namespace rieles::sdl {

struct AudioOptions {
    int sampleRate = 48000;
    int bufferFrames = 256;   // 128 .. 512 (about 2.7 to 10.7 ms at 48 kHz)
    double latency = -1.0;    // seconds from the callback to the speaker; < 0: estimated from the driver
};

class SdlAudioDevice final : public AudioDevice {
public:
    // nullptr (with `error` set) when no device can be opened.
    static std::shared_ptr<SdlAudioDevice> Open(const AudioOptions& options, std::string& error);
    ~SdlAudioDevice() override;

    Mixer& GetMixer() override { return *mixer_; }
    bool IsSilent() const override { return false; }
    double Now() const override;
    double OutputLatency() const override { return latency_; }
    int BufferFrames() const override { return bufferFrames_; }
    const std::string& Driver() const { return driver_; }

    // Callbacks run so far.
    std::int64_t Callbacks() const { return callbacks_.load(std::memory_order_acquire); }
    // Called on the audio thread after every block with the block's steady time stamp and its frames (for
    // measurements; keep it short). Setting it holds the callback off for a moment (SDL's device lock): set
    // it before and after measuring, not while playing matters.
    void SetBlockObserver(std::function<void(double now, int frames)> observer);

private:
    SdlAudioDevice() = default;
    static void Callback(void* self, unsigned char* stream, int bytes);

    std::unique_ptr<Mixer> mixer_;
    unsigned device_ = 0;
    int bufferFrames_ = 512;
    double latency_ = 0.0;
    std::string driver_;
    std::atomic<std::int64_t> callbacks_{0};
    std::function<void(double, int)> observer_;
};

// Installs the libsndfile loader and the sound card as the engine's audio device. When no device opens
// (no sound card, CI) the silent device stays in place with one log line; this never fails.
std::shared_ptr<AudioDevice> StartAudio(const AudioOptions& options = {});

}  // namespace rieles::sdl
