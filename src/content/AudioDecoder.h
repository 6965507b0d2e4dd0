#pragma once
// Reading a player's music (OGG, FLAC, WAV, MP3, ... whatever libsndfile reads) as one mono stream of floats,
// in blocks, with the checks a file from outside needs before anything is analysed: it must be audio, at a
// sample rate and channel count that make sense, neither a few seconds nor hours long, and decode to its end.
//
// Several files can be read as one: they are mixed sample by sample (a song kept as separate stems is heard
// as their sum); they must share one sample rate, and the shorter ones are padded with silence.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rieles::content {

struct AudioLimits {
    double minSeconds = 15.0;        // shorter: "too short to make a level from"
    double maxSeconds = 20.0 * 60;   // longer: refused before anything is decoded
    int minSampleRate = 8000;
    int maxSampleRate = 192000;
    int maxChannels = 8;
    double timeLimitSeconds = 120.0;  // wall-clock bound on decoding and analysing one file
};

// What a long piece of work checks between blocks: a cancel flag, a deadline, and where its progress goes.
struct WorkControl {
    const std::atomic<bool>* cancel = nullptr;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::function<void(double)> progress;  // 0 .. 1

    bool Cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
    bool PastDeadline() const { return std::chrono::steady_clock::now() > deadline; }
    void Report(double fraction) const {
        if (progress) progress(fraction);
    }
};

struct AudioInfo {
    int sampleRate = 0;
    int channels = 0;      // of the first file
    int64_t frames = 0;    // the longest file's frame count, as its header tells
    std::string title, artist;  // the first file's tags, when it has them
    double Seconds() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0; }
};

class AudioDecoder {
public:
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Opens the files and checks their headers against the limits; nothing (with the reason in *why, naming
    // the file) when a file is not audio or is out of bounds.
    static std::unique_ptr<AudioDecoder> Open(const std::vector<std::filesystem::path>& files, const AudioLimits& limits,
                                              std::string* why);
    // The same for audio held in memory (the bytes must outlive the decoder).
    static std::unique_ptr<AudioDecoder> OpenMemory(std::string_view bytes, const AudioLimits& limits, std::string* why);

    const AudioInfo& Info() const { return info_; }

    // Up to `count` mono frames (the mean of the channels, summed over the files) into `out`; returns how many,
    // 0 at the end. A read error ends the stream and is kept in Error().
    size_t Read(float* out, size_t count);
    const std::string& Error() const { return error_; }
    int64_t FramesRead() const { return framesRead_; }

private:
    struct Source;
    AudioDecoder();
    bool Check(const AudioLimits& limits, std::string* why);

    std::vector<std::unique_ptr<Source>> sources_;
    AudioInfo info_;
    std::vector<float> scratch_;
    std::string error_;
    int64_t framesRead_ = 0;
};

}  // namespace rieles::content
