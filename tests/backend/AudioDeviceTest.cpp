// The engine's audio interface on the silent device and on SDL's audio drivers, and the sound-file loaders.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/audio/Audio.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/audio/SdlAudioDevice.h"
#include "engine/backend/sdl/audio/SndfileDecoder.h"
#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "support/TestSupport.h"

namespace rieles {
namespace {

// Checks three parts of the audio backend in turn: playback positions on the silent device, sound
// files loaded by each path, and opening a real SDL device. The silent-device test advances time
// only by running frames, so its positions can be worked out by hand, while the SDL test sleeps in
// real time and can only set bounds. The loader test first writes its inputs here as a quiet sine,
// then compares decoded, streamed and silent clips of the same file. The SDL test steers the
// driver through environment variables, which have to be set before the device is opened.
void WriteSound(const std::filesystem::path& path, int format, int channels, int rate, int frames) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<float> s(static_cast<std::size_t>(frames * channels));
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = 0.25f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    sf_writef_float(f, s.data(), frames);
    sf_close(f);
}

TEST(AudioDevice, SilentDeviceFollowsTheFrameClock) {
    Engine engine;
    HeadlessBackend headless(engine, 0.01);
    auto device = std::make_shared<SilentAudioDevice>();
    AudioSource song(device), effect(device);
    song.SetClip(AudioClip::Silent("song", 44100, 44100 * 60));
    effect.SetClip(AudioClip::Silent("fx", 48000, 4800));  // 0.1 s
    // Frames run before Play must not count: the positions below start from the moment of Play,
    // not from the engine's start.
    headless.RunFrames(3);
    song.Play();
    effect.Play();
    headless.RunFrames(5);
    // Five frames of 0.01 s each give 0.05 s.
    EXPECT_NEAR(song.Time(), 0.05, 1e-4);
    EXPECT_NEAR(song.PlayedTime(), 0.05, 1e-4);
    EXPECT_TRUE(effect.IsPlaying());
    headless.RunFrames(6);
    EXPECT_FALSE(effect.IsPlaying()) << "a 0.1 s clip is over after 0.11 s";
    song.SetPitch(0.5f);
    // Ten frames at half speed add 0.05 s to the 0.11 s already played. The tolerance is what one
    // 512-frame buffer still at full speed would add on top: 512 / 48000 * 0.5, about 5.3 ms.
    headless.RunFrames(10);
    // The speed change is ramped over one device buffer (no click), so it lands a few ms later.
    EXPECT_NEAR(song.Time(), 0.11 + 0.05, 512.0 / 48000 * 0.5 + 1e-4);
    song.Pause();
    // A pause fades out over a few milliseconds, during which the position still moves, so the
    // held time is read only after these frames; from then on it must match exactly.
    headless.RunFrames(10);
    EXPECT_TRUE(song.IsPaused());
    double held = song.Time();
    headless.RunFrames(10);
    EXPECT_DOUBLE_EQ(song.Time(), held);
}

TEST(AudioDevice, LoadsSoundFilesWholeOrStreamed) {
    test::TempDir dir;
    struct Case {
        const char* file;
        int format;
        int channels;
        int rate;
    };
    const Case cases[] = {
        {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100},
        {"b.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000},
        {"c.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 48000},
        {"d.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4, 22050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto path = dir.path() / c.file;
        // Half the rate in frames makes every file 0.5 s long, e.g. 11025 frames at 22050 Hz, so
        // one length check serves all cases.
        WriteSound(path, c.format, c.channels, c.rate, c.rate / 2);
        std::string error;
        ClipPtr whole = sdl::LoadSoundFile(path, ClipLoadMode::Decoded, error);
        ASSERT_TRUE(whole) << error;
        EXPECT_FALSE(whole->IsStreamed());
        // The four-channel file comes out as stereo; mono stays mono.
        EXPECT_EQ(whole->Channels(), std::min(c.channels, 2));
        EXPECT_NEAR(whole->Length(), 0.5, 0.01);
        ClipPtr streamed = sdl::LoadSoundFile(path, ClipLoadMode::Streamed, error);
        ASSERT_TRUE(streamed) << error;
        EXPECT_TRUE(streamed->IsStreamed());
        auto stream = streamed->OpenStream();
        ASSERT_TRUE(stream);
        // Room for 256 frames of at most two channels; Read counts frames, not samples.
        std::vector<float> buf(256 * 2);
        EXPECT_EQ(stream->Read(buf.data(), 256), 256);
        // Index Channels() is the first sample of the second frame. The written sine starts at
        // sin(0) = 0, so comparing the very first sample would say little.
        EXPECT_NEAR(buf[static_cast<std::size_t>(whole->Channels())], whole->Samples()[static_cast<std::size_t>(whole->Channels())], 1e-6);
        // Without the decoder, the length still comes from the file's header.
        ClipPtr silent = ClipLoader::LoadSilent(path, error);
        ASSERT_TRUE(silent) << error;
        EXPECT_NEAR(silent->Length(), whole->Length(), 0.01);
    }
    // Bad files are an error, never a crash.
    for (const char* bad : {"", "RIFF\x10\0\0\0WAVEfmt ", "fLaC", "OggS junk"}) {
        auto path = dir.path() / "bad.wav";
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the loaders open the file, and each pass replaces the previous contents.
        std::ofstream(path, std::ios::binary) << bad;
        std::string error;
        EXPECT_FALSE(sdl::LoadSoundFile(path, ClipLoadMode::Decoded, error));
        EXPECT_FALSE(ClipLoader::LoadSilent(path, error));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_FALSE(ClipLoader::LoadSilent(dir.path() / "missing.ogg", error));
}

TEST(AudioDevice, OpensUnderTheDiskDriverOrFallsBackToSilence) {
    test::TempDir dir;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir.path() / "out.raw").c_str(), 1);
    std::string error;
    auto dev = sdl::SdlAudioDevice::Open({.bufferFrames = 256}, error);
    ASSERT_TRUE(dev) << error;
    EXPECT_EQ(dev->Driver(), "disk");
    EXPECT_LE(dev->BufferFrames(), 256);
    {
        // The inner block ends the source's life before dev.reset() below lets go of the device.
        AudioSource src(dev);
        src.SetClip(AudioClip::Silent("s", 48000, 48000 * 10));
        src.Play();
        double last = 0;
        // At least 30 readings; more (bounded) when a busy machine lets the device fall behind.
        for (int i = 0; i < 30 || (last <= 0.05 && i < 600); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            double t = src.PlayedTime();
            // Equal readings are allowed, since the position may not have moved between two polls;
            // going backwards is not.
            EXPECT_GE(t, last);
            last = t;
        }
        EXPECT_GT(last, 0.05);
    }
    dev.reset();

    // No driver that works: the silent device stays, with one log line.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::vector<std::string> lines;
    auto previous = Log::SetSink([&](LogLevel, std::string_view l) { lines.emplace_back(l); });
    Audio::Install(nullptr);
    auto fallback = sdl::StartAudio();
    // The sink writes to the local vector by reference, so it must be replaced before that vector
    // goes away.
    Log::SetSink(previous);
    EXPECT_TRUE(fallback->IsSilent());
    EXPECT_EQ(lines.size(), 1u);
    // The environment belongs to the whole process, so a leftover driver name would reach the
    // tests that run after this one.
    unsetenv("SDL_AUDIODRIVER");
    ClipLoader::Install(nullptr);
}

}  // namespace
}  // namespace rieles
