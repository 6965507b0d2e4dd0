#pragma once
// Sound data for the mixer.
//
// A clip is either decoded whole into memory (short effects), streamed from a decoder while it plays (songs:
// each playing source opens its own stream, fed by the mixer's decoder thread), or silent with a known length
// (what the headless backend makes of a file it cannot decode: positions and lengths still behave).
// Samples are interleaved 32-bit floats; a clip has 1 or 2 channels and its own sample rate.

#include "engine/core/Files.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rieles {

// A sequential decoder of one sound file.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    // Reads up to `frames` frames into `out` (frames × channels floats); returns the frames read, 0 at the end.
    virtual std::int64_t Read(float* out, std::int64_t frames) = 0;
    // Moves to the given frame; false when the decoder cannot seek.
    virtual bool Seek(std::int64_t frame) = 0;
};

class AudioClip {
public:
    using StreamOpener = std::function<std::unique_ptr<AudioStream>()>;

    // A clip held in memory.
    static std::shared_ptr<const AudioClip> FromSamples(std::string name, int channels, int sampleRate,
                                                        std::vector<float> samples);
    // A clip decoded while it plays; `open` makes a new stream positioned at frame 0.
    static std::shared_ptr<const AudioClip> Streamed(std::string name, int channels, int sampleRate,
                                                     std::int64_t frames, StreamOpener open);
    // A clip of the given length that sounds of nothing.
    static std::shared_ptr<const AudioClip> Silent(std::string name, int sampleRate, std::int64_t frames);

    const std::string& Name() const { return name_; }
    int Channels() const { return channels_; }
    int SampleRate() const { return sampleRate_; }
    std::int64_t Frames() const { return frames_; }
    double Length() const { return sampleRate_ > 0 ? static_cast<double>(frames_) / sampleRate_ : 0.0; }

    bool IsStreamed() const { return static_cast<bool>(open_); }
    bool IsSilent() const { return !open_ && samples_.empty(); }
    const std::vector<float>& Samples() const { return samples_; }
    std::unique_ptr<AudioStream> OpenStream() const { return open_ ? open_() : nullptr; }

private:
    std::string name_;
    int channels_ = 1;
    int sampleRate_ = 48000;
    std::int64_t frames_ = 0;
    std::vector<float> samples_;
    StreamOpener open_;
};

using ClipPtr = std::shared_ptr<const AudioClip>;

enum class ClipLoadMode { Decoded, Streamed };

// The largest sound file a loader opens (a long song in WAV stays below it).
inline constexpr Files::SizeCap kSoundFileCap{1u << 30, "a sound file"};

// Turns a sound file into a clip. The window backend installs one that decodes (OGG Vorbis, FLAC, WAV); the
// default reads only the length from WAV and FLAC headers and makes silent clips.
class ClipLoader {
public:
    using Function = std::function<ClipPtr(const std::filesystem::path&, ClipLoadMode, std::string& error)>;

    // nullptr with `error` set when the file is missing or not a sound this loader understands.
    static ClipPtr Load(const std::filesystem::path& path, ClipLoadMode mode, std::string& error);
    static void Install(Function loader);  // an empty function restores the default
    static ClipPtr LoadSilent(const std::filesystem::path& path, std::string& error);
};

}  // namespace rieles
