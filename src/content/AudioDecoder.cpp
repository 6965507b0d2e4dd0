/*
 * Opens one or more sound files, or one block of memory, through libsndfile and delivers them as a
 * single mono stream. Open and OpenMemory build the list of sources and pass it to Check, which
 * fills in the stream's info, so a decoder that reaches the caller has met the limits. Read then
 * advances the sources together and adds them up, leaving out those that have ended. Each source
 * owns its libsndfile handle, so dropping a half-built decoder closes whatever was opened.
 */
#include "content/AudioDecoder.h"

#include <fmt/format.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rieles::content {

struct AudioDecoder::Source {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    std::string name;
    // audio in memory
    std::string_view bytes;
    // Kept between 0 and bytes.size() by the seek and read callbacks.
    sf_count_t pos = 0;
    // Set by Read for files and memory alike; once true, the source is not read again.
    bool ended = false;

    ~Source() {
        if (file) sf_close(file);
    }
};

AudioDecoder::AudioDecoder() = default;
AudioDecoder::~AudioDecoder() = default;

// Needs at least one source, as the first supplies the reference rate, the channel count and the
// tags.
bool AudioDecoder::Check(const AudioLimits& limits, std::string* why) {
    auto fail = [&](std::string msg) {
        if (why) *why = std::move(msg);
        return false;
    };
    for (const auto& s : sources_) {
        const SF_INFO& i = s->info;
        if (i.samplerate < limits.minSampleRate || i.samplerate > limits.maxSampleRate)
            return fail(fmt::format("{}: a sample rate of {} Hz is outside {} .. {} Hz", s->name, i.samplerate,
                                    limits.minSampleRate, limits.maxSampleRate));
        if (i.channels < 1 || i.channels > limits.maxChannels)
            return fail(fmt::format("{}: {} channels (at most {} are read)", s->name, i.channels, limits.maxChannels));
        if (i.samplerate != sources_.front()->info.samplerate)
            return fail(fmt::format("{}: its sample rate differs from {}'s", s->name, sources_.front()->name));
        if (i.frames <= 0) return fail(fmt::format("{}: holds no sound", s->name));
        double seconds = static_cast<double>(i.frames) / i.samplerate;
        // Tested before the caller's limit so that an absurd frame count is reported as damage and
        // not as a song of many thousands of minutes.
        if (seconds > 48 * 3600.0)
            return fail(fmt::format("{}: its length cannot be read; the file is damaged or truncated", s->name));
        if (seconds > limits.maxSeconds)
            return fail(fmt::format("{}: {:.0f} minutes long; songs of up to {:.0f} minutes can be imported", s->name,
                                    seconds / 60, limits.maxSeconds / 60));
        info_.frames = std::max<int64_t>(info_.frames, i.frames);
    }
    info_.sampleRate = sources_.front()->info.samplerate;
    info_.channels = sources_.front()->info.channels;
    // tags are shown to the player: printable characters only, and not too many
    auto tag = [&](int which) {
        // A missing tag comes back as null and gives an empty string. Bytes from 0x80 up are kept,
        // so UTF-8 text passes, and the limit of 120 counts bytes.
        const char* t = sf_get_string(sources_.front()->file, which);
        std::string out;
        for (const char* c = t; c && *c && out.size() < 120; ++c)
            if (static_cast<unsigned char>(*c) >= 0x20 && *c != 0x7f) out += *c;
        return out;
    };
    info_.title = tag(SF_STR_TITLE);
    info_.artist = tag(SF_STR_ARTIST);
    // The minimum applies to the longest file, so a short stem is accepted beside a long one.
    if (info_.Seconds() < limits.minSeconds)
        return fail(fmt::format("{}: {:.1f} seconds long; a song needs at least {:.0f} seconds", sources_.front()->name,
                                info_.Seconds(), limits.minSeconds));
    return true;
}

std::unique_ptr<AudioDecoder> AudioDecoder::Open(const std::vector<std::filesystem::path>& files,
                                                 const AudioLimits& limits, std::string* why) {
    if (files.empty()) {
        if (why) *why = "no audio file given";
        return nullptr;
    }
    std::unique_ptr<AudioDecoder> d(new AudioDecoder());
    for (const auto& path : files) {
        auto s = std::make_unique<Source>();
        s->name = path.filename().string();
        s->file = sf_open(path.c_str(), SFM_READ, &s->info);
        if (!s->file) {
            if (why) *why = fmt::format("{}: not an audio file that can be read", s->name);
            return nullptr;
        }
        d->sources_.push_back(std::move(s));
    }
    // Waits until every file is open, because the sample rates are compared with each other.
    if (!d->Check(limits, why)) return nullptr;
    return d;
}

std::unique_ptr<AudioDecoder> AudioDecoder::OpenMemory(std::string_view bytes, const AudioLimits& limits,
                                                       std::string* why) {
    static SF_VIRTUAL_IO io = {
        [](void* user) -> sf_count_t { return static_cast<sf_count_t>(static_cast<Source*>(user)->bytes.size()); },
        [](sf_count_t offset, int whence, void* user) -> sf_count_t {
            auto* s = static_cast<Source*>(user);
            sf_count_t size = static_cast<sf_count_t>(s->bytes.size());
            sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->pos : size;
            sf_count_t to = base + offset;
            // The end itself is a valid position; beyond it the seek fails and pos is left
            // unchanged.
            if (to < 0 || to > size) return -1;
            return s->pos = to;
        },
        [](void* ptr, sf_count_t count, void* user) -> sf_count_t {
            auto* s = static_cast<Source*>(user);
            // Near the end the count is cut to what remains: with 10 bytes left a request for 64
            // copies 10, and the next one returns 0.
            sf_count_t n = std::clamp<sf_count_t>(count, 0, static_cast<sf_count_t>(s->bytes.size()) - s->pos);
            if (n > 0) std::memcpy(ptr, s->bytes.data() + s->pos, static_cast<size_t>(n));
            s->pos += n;
            return n;
        },
        [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
        [](void* user) -> sf_count_t { return static_cast<Source*>(user)->pos; },
    };
    std::unique_ptr<AudioDecoder> d(new AudioDecoder());
    auto s = std::make_unique<Source>();
    s->name = "audio";
    s->bytes = bytes;
    // libsndfile keeps the Source pointer for its callbacks. Moving the unique_ptr into sources_
    // leaves the object at the same address, so the pointer stays valid.
    s->file = sf_open_virtual(&io, SFM_READ, &s->info, s.get());
    if (!s->file) {
        if (why) *why = "not an audio file that can be read";
        return nullptr;
    }
    d->sources_.push_back(std::move(s));
    if (!d->Check(limits, why)) return nullptr;
    return d;
}

size_t AudioDecoder::Read(float* out, size_t count) {
    // The sources are added onto this buffer, so it must start at zero; the zeros also serve as
    // the silence after a shorter file.
    std::fill(out, out + count, 0.0f);
    size_t longest = 0;
    for (auto& s : sources_) {
        if (s->ended) continue;
        const int ch = s->info.channels;
        scratch_.resize(count * static_cast<size_t>(ch));
        sf_count_t got = sf_readf_float(s->file, scratch_.data(), static_cast<sf_count_t>(count));
        if (got <= 0) {
            // An end and a failure both stop this source while the others go on. Only the first
            // error is kept.
            s->ended = true;
            if (int e = sf_error(s->file); e != SF_ERR_NO_ERROR && error_.empty())
                error_ = fmt::format("{}: {}", s->name, sf_error_number(e));
            continue;
        }
        const float scale = 1.0f / static_cast<float>(ch);
        for (sf_count_t i = 0; i < got; ++i) {
            float sum = 0;
            // The samples are interleaved, so channel c of frame i is at i * ch + c. A stereo
            // frame of 0.2 and 0.6 adds 0.4 to the mix; the sum over several files is not clipped
            // and can pass 1.
            for (int c = 0; c < ch; ++c) sum += scratch_[static_cast<size_t>(i * ch + c)];
            float v = sum * scale;
            out[i] += std::isfinite(v) ? v : 0.0f;
        }
        longest = std::max(longest, static_cast<size_t>(got));
    }
    // Counts the longest source in each block, so stems read side by side are not counted twice.
    framesRead_ += static_cast<int64_t>(longest);
    return longest;
}

}  // namespace rieles::content
