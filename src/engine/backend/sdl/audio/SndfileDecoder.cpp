/*
 * Turns a sound file into a clip by one of two routes, both starting with the same checked open
 * through Files. Short clips asked for as decoded are read into memory at once; the others keep
 * only the path and header facts, and open the file again for each stream. Output is mono or
 * stereo float, with further channels dropped.
 */
#include "engine/backend/sdl/audio/SndfileDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <vector>

namespace rieles::sdl {

namespace {

// Clips longer than this are streamed even when asked to decode whole (keeps memory bounded).
constexpr std::int64_t kMaxDecodedFrames = 48000LL * 60 * 5;

// Owns the libsndfile handle and closes it on destruction. Reads advance one shared position, so
// each playing stream needs its own object.
class SndfileStream final : public AudioStream {
public:
    SndfileStream(SNDFILE* file, int fileChannels) : file_(file), fileChannels_(fileChannels) {}
    ~SndfileStream() override { sf_close(file_); }

    std::int64_t Read(float* out, std::int64_t frames) override {
        if (fileChannels_ <= 2) return sf_readf_float(file_, out, frames);
        // Down-mix: channel 0 to the left, channel 1 to the right.
        scratch_.resize(static_cast<std::size_t>(frames * fileChannels_));
        sf_count_t got = sf_readf_float(file_, scratch_.data(), frames);
        // With six channels, output frame 2 comes from scratch_[12] and scratch_[13] and lands in
        // out[4] and out[5].
        for (sf_count_t i = 0; i < got; ++i) {
            out[2 * i] = scratch_[static_cast<std::size_t>(i * fileChannels_)];
            out[2 * i + 1] = scratch_[static_cast<std::size_t>(i * fileChannels_ + 1)];
        }
        return got;
    }

    // sf_seek returns the new position, or -1 on failure, so only an exact landing counts as
    // success.
    bool Seek(std::int64_t frame) override { return sf_seek(file_, frame, SEEK_SET) == frame; }

private:
    SNDFILE* file_;
    int fileChannels_;
    std::vector<float> scratch_;
};

std::unique_ptr<SndfileStream> Open(const std::filesystem::path& path, SF_INFO& info, std::string& error) {
    info = SF_INFO{};
    const int fd = Files::OpenRegularFile(path, kSoundFileCap, &error);
    if (fd < 0) return nullptr;
    // SF_TRUE hands the descriptor to libsndfile, so sf_close also closes it.
    SNDFILE* f = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!f) {
        error = "cannot read sound file " + path.string() + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    if (info.channels < 1 || info.channels > 16 || info.samplerate < 1000 || info.samplerate > 768000 ||
        info.frames < 0) {
        sf_close(f);
        error = "unsupported sound file " + path.string();
        return nullptr;
    }
    return std::make_unique<SndfileStream>(f, info.channels);
}

}  // namespace

ClipPtr LoadSoundFile(const std::filesystem::path& path, ClipLoadMode mode, std::string& error) {
    SF_INFO info;
    auto stream = Open(path, info, error);
    if (!stream) return nullptr;
    const int channels = std::min(info.channels, 2);
    const std::string name = path.filename().string();
    if (mode == ClipLoadMode::Decoded && info.frames <= kMaxDecodedFrames) {
        std::vector<float> samples(static_cast<std::size_t>(info.frames * channels));
        std::int64_t got = stream->Read(samples.data(), info.frames);
        // The header's frame count may exceed what could be decoded; the clip is trimmed to the
        // frames really read.
        samples.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0) * channels));
        return AudioClip::FromSamples(name, channels, info.samplerate, std::move(samples));
    }
    // The first open served only to read the header. The lambda captures the path by value and
    // yields null if the file can no longer be opened.
    stream.reset();
    return AudioClip::Streamed(name, channels, info.samplerate, info.frames, [path]() -> std::unique_ptr<AudioStream> {
        SF_INFO again;
        std::string ignored;
        return Open(path, again, ignored);
    });
}

void InstallSndfileLoader() { ClipLoader::Install(&LoadSoundFile); }

}  // namespace rieles::sdl
