/*
 * Turns a source stream into one that lasts 1 / rate times as long at the same pitch, pulling it
 * through a Rubber Band stretcher on demand. Read hands out what the stretcher has ready and, when
 * that is nothing, has Feed push in one more block from the source. Begin opens a pass: it sets
 * the output length, primes the stretcher with silence and notes how much output to discard; the
 * constructor and Seek both go through it. A second, simpler stream reads a clip's samples from
 * memory and can serve as the source.
 */
#include "engine/audio/TimeStretch.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace rieles {

namespace {

// Also the size of each scratch plane and the limit given to setMaxProcessSize, so no process or
// retrieve call may exceed it.
constexpr std::int64_t kBlock = 1024;  // frames handed to the stretcher at a time

class Stretched final : public AudioStream {
public:
    Stretched(std::unique_ptr<AudioStream> source, int channels, int sampleRate, double rate, std::int64_t from,
              std::int64_t total)
        : source_(std::move(source)), channels_(std::clamp(channels, 1, 2)), rate_(rate), total_(total),
          stretcher_(static_cast<std::size_t>(sampleRate), static_cast<std::size_t>(channels_),
                     RubberBand::RubberBandStretcher::OptionProcessRealTime |
                         RubberBand::RubberBandStretcher::OptionThreadingNever |
                         RubberBand::RubberBandStretcher::OptionEngineFiner |
                         RubberBand::RubberBandStretcher::OptionWindowShort,
                     1.0 / rate) {
        // The limit and the buffers must be in place before Begin, which already feeds silence
        // from planar_.
        stretcher_.setMaxProcessSize(static_cast<std::size_t>(kBlock));
        interleaved_.resize(static_cast<std::size_t>(kBlock * channels_));
        for (auto& p : planar_) p.resize(static_cast<std::size_t>(kBlock));
        Begin(from);
    }

    std::int64_t Read(float* out, std::int64_t frames) override {
        std::int64_t done = 0;
        // Once a pass has given target_ frames, Read returns 0 until a Seek opens another.
        while (done < frames && emitted_ < target_) {
            const std::int64_t want = std::min({frames - done, target_ - emitted_, kBlock});
            const int available = stretcher_.available();
            if (available > 0) {
                // Start delay goes first and never counts as output: with 1500 frames to drop and
                // plenty available, one turn discards 1024 and the next 476.
                const std::int64_t n =
                    drop_ > 0 ? std::min<std::int64_t>(drop_, kBlock) : std::min<std::int64_t>(want, available);
                float* planes[2] = {planar_[0].data(), planar_[1].data()};
                const auto got = static_cast<std::int64_t>(
                    stretcher_.retrieve(planes, static_cast<std::size_t>(std::min<std::int64_t>(n, available))));
                if (drop_ > 0) {
                    drop_ -= got;
                    continue;
                }
                // Planes to interleaved: in stereo with done = 10, frame 2 of the right plane
                // lands at out[25].
                for (std::int64_t i = 0; i < got; ++i)
                    for (int c = 0; c < channels_; ++c)
                        out[(done + i) * channels_ + c] = planar_[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)];
                done += got;
                emitted_ += got;
            } else if (!final_) {
                Feed();
            } else {
                // The stretcher has given all it had: the pass ends on its exact length.
                const std::int64_t n = want;
                std::fill(out + done * channels_, out + (done + n) * channels_, 0.0f);
                done += n;
                emitted_ += n;
            }
        }
        return done;
    }

    bool Seek(std::int64_t frame) override {
        // The source moves first, so if it refuses, the stretcher and the counters stay as they
        // were.
        if (!source_ || !source_->Seek(frame)) return false;
        stretcher_.reset();
        Begin(frame);
        return true;
    }

private:
    void Begin(std::int64_t from) {
        from = std::clamp<std::int64_t>(from, 0, total_);
        emitted_ = 0;
        // Counted in output frames: 48000 source frames left give 96000 at rate 0.5 and 32000 at
        // 1.5.
        target_ = static_cast<std::int64_t>(std::llround(static_cast<double>(total_ - from) / rate_));
        final_ = false;
        // Silence ahead of the first frame brings the stretcher up to speed; its output for it is dropped.
        std::size_t pad = stretcher_.getPreferredStartPad();
        std::fill(planar_[0].begin(), planar_[0].end(), 0.0f);
        std::fill(planar_[1].begin(), planar_[1].end(), 0.0f);
        const float* planes[2] = {planar_[0].data(), planar_[1].data()};
        while (pad > 0) {
            std::size_t n = std::min<std::size_t>(pad, static_cast<std::size_t>(kBlock));
            stretcher_.process(planes, n, false);
            pad -= n;
        }
        drop_ = static_cast<std::int64_t>(stretcher_.getStartDelay());
    }

    void Feed() {
        // At least one frame is asked for, because a read of 0 is taken as the end of the source.
        std::int64_t want = std::clamp<std::int64_t>(static_cast<std::int64_t>(stretcher_.getSamplesRequired()), 1, kBlock);
        std::int64_t got = source_ ? source_->Read(interleaved_.data(), want) : 0;
        got = std::max<std::int64_t>(got, 0);
        for (std::int64_t i = 0; i < got; ++i)
            for (int c = 0; c < channels_; ++c)
                planar_[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = interleaved_[static_cast<std::size_t>(i * channels_ + c)];
        const float* planes[2] = {planar_[0].data(), planar_[1].data()};
        // A short read does not end the pass, only an empty or failed one; the final call then
        // flushes the stretcher's tail.
        final_ = got == 0;
        stretcher_.process(planes, static_cast<std::size_t>(got), final_);
    }

    std::unique_ptr<AudioStream> source_;
    int channels_;
    double rate_;
    std::int64_t total_;
    // Declared after channels_, which its construction reads.
    RubberBand::RubberBandStretcher stretcher_;
    std::vector<float> interleaved_;
    std::vector<float> planar_[2];
    std::int64_t emitted_ = 0, target_ = 0, drop_ = 0;
    bool final_ = false;
};

class Memory final : public AudioStream {
public:
    explicit Memory(ClipPtr clip) : clip_(std::move(clip)) {}
    std::int64_t Read(float* out, std::int64_t frames) override {
        const int ch = clip_->Channels();
        const auto have = static_cast<std::int64_t>(clip_->Samples().size()) / ch;
        // With 10 frames in the clip and pos_ at 8, a request for 4 gives 2; a position past the
        // end gives 0.
        const std::int64_t n = std::clamp<std::int64_t>(have - pos_, 0, frames);
        if (n <= 0) return 0;
        std::copy_n(clip_->Samples().data() + pos_ * ch, n * ch, out);
        pos_ += n;
        return n;
    }
    bool Seek(std::int64_t frame) override {
        pos_ = std::max<std::int64_t>(frame, 0);
        return true;
    }

private:
    ClipPtr clip_;
    std::int64_t pos_ = 0;
};

}  // namespace

std::unique_ptr<AudioStream> StretchStream(std::unique_ptr<AudioStream> source, int channels, int sampleRate,
                                           double rate, std::int64_t from, std::int64_t totalFrames) {
    // NaN would pass through clamp unchanged, so a rate that is not finite becomes 1.
    rate = std::isfinite(rate) ? std::clamp(rate, kMinTempo, kMaxTempo) : 1.0;
    return std::make_unique<Stretched>(std::move(source), channels, sampleRate, rate, from, totalFrames);
}

std::unique_ptr<AudioStream> MemoryStream(ClipPtr clip) { return std::make_unique<Memory>(std::move(clip)); }

}  // namespace rieles
