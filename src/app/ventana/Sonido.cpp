// `rieles sound NAME|FILE`, the sound card side (loaded with the window part): plays one sound of the game's sound table (by its id, e.g. MainMenu or
// PopWinAnim) or a sound file through the sound card (silently, with one log line, when there is none), and
// prints the played position a few times a second. `--speed` plays it faster or slower, `--buffer` sets
// the device buffer in frames (128 .. 512), `--seconds` stops early.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/Ventana.h"
#include "engine/audio/Audio.h"
#include "engine/backend/sdl/audio/SdlAudioDevice.h"
#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "services/audio/AudioData.h"

namespace rieles::app {

int PlaySoundCommand(const SoundOptions& o) {
    auto device = sdl::StartAudio({.bufferFrames = o.buffer});
    ClipPtr clip;
    std::string error;
    if (auto id = AudioIdFromName(o.what)) {
        AudioDatabase db = AudioDatabase::LoadDefault();
        for (const AudioData& d : db.AudioLibrary())
            if (d._audioId == *id) clip = d._audioClip;
        if (!clip) error = fmt::format("no sound for {} (are the generated assets built?)", o.what);
    } else {
        clip = ClipLoader::Load(o.what, ClipLoadMode::Streamed, error);
    }
    if (!clip) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %.2f s, %d Hz, %d channel(s); device %s, %d-frame buffer\n", clip->Name().c_str(), clip->Length(),
                clip->SampleRate(), clip->Channels(), device->IsSilent() ? "silent" : "sound card", device->BufferFrames());
    AudioSource src(device);
    src.SetClip(clip);
    src.SetPitch(o.speed);
    src.Play();
    const auto start = std::chrono::steady_clock::now();
    double limit = o.seconds > 0 ? o.seconds : clip->Length() / std::max(o.speed, 0.01f) + 1.0;
    for (int tick = 0;; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (device->IsSilent()) break;  // nothing to hear; the position would follow a frame clock that is not running
        std::printf("  %6.2f s  played %7.3f s\n", elapsed, src.PlayedTime());
        std::fflush(stdout);
        if (!src.IsPlaying() || elapsed >= limit) break;
    }
    return 0;
}
}  // namespace rieles::app

namespace rieles::app {
namespace {

const RegistroDeVentana registro("rieles_ventana_sound", [](void* opciones) {
    return PlaySoundCommand(*static_cast<const SoundOptions*>(opciones));
});

}  // namespace
}  // namespace rieles::app
