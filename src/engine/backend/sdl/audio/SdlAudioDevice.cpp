#include "engine/backend/sdl/audio/SdlAudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "engine/backend/sdl/audio/SndfileDecoder.h"
#include "engine/core/Log.h"

namespace rieles::sdl {

namespace {
// The mixing thread runs before ordinary work where the system lets it (a real-time policy, else a higher
// priority), so that its callbacks come on time on a busy machine: the level clock follows them. A short
// callback, so it takes little from the rest.
void RaiseAudioThread() {
#if defined(__linux__)
    sched_param p{};
    p.sched_priority = std::min(10, sched_get_priority_max(SCHED_RR));
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &p) == 0) return;
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), -15);  // no better: left as it is
#endif
}

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

std::shared_ptr<SdlAudioDevice> SdlAudioDevice::Open(const AudioOptions& options, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    std::shared_ptr<SdlAudioDevice> dev(new SdlAudioDevice());
    SDL_AudioSpec want{};
    want.freq = std::clamp(options.sampleRate, 8000, 192000);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // SDL wants a power of two.
    int frames = std::clamp(options.bufferFrames, 128, 512);
    int pow2 = 128;
    while (pow2 * 2 <= frames) pow2 *= 2;
    want.samples = static_cast<Uint16>(pow2);
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = dev.get();
    SDL_AudioSpec got{};
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    dev->mixer_ = std::make_unique<Mixer>(MixerConfig{.sampleRate = got.freq});
    dev->device_ = id;
    dev->bufferFrames_ = got.samples;
    const char* driver = SDL_GetCurrentAudioDriver();
    dev->driver_ = driver ? driver : "";
    if (options.latency >= 0.0) {
        dev->latency_ = options.latency;
    } else if (dev->driver_ == "disk" || dev->driver_ == "dummy") {
        dev->latency_ = 0.0;  // the buffer is consumed right after the callback
    } else {
        dev->latency_ = static_cast<double>(got.samples) / got.freq;  // one buffer queued ahead of the one playing
    }
    SDL_PauseAudioDevice(id, 0);
    return dev;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

double SdlAudioDevice::Now() const { return SteadySeconds(); }

void SdlAudioDevice::Callback(void* self, unsigned char* stream, int bytes) {
    auto* dev = static_cast<SdlAudioDevice*>(self);
    int frames = bytes / static_cast<int>(2 * sizeof(float));
    // No lock and no allocation from here on: the mixer takes the game's commands from its queue.
    if (dev->callbacks_.load(std::memory_order_relaxed) == 0) RaiseAudioThread();
    double now = SteadySeconds();
    dev->mixer_->Render(reinterpret_cast<float*>(stream), frames, now);
    dev->callbacks_.fetch_add(1, std::memory_order_release);
    if (dev->observer_) dev->observer_(now, frames);
}

void SdlAudioDevice::SetBlockObserver(std::function<void(double, int)> observer) {
    SDL_LockAudioDevice(device_);
    observer_ = std::move(observer);
    SDL_UnlockAudioDevice(device_);
}

std::shared_ptr<AudioDevice> StartAudio(const AudioOptions& options) {
    InstallSndfileLoader();
    std::string error;
    if (auto dev = SdlAudioDevice::Open(options, error)) {
        Audio::Install(dev);
        return dev;
    }
    Log::Warning("No audio device ({}); sound is off", error);
    auto silent = Audio::Device();
    return silent;
}

}  // namespace rieles::sdl
