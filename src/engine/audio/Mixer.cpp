#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/audio/TimeStretch.h"

namespace rieles {

namespace {
double WrapSeconds(double frames, const AudioClip& clip, bool loop);
constexpr int kChunkFrames = 4096;
constexpr std::uint32_t kSlotBits = 16;
constexpr std::uint64_t kSlotMask = (1u << kSlotBits) - 1;

// Catmull-Rom interpolation between p1 and p2; t = 0 gives p1 exactly.
inline float Cubic(float p0, float p1, float p2, float p3, float t) {
    return p1 + 0.5f * t * (p2 - p0 + t * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3 + t * (3.0f * (p1 - p2) + p3 - p0)));
}
}  // namespace

struct Mixer::Feed {
    // Opened, sought and given its ring by whoever fills it first (the decoder thread), never under the
    // mixer's lock, so the audio callback is not held up by a file being opened.
    ClipPtr clip;
    std::int64_t from = 0;
    double tempo = 1.0;  // other than 1: the stream is time-stretched
    bool opened = false;
    std::unique_ptr<AudioStream> stream;
    int channels = 1;
    std::size_t capacity = 0;  // frames
    std::vector<float> ring;
    std::atomic<std::uint64_t> written{0};
    std::atomic<std::uint64_t> read{0};
    std::atomic<bool> eof{false};
    std::atomic<bool> loop{false};
    std::atomic<bool> retired{false};
};

struct Mixer::Voice {
    enum class Pending { None, Pause, Stop };
    bool alive = false;
    std::uint32_t generation = 0;
    ClipPtr clip;
    VoiceState state = VoiceState::Stopped;
    Pending pending = Pending::None;
    bool started = false;
    std::int64_t startAt = -1;
    std::uint64_t group = 0;
    float volume = 1.0f;
    float pitch = 1.0f;
    double tempo = 1.0;
    bool loop = false;
    bool mute = false;
    float gain = 0.0f;
    double step = 1.0;
    // Play position: before priming `startFrame`; after it readPos - 3 + frac, with hist holding the frames
    // readPos-4 .. readPos-1 (interpolation runs between hist[1] and hist[2]). A stretched voice counts
    // frames of its stretched ring from `origin` (its first clip frame): clip frame origin + k × tempo.
    double startFrame = 0.0;
    bool primed = false;
    bool stretched = false;
    double origin = 0.0;
    bool fadeIn = false;  // the next start ramps up (a change of rate), even from the start of the clip
    std::int64_t readPos = 0;
    std::int64_t wrapPos = 0;  // readPos within the clip, for looping clips in memory
    double frac = 0.0;
    float hist[4][2] = {};
    std::shared_ptr<Feed> feed;
    bool feedStale = true;
    // The last rendered block, for PlayedTime (clip frames, not wrapped).
    bool anchorValid = false;
    double anchorTime = 0.0, anchorDur = 0.0, anchorStart = 0.0, anchorEnd = 0.0;

    double Position() const {
        if (!primed) return startFrame;
        double p = static_cast<double>(readPos - 3) + frac;
        return stretched ? origin + (p - origin) * tempo : p;
    }
    // Played from a ring the decoder thread fills: streamed clips, and clips in memory while stretched.
    bool Fed() const { return clip->IsStreamed() || (tempo != 1.0 && !clip->IsSilent()); }
};

Mixer::Mixer(MixerConfig config) : config_(config) {
    config_.sampleRate = std::clamp(config_.sampleRate, 8000, 384000);
    config_.maxVoices = std::clamp(config_.maxVoices, 1, static_cast<int>(kSlotMask));
    voices_.resize(static_cast<std::size_t>(config_.maxVoices));
    rampFrames_ = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(config_.rampSeconds * config_.sampleRate));
    if (!config_.decodeInline) decoder_ = std::thread([this] { DecoderLoop(); });
}

Mixer::~Mixer() {
    {
        std::lock_guard lock(feedsMutex_);
        quit_ = true;
    }
    feedsCv_.notify_all();
    if (decoder_.joinable()) decoder_.join();
}

Mixer::Voice* Mixer::Find(VoiceId id) {
    std::size_t slot = static_cast<std::size_t>(id & kSlotMask);
    if (id == 0 || slot == 0 || slot > voices_.size()) return nullptr;
    Voice& v = voices_[slot - 1];
    return v.alive && v.generation == static_cast<std::uint32_t>(id >> kSlotBits) ? &v : nullptr;
}

const Mixer::Voice* Mixer::Find(VoiceId id) const { return const_cast<Mixer*>(this)->Find(id); }

VoiceId Mixer::CreateVoice() {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        Voice& v = voices_[i];
        if (v.alive) continue;
        std::uint32_t generation = v.generation + 1;
        v = Voice{};
        v.alive = true;
        v.generation = generation;
        return (static_cast<VoiceId>(generation) << kSlotBits) | (i + 1);
    }
    return 0;
}

void Mixer::Retire(Voice& v) {
    if (v.feed) v.feed->retired.store(true, std::memory_order_release);
    v.feed.reset();
    v.feedStale = true;
}

void Mixer::DestroyVoice(VoiceId id) {
    std::shared_ptr<Feed> old;
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(id)) {
        old = v->feed;
        Retire(*v);
        v->clip.reset();
        v->alive = false;
    }
}

void Mixer::Rewind(Voice& v, double frame) {
    v.startFrame = frame;
    v.primed = false;
    v.anchorValid = false;
    if (v.feed) Retire(v);
}

void Mixer::SetClip(VoiceId id, ClipPtr clip) {
    std::lock_guard lock(mutex_);
    Voice* v = Find(id);
    if (!v) return;
    v->state = VoiceState::Stopped;
    v->pending = Voice::Pending::None;
    Rewind(*v, 0.0);
    v->clip = std::move(clip);
}

void Mixer::StartLocked(Voice& v, std::int64_t at, std::uint64_t group) {
    if (!v.clip) return;
    if (v.state == VoiceState::Playing) Rewind(v, 0.0);
    v.state = VoiceState::Playing;
    v.pending = Voice::Pending::None;
    v.started = false;
    v.startAt = at;
    v.group = group;
    v.anchorValid = false;
    if (v.Fed() && (v.feedStale || !v.feed)) {
        auto f = std::make_shared<Feed>();
        f->clip = v.clip;
        f->from = static_cast<std::int64_t>(std::floor(v.startFrame));
        f->tempo = v.tempo;
        f->channels = v.clip->Channels();
        f->capacity = static_cast<std::size_t>(
            std::max(2.0 * kChunkFrames, config_.streamBufferSeconds * v.clip->SampleRate()));
        f->loop.store(v.loop);
        v.feed = f;
        v.feedStale = false;
        if (!config_.decodeInline) {
            {
                std::lock_guard lock(feedsMutex_);
                feeds_.push_back(f);
            }
            feedsCv_.notify_one();
        }
    }
}

void Mixer::ResumeLocked(Voice& v) {
    v.pending = Voice::Pending::None;
    if (v.started && !v.feedStale) {
        v.state = VoiceState::Playing;
        return;
    }
    // Moved while paused: start at the new place once it has data.
    v.state = VoiceState::Stopped;
    StartLocked(v, -1, 0);
}

void Mixer::Play(VoiceId id) {
    std::lock_guard lock(mutex_);
    Voice* v = Find(id);
    if (!v) return;
    if (v->state == VoiceState::Paused || (v->state == VoiceState::Playing && v->pending == Voice::Pending::Pause))
        ResumeLocked(*v);
    else
        StartLocked(*v, -1, 0);
}

void Mixer::PlayTogether(std::span<const VoiceId> ids) { PlayAt(ids, -1); }

void Mixer::PlayAt(std::span<const VoiceId> ids, std::int64_t outputFrame) {
    std::lock_guard lock(mutex_);
    std::uint64_t group = nextGroup_++;
    for (VoiceId id : ids)
        if (Voice* v = Find(id)) {
            // Paused (or fading out to a pause): start from where it is; playing or stopping: from 0.
            if (v->state == VoiceState::Playing && v->pending != Voice::Pending::Pause) Rewind(*v, 0.0);
            v->state = VoiceState::Stopped;
            StartLocked(*v, outputFrame, group);
        }
}

void Mixer::Stop(VoiceId id) {
    std::lock_guard lock(mutex_);
    Voice* v = Find(id);
    if (!v) return;
    if (v->state == VoiceState::Playing && v->started && v->gain > 0.0f) {
        v->pending = Voice::Pending::Stop;
    } else {
        v->state = VoiceState::Stopped;
        v->pending = Voice::Pending::None;
        Rewind(*v, 0.0);
    }
}

void Mixer::Pause(VoiceId id) {
    std::lock_guard lock(mutex_);
    Voice* v = Find(id);
    if (!v || v->state != VoiceState::Playing) return;
    if (v->started && v->gain > 0.0f)
        v->pending = Voice::Pending::Pause;
    else
        v->state = VoiceState::Paused;
}

void Mixer::Resume(VoiceId id) {
    std::lock_guard lock(mutex_);
    Voice* v = Find(id);
    if (!v) return;
    if (v->state == VoiceState::Paused || (v->state == VoiceState::Playing && v->pending == Voice::Pending::Pause))
        ResumeLocked(*v);
}

void Mixer::SetVolume(VoiceId id, float volume) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(id)) v->volume = std::max(0.0f, volume);
}

void Mixer::SetPitch(VoiceId id, float pitch) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(id)) v->pitch = std::isfinite(pitch) ? std::max(0.0f, pitch) : 1.0f;
}

void Mixer::SetLoop(VoiceId id, bool loop) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(id)) {
        v->loop = loop;
        SyncWrap(*v);
        if (v->feed) v->feed->loop.store(loop);
    }
}

void Mixer::SetTempo(VoiceId id, double rate) { SetTempoTogether(std::span<const VoiceId>(&id, 1), rate); }

void Mixer::SetTempoTogether(std::span<const VoiceId> ids, double rate) {
    rate = std::isfinite(rate) ? std::clamp(rate, kMinTempo, kMaxTempo) : 1.0;
    std::lock_guard lock(mutex_);
    std::uint64_t group = nextGroup_++;
    double seconds = -1.0;
    for (VoiceId id : ids) {
        Voice* v = Find(id);
        if (!v || v->tempo == rate) continue;
        if (seconds < 0.0 && v->clip) seconds = WrapSeconds(v->Position(), *v->clip, v->loop);
        v->tempo = rate;
        // Goes on from the same place through a new ring (the one decoded ahead was made at the old rate),
        // fading in if it was being heard.
        const bool heard = v->state == VoiceState::Playing && v->started;
        if (v->clip) SeekLocked(*v, seconds, group);
        v->fadeIn = heard;
    }
}

double Mixer::Tempo(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Find(id);
    return v ? v->tempo : 1.0;
}

void Mixer::SetMute(VoiceId id, bool mute) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(id)) v->mute = mute;
}

void Mixer::SetMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    master_ = std::max(0.0f, volume);
}

void Mixer::SeekLocked(Voice& v, double seconds, std::uint64_t group) {
    if (!v.clip) return;
    double frame = std::isfinite(seconds) ? seconds * v.clip->SampleRate() : 0.0;
    frame = std::clamp(frame, 0.0, static_cast<double>(v.clip->Frames()));
    bool playing = v.state == VoiceState::Playing && v.pending == Voice::Pending::None;
    bool paused = v.state == VoiceState::Paused || (v.state == VoiceState::Playing && v.pending == Voice::Pending::Pause);
    Rewind(v, frame);
    if (paused) {
        // Stays paused at the new place; its data is fetched when it resumes (a rewind moves it every frame).
        v.state = VoiceState::Paused;
        v.pending = Voice::Pending::None;
        v.started = false;
    } else if (playing) {
        // Goes on from the new place once it has data, with the others of its group.
        v.state = VoiceState::Stopped;
        StartLocked(v, -1, group);
    } else {
        v.state = VoiceState::Stopped;
        v.pending = Voice::Pending::None;
    }
}

void Mixer::SetTime(VoiceId id, double seconds) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(id)) SeekLocked(*v, seconds, 0);
}

void Mixer::SeekTogether(std::span<const VoiceId> ids, double seconds) {
    std::lock_guard lock(mutex_);
    std::uint64_t group = nextGroup_++;
    for (VoiceId id : ids)
        if (Voice* v = Find(id)) SeekLocked(*v, seconds, group);
}

namespace {
double WrapSeconds(double frames, const AudioClip& clip, bool loop) {
    double n = static_cast<double>(clip.Frames());
    if (n <= 0) return 0.0;
    frames = loop ? std::fmod(std::max(frames, 0.0), n) : std::clamp(frames, 0.0, n);
    return frames / clip.SampleRate();
}
}  // namespace

double Mixer::Time(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Find(id);
    if (!v || !v->clip) return 0.0;
    return WrapSeconds(v->Position(), *v->clip, v->loop);
}

VoiceState Mixer::State(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Find(id);
    if (!v) return VoiceState::Stopped;
    if (v->state == VoiceState::Playing && v->pending == Voice::Pending::Pause) return VoiceState::Paused;
    if (v->state == VoiceState::Playing && v->pending == Voice::Pending::Stop) return VoiceState::Stopped;
    return v->state;
}

bool Mixer::IsPlaying(VoiceId id) const { return State(id) == VoiceState::Playing; }

double Mixer::PlayedTime(VoiceId id, double now, double latency) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Find(id);
    if (!v || !v->clip) return 0.0;
    if (v->state != VoiceState::Playing || v->pending != Voice::Pending::None || !v->anchorValid || v->anchorDur <= 0)
        return WrapSeconds(v->Position(), *v->clip, v->loop);
    double dt = std::min(now - latency - v->anchorTime, v->anchorDur);
    double rate = (v->anchorEnd - v->anchorStart) / v->anchorDur;
    return WrapSeconds(v->anchorStart + dt * rate, *v->clip, v->loop);
}

// --- streaming -------------------------------------------------------------------------------------------

bool Mixer::FillFeed(Feed& f, int chunks) {
    if (f.capacity == 0) return false;
    if (!f.opened) {
        f.opened = true;
        f.ring.assign(f.capacity * static_cast<std::size_t>(f.channels), 0.0f);
        f.stream = f.clip->IsStreamed() ? f.clip->OpenStream() : MemoryStream(f.clip);
        if (f.stream && f.from > 0 && !f.stream->Seek(f.from)) {
            // A decoder that cannot seek: read up to the position.
            std::vector<float> scratch(static_cast<std::size_t>(kChunkFrames * f.channels));
            for (std::int64_t left = f.from; left > 0;) {
                std::int64_t got = f.stream->Read(scratch.data(), std::min<std::int64_t>(left, kChunkFrames));
                if (got <= 0) break;
                left -= got;
            }
        }
        if (!f.stream) {
            f.eof.store(true, std::memory_order_release);
            return false;
        }
        if (f.tempo != 1.0)
            f.stream = StretchStream(std::move(f.stream), f.channels, f.clip->SampleRate(), f.tempo, f.from,
                                     f.clip->Frames());
    }
    int emptyReads = 0;
    bool wrote = false;
    while (!f.retired.load(std::memory_order_acquire)) {
        std::uint64_t w = f.written.load(std::memory_order_relaxed);
        std::uint64_t r = f.read.load(std::memory_order_acquire);
        std::size_t space = f.capacity - static_cast<std::size_t>(w - r);
        if (space == 0) return false;
        if (chunks-- <= 0) return wrote;
        if (f.eof.load(std::memory_order_relaxed)) {
            if (!f.loop.load() || !f.stream || !f.stream->Seek(0)) return false;
            f.eof.store(false, std::memory_order_release);
        }
        std::size_t at = static_cast<std::size_t>(w % f.capacity);
        std::size_t n = std::min({space, f.capacity - at, static_cast<std::size_t>(kChunkFrames)});
        std::int64_t got = f.stream ? f.stream->Read(&f.ring[at * static_cast<std::size_t>(f.channels)],
                                                     static_cast<std::int64_t>(n))
                                    : 0;
        if (got <= 0) {
            // The end of the file; a looping stream that reads nothing twice in a row is empty.
            f.eof.store(true, std::memory_order_release);
            if (++emptyReads > 1) return false;
            continue;
        }
        emptyReads = 0;
        wrote = true;
        f.written.store(w + static_cast<std::uint64_t>(got), std::memory_order_release);
    }
    return false;
}

void Mixer::DecoderLoop() {
    std::vector<std::shared_ptr<Feed>> work;
    std::unique_lock lock(feedsMutex_);
    while (!quit_) {
        std::erase_if(feeds_, [](const auto& f) { return f->retired.load(std::memory_order_acquire); });
        work = feeds_;
        lock.unlock();
        // A chunk at a time round the feeds, so stems started together all get their first data soon (a
        // stretched one takes a while to fill its whole ring).
        for (bool more = true; more;) {
            more = false;
            for (auto& f : work) more = FillFeed(*f, 1) || more;
        }
        work.clear();
        lock.lock();
        feedsCv_.wait_for(lock, std::chrono::milliseconds(4));
    }
}

double Mixer::TargetStep(const Voice& v) const {
    // A silent clip has nothing to stretch: its position simply runs at the rate.
    double step = static_cast<double>(v.clip->SampleRate()) / config_.sampleRate * v.pitch;
    return v.clip->IsSilent() ? step * v.tempo : step;
}

bool Mixer::HasData(const Voice& v, int frames) const {
    if (!v.clip || !v.feed) return true;
    const Feed& f = *v.feed;
    if (config_.decodeInline) const_cast<Mixer*>(this)->FillFeed(const_cast<Feed&>(f));
    if (f.eof.load(std::memory_order_acquire) && !f.loop.load()) return true;
    double target = TargetStep(v);
    double need = (v.primed ? 0.0 : 3.0) + v.frac + std::max(v.step, target) * frames + 2.0;
    std::uint64_t avail = f.written.load(std::memory_order_acquire) - f.read.load(std::memory_order_relaxed);
    return static_cast<double>(avail) >= need;
}

// --- rendering -------------------------------------------------------------------------------------------

void Mixer::SyncWrap(Voice& v) {
    std::int64_t n = v.clip ? v.clip->Frames() : 0;
    v.wrapPos = n > 0 ? ((v.readPos % n) + n) % n : 0;
}

bool Mixer::Pull(Voice& v, float* frame) {
    const AudioClip& c = *v.clip;
    int ch = c.Channels();
    frame[0] = frame[1] = 0.0f;
    std::int64_t idx = v.readPos++;
    if (v.feed || c.IsStreamed()) {
        Feed* f = v.feed.get();
        if (!f || idx < 0) return false;
        std::uint64_t r = f->read.load(std::memory_order_relaxed);
        if (f->written.load(std::memory_order_acquire) == r) return false;
        const float* s = &f->ring[static_cast<std::size_t>(r % f->capacity) * static_cast<std::size_t>(ch)];
        frame[0] = s[0];
        frame[1] = ch > 1 ? s[1] : s[0];
        f->read.store(r + 1, std::memory_order_release);
        return true;
    }
    std::int64_t n = c.Frames();
    if (c.IsSilent() || n <= 0) return true;
    if (v.loop) {
        // The wrapped index runs alongside (no division per frame).
        idx = v.wrapPos;
        if (++v.wrapPos >= n) v.wrapPos = 0;
    }
    if (idx < 0 || idx >= n) return false;
    const float* s = &c.Samples()[static_cast<std::size_t>(idx * ch)];
    frame[0] = s[0];
    frame[1] = ch > 1 ? s[1] : s[0];
    return true;
}

void Mixer::RenderVoice(Voice& v, float* out, int begin, int frames, double now) {
    const AudioClip& c = *v.clip;
    if (!v.primed) {
        double base = std::floor(v.startFrame);
        v.frac = v.startFrame - base;
        v.readPos = static_cast<std::int64_t>(base);
        v.stretched = v.feed && v.feed->tempo != 1.0;
        if (v.stretched) {
            // The ring starts on the clip frame the feed was opened at.
            v.origin = static_cast<double>(v.feed->from);
            v.readPos = v.feed->from;
            v.frac = 0.0;
        }
        if (v.feed || c.IsStreamed()) {
            v.hist[0][0] = v.hist[0][1] = 0.0f;
        } else {
            --v.readPos;
            SyncWrap(v);
            Pull(v, v.hist[0]);
        }
        for (int k = 1; k < 4; ++k) Pull(v, v.hist[k]);
        v.primed = true;
        v.step = TargetStep(v);
    }
    double posStart = v.Position();
    const double total = static_cast<double>(c.Frames());
    const float targetGain = (v.mute || v.pending != Voice::Pending::None) ? 0.0f : v.volume * master_;
    const float gainStep = 1.0f / static_cast<float>(rampFrames_);
    const double targetStep = TargetStep(v);
    const double dStep = (targetStep - v.step) / std::max(1, frames - begin);
    // The loop works on local copies (the output buffer could otherwise alias the history, forcing reloads),
    // and mono clips interpolate one channel.
    float h[4][2];
    std::copy(&v.hist[0][0], &v.hist[0][0] + 8, &h[0][0]);
    float gain = v.gain;
    double frac = v.frac, step = v.step;
    const bool stopping = v.pending != Voice::Pending::None;
    const double endAt = v.loop        ? std::numeric_limits<double>::infinity()
                         : v.stretched ? v.origin + (total - v.origin) / v.tempo + 3.0
                                       : total + 3.0;
    int i = begin;
    auto mix = [&]<int kChannels>() {
        for (; i < frames; ++i) {
            if (gain != targetGain)
                gain = gain < targetGain ? std::min(targetGain, gain + gainStep) : std::max(targetGain, gain - gainStep);
            float t = static_cast<float>(frac);
            float l = Cubic(h[0][0], h[1][0], h[2][0], h[3][0], t);
            float r = kChannels == 1 ? l : Cubic(h[0][1], h[1][1], h[2][1], h[3][1], t);
            out[2 * i] += l * gain;
            out[2 * i + 1] += r * gain;
            step += dStep;
            frac += step;
            while (frac >= 1.0) {
                for (int k = 0; k < 3; ++k) {
                    h[k][0] = h[k + 1][0];
                    h[k][1] = h[k + 1][1];
                }
                Pull(v, h[3]);
                frac -= 1.0;
            }
            if ((stopping && gain == 0.0f) || static_cast<double>(v.readPos) + frac >= endAt) {
                ++i;
                break;
            }
        }
    };
    if (c.Channels() == 1)
        mix.template operator()<1>();
    else
        mix.template operator()<2>();
    std::copy(&h[0][0], &h[0][0] + 8, &v.hist[0][0]);
    v.gain = gain;
    v.frac = frac;
    v.step = targetStep;
    double posEnd = v.Position();
    v.anchorValid = i > begin;
    v.anchorTime = now + static_cast<double>(begin) / config_.sampleRate * pace_;
    v.anchorDur = static_cast<double>(i - begin) / config_.sampleRate * pace_;
    v.anchorStart = posStart;
    v.anchorEnd = posEnd;
    bool ended = !v.loop && posEnd >= total;
    if (v.pending == Voice::Pending::Pause && v.gain == 0.0f) {
        v.state = VoiceState::Paused;
        v.pending = Voice::Pending::None;
        v.anchorValid = false;
    } else if (ended || (v.pending == Voice::Pending::Stop && v.gain == 0.0f)) {
        v.state = VoiceState::Stopped;
        v.pending = Voice::Pending::None;
        v.startFrame = 0.0;
        v.primed = false;
        v.anchorValid = false;
        // The feed is released on the main thread when the voice is used again; here it only stops filling.
        if (v.feed) v.feed->retired.store(true, std::memory_order_release);
        v.feedStale = true;
    }
}

void Mixer::TrackPace(double now, int frames) {
    // A sound card takes blocks at the sample rate on average; a driver that sleeps between callbacks takes
    // them at its own pace, and any callback can come late on a busy machine. A second-order delay-locked
    // loop (as audio servers filter their period) follows the pace: a late block moves it by a small part
    // of its lateness only, so one late callback does not change how fast the clock runs between blocks. A
    // block far off the expected time (a stall, the first block) starts the loop again from there.
    // Blocks rendered with no time (benchmarks, tests that render by hand) tell nothing.
    if (!(now > lastStamp_)) return;
    lastStamp_ = now;
    const double nominal = 1.0 / config_.sampleRate;
    const double duration = framePeriod_ * frames;
    if (!paceLocked_ || !(std::abs(now - nextBlockAt_) < 8.0 * std::max(duration, 1e-3))) {
        if (!paceLocked_) framePeriod_ = nominal;
        paceLocked_ = true;
        nextBlockAt_ = now + framePeriod_ * frames;
    } else {
        // Bandwidth about 0.5 Hz: the loop settles in a few seconds and ignores a single late callback.
        const double omega = 2.0 * 3.14159265358979 * 0.5 * duration;
        const double error = std::clamp(now - nextBlockAt_, -0.5 * duration, 0.5 * duration);
        const double filtered = nextBlockAt_ + std::sqrt(2.0) * omega * error;
        framePeriod_ = std::clamp(framePeriod_ + omega * omega * error / frames, 0.25 * nominal, 4.0 * nominal);
        nextBlockAt_ = filtered + framePeriod_ * frames;
    }
    pace_ = framePeriod_ / nominal;
}

void Mixer::Render(float* out, int frames, double now) {
    std::fill(out, out + 2 * static_cast<std::ptrdiff_t>(std::max(frames, 0)), 0.0f);
    if (frames <= 0) return;
    std::lock_guard lock(mutex_);
    const std::int64_t blockStart = rendered_.load(std::memory_order_relaxed);
    TrackPace(now, frames);
    // Voices waiting to start: a group starts only when every member has data.
    auto ready = [&](const Voice& v) { return HasData(v, frames); };
    for (Voice& v : voices_) {
        if (!v.alive || v.state != VoiceState::Playing || !v.clip) continue;
        int begin = 0;
        if (!v.started) {
            if (v.startAt >= blockStart + frames) continue;
            if (!ready(v)) continue;
            if (v.group != 0) {
                bool all = true;
                for (const Voice& o : voices_)
                    if (&o != &v && o.alive && o.group == v.group && o.state == VoiceState::Playing && !o.started &&
                        !ready(o))
                        all = false;
                if (!all) continue;
            }
            begin = v.startAt > blockStart ? static_cast<int>(v.startAt - blockStart) : 0;
            v.started = true;
            // A fresh start is sample-exact; a voice resumed from where it was fades in.
            v.gain = v.primed || v.mute || v.fadeIn ? 0.0f : v.volume * master_;
            v.fadeIn = false;
        } else if (!ready(v)) {
            // Not decoded in time: hold the position (silence) rather than skip.
            v.anchorValid = true;
            v.anchorTime = now;
            v.anchorDur = static_cast<double>(frames) / config_.sampleRate;
            v.anchorStart = v.anchorEnd = v.Position();
            continue;
        }
        RenderVoice(v, out, begin, frames, now);
    }
    rendered_.store(blockStart + frames, std::memory_order_release);
}

}  // namespace rieles
