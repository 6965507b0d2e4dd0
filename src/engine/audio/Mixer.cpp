#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/audio/TimeStretch.h"
#include "engine/core/Log.h"

namespace rieles {

namespace {
double WrapSeconds(double frames, std::int64_t clipFrames, int clipRate, bool loop);
constexpr int kChunkFrames = 4096;
constexpr double kStretchPreroll = 0.1;  // seconds of the clip a stretched ring starts before the voice's place
constexpr double kTakeOverAhead = 0.1;  // seconds of output a new stream has ready before it takes over from its twin
constexpr std::uint32_t kSlotBits = 16;
constexpr std::uint64_t kSlotMask = (1u << kSlotBits) - 1;

// Catmull-Rom interpolation between p1 and p2; t = 0 gives p1 exactly.
inline float Cubic(float p0, float p1, float p2, float p3, float t) {
    return p1 + 0.5f * t * (p2 - p0 + t * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3 + t * (3.0f * (p1 - p2) + p3 - p0)));
}

double ClampFrame(double seconds, const AudioClip& clip) {
    double frame = std::isfinite(seconds) ? seconds * clip.SampleRate() : 0.0;
    return std::clamp(frame, 0.0, static_cast<double>(clip.Frames()));
}
}  // namespace

struct Mixer::Feed {
    // Made on the game side (clip, channels, capacity), given to Render with a command; Render arms it (the
    // frame and rate to start from) when the voice needs it and retires it when done. The decoder thread opens
    // and fills armed feeds, never under a lock Render takes, and frees retired ones.
    ClipPtr clip;
    int channels = 1;
    std::size_t capacity = 0;  // frames
    std::atomic<bool> armed{false};
    std::int64_t from = 0;  // set by Render before arming
    double tempo = 1.0;     // other than 1: the stream is time-stretched
    bool opened = false;
    std::unique_ptr<AudioStream> stream;
    std::vector<float> ring;
    std::atomic<std::uint64_t> written{0};
    std::atomic<std::uint64_t> read{0};
    std::atomic<bool> eof{false};
    std::atomic<bool> loop{false};
    std::atomic<bool> retired{false};
};

// The audio thread's own state of a voice: only Render touches it.
struct Mixer::Voice {
    enum class Pending { None, Pause, Stop };
    bool alive = false;
    std::uint32_t generation = 0;
    std::uint64_t applied = 0;  // the last command applied to it
    const AudioClip* clip = nullptr;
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
    // A change of rate while heard: the old stream plays on as the voice's twin (an audio-side voice of its
    // own) until the new one has data; the new one then starts where the twin is and they crossfade.
    bool twin = false;      // this is the outgoing stream
    bool joinTwin = false;  // when it starts, it takes over from its twin
    int xfadeLeft = 0, xfadeFrames = 0;
    std::int64_t readPos = 0;
    std::int64_t wrapPos = 0;  // readPos within the clip, for looping clips in memory
    double frac = 0.0;
    float hist[4][2] = {};
    Feed* feed = nullptr;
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

// The game side's view of a voice.
struct Mixer::Control {
    bool alive = false;
    std::uint32_t generation = 0;
    ClipPtr clip;
    double tempo = 1.0;
    bool loop = false;
    // The last command pushed for the voice, and the state and time it leaves the voice in: what the game
    // side answers until Render has applied it.
    std::uint64_t lastSeq = 0;
    VoiceState state = VoiceState::Stopped;
    double time = 0.0;
};

// The last value the game side wrote; Render reads them every block.
struct Mixer::Params {
    std::atomic<float> volume{1.0f};
    std::atomic<float> pitch{1.0f};
    std::atomic<bool> mute{false};
    std::atomic<bool> loop{false};
};

// What Render publishes of a voice after every block, under a sequence lock (odd while being written).
struct Mixer::Published {
    std::atomic<std::uint32_t> seq{0};
    std::atomic<std::uint64_t> applied{0};
    std::atomic<std::uint32_t> generation{0};
    std::atomic<int> state{0};
    std::atomic<bool> loop{false};
    std::atomic<std::int64_t> clipFrames{0};
    std::atomic<int> clipRate{0};
    std::atomic<double> position{0.0};
    std::atomic<bool> anchorValid{false};
    std::atomic<double> anchorTime{0.0}, anchorDur{0.0}, anchorStart{0.0}, anchorEnd{0.0};
};

struct Mixer::Snapshot {
    std::uint64_t applied = 0;
    std::uint32_t generation = 0;
    VoiceState state = VoiceState::Stopped;
    bool loop = false;
    std::int64_t clipFrames = 0;
    int clipRate = 0;
    double position = 0.0;
    bool anchorValid = false;
    double anchorTime = 0.0, anchorDur = 0.0, anchorStart = 0.0, anchorEnd = 0.0;

    double Seconds(double frames) const { return WrapSeconds(frames, clipFrames, clipRate, loop); }
};

struct Mixer::Command {
    enum Op : std::uint8_t { Create, Destroy, SetClip, Play, PlayAt, Stop, Pause, Resume, Seek, Tempo };
    std::uint8_t op = Create;
    std::uint32_t slot = 0;
    std::uint64_t seq = 0;
    std::uint64_t group = 0;
    std::int64_t at = -1;
    double value = 0.0;
    const AudioClip* clip = nullptr;
    Feed* feed = nullptr;  // a ring to start from, if the voice needs a new one
};

// The single-producer single-consumer ring of commands (the producer is whoever holds controlMutex_), the
// commands waiting for room in it, and the clips the game side keeps alive until Render has let go of them.
struct Mixer::Queue {
    explicit Queue(std::size_t capacity) : slots(capacity) {}
    std::vector<Command> slots;
    std::atomic<std::uint64_t> head{0};  // written by the game side
    std::atomic<std::uint64_t> tail{0};  // written by Render

    std::size_t Room() const {
        return slots.size() - static_cast<std::size_t>(head.load(std::memory_order_relaxed) -
                                                       tail.load(std::memory_order_acquire));
    }
    // A batch goes in whole (voices started together must reach one block together).
    bool TryPush(std::span<const Command> batch) {
        if (batch.size() > Room()) return false;
        std::uint64_t h = head.load(std::memory_order_relaxed);
        for (const Command& c : batch) slots[static_cast<std::size_t>(h++ % slots.size())] = c;
        head.store(h, std::memory_order_release);
        return true;
    }

    std::vector<std::vector<Command>> backlog;
    std::size_t backlogCommands = 0;
    std::uint64_t overflows = 0;
    std::vector<std::pair<std::uint64_t, ClipPtr>> graveyard;  // freed once Render applied the command
};

Mixer::Mixer(MixerConfig config) : config_(config) {
    config_.sampleRate = std::clamp(config_.sampleRate, 8000, 384000);
    config_.maxVoices = std::clamp(config_.maxVoices, 1, static_cast<int>(kSlotMask));
    // Room for at least one command per voice: voices started together go into the queue as one batch.
    config_.commandQueue = std::clamp(config_.commandQueue, config_.maxVoices, 1 << 20);
    const auto n = static_cast<std::size_t>(config_.maxVoices);
    controls_.resize(n);
    voices_.resize(2 * n);  // each voice's twin after them
    live_ = std::make_unique<std::uint32_t[]>(n);
    params_ = std::make_unique<Params[]>(n);
    published_ = std::make_unique<Published[]>(n);
    queue_ = std::make_unique<Queue>(static_cast<std::size_t>(config_.commandQueue));
    rampFrames_ = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(config_.rampSeconds * config_.sampleRate));
    crossfadeFrames_ = std::max(1, static_cast<int>(std::lround(config_.crossfadeSeconds * config_.sampleRate)));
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

// --- game side -------------------------------------------------------------------------------------------

Mixer::Control* Mixer::Find(VoiceId id) {
    std::size_t slot = static_cast<std::size_t>(id & kSlotMask);
    if (id == 0 || slot == 0 || slot > controls_.size()) return nullptr;
    Control& c = controls_[slot - 1];
    return c.alive && c.generation == static_cast<std::uint32_t>(id >> kSlotBits) ? &c : nullptr;
}

const Mixer::Control* Mixer::Find(VoiceId id) const { return const_cast<Mixer*>(this)->Find(id); }

std::uint32_t Mixer::SlotOf(const Control& c) const { return static_cast<std::uint32_t>(&c - controls_.data()); }

Mixer::Snapshot Mixer::Read(std::uint32_t slot) const {
    const Published& p = published_[slot];
    Snapshot s;
    for (;;) {
        const std::uint32_t before = p.seq.load(std::memory_order_acquire);
        if (before & 1u) {  // being written: the audio thread finishes in a moment
            std::this_thread::yield();
            continue;
        }
        s.applied = p.applied.load(std::memory_order_relaxed);
        s.generation = p.generation.load(std::memory_order_relaxed);
        s.state = static_cast<VoiceState>(p.state.load(std::memory_order_relaxed));
        s.loop = p.loop.load(std::memory_order_relaxed);
        s.clipFrames = p.clipFrames.load(std::memory_order_relaxed);
        s.clipRate = p.clipRate.load(std::memory_order_relaxed);
        s.position = p.position.load(std::memory_order_relaxed);
        s.anchorValid = p.anchorValid.load(std::memory_order_relaxed);
        s.anchorTime = p.anchorTime.load(std::memory_order_relaxed);
        s.anchorDur = p.anchorDur.load(std::memory_order_relaxed);
        s.anchorStart = p.anchorStart.load(std::memory_order_relaxed);
        s.anchorEnd = p.anchorEnd.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (p.seq.load(std::memory_order_relaxed) == before) return s;
    }
}

VoiceState Mixer::SeenState(const Control& c) const {
    Snapshot s = Read(SlotOf(c));
    return s.applied >= c.lastSeq ? s.state : c.state;
}

double Mixer::SeenTime(const Control& c) const {
    Snapshot s = Read(SlotOf(c));
    return s.applied >= c.lastSeq ? s.Seconds(s.position) : c.time;
}

Mixer::Command Mixer::Make(Control& c, int op, VoiceState state, double time) {
    Command cmd;
    cmd.op = static_cast<std::uint8_t>(op);
    cmd.slot = SlotOf(c);
    cmd.seq = nextSeq_++;
    c.lastSeq = cmd.seq;
    c.state = state;
    c.time = time;
    return cmd;
}

Mixer::Feed* Mixer::OfferFeed(const Control& c) {
    // A voice that may start from a ring gets a fresh one with the command; Render arms it if the voice needs
    // it and retires it otherwise (the decoder frees it either way).
    const AudioClip* clip = c.clip.get();
    if (!clip || !(clip->IsStreamed() || (c.tempo != 1.0 && !clip->IsSilent()))) return nullptr;
    auto f = std::make_shared<Feed>();
    f->clip = c.clip;
    f->channels = clip->Channels();
    f->capacity =
        static_cast<std::size_t>(std::max(2.0 * kChunkFrames, config_.streamBufferSeconds * clip->SampleRate()));
    Feed* raw = f.get();
    {
        std::lock_guard lock(feedsMutex_);
        feeds_.push_back(std::move(f));
    }
    return raw;
}

void Mixer::FlushBacklog() const {
    Queue& q = *queue_;
    std::size_t done = 0;
    while (done < q.backlog.size() && q.TryPush(q.backlog[done])) {
        q.backlogCommands -= q.backlog[done].size();
        ++done;
    }
    q.backlog.erase(q.backlog.begin(), q.backlog.begin() + static_cast<std::ptrdiff_t>(done));
}

void Mixer::Push(std::span<const Command> batch) {
    if (batch.empty()) return;
    Queue& q = *queue_;
    FlushBacklog();
    // In order: while anything waits, the new batch waits behind it.
    if (q.backlog.empty() && q.TryPush(batch)) return;
    if (q.overflows == 0)
        Log::Warning("audio commands are waiting for the mixer (queue of {} full); they go in as it drains",
                     q.slots.size());
    q.overflows += batch.size();
    q.backlogCommands += batch.size();
    q.backlog.emplace_back(batch.begin(), batch.end());
}

void Mixer::Collect() const {
    // Clips Render has let go of, and (with no decoder thread to do it) the rings it retired.
    Queue& q = *queue_;
    FlushBacklog();
    const std::uint64_t applied = applied_.load(std::memory_order_acquire);
    std::erase_if(q.graveyard, [&](const auto& g) { return g.first <= applied; });
    if (config_.decodeInline) {
        std::lock_guard lock(feedsMutex_);
        std::erase_if(feeds_, [](const auto& f) { return f->retired.load(std::memory_order_acquire); });
    }
}

VoiceId Mixer::CreateVoice() {
    std::lock_guard lock(controlMutex_);
    Collect();
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        Control& c = controls_[i];
        if (c.alive) continue;
        const std::uint32_t generation = c.generation + 1;
        c = Control{};
        c.alive = true;
        c.generation = generation;
        Params& p = params_[i];
        p.volume.store(1.0f, std::memory_order_relaxed);
        p.pitch.store(1.0f, std::memory_order_relaxed);
        p.mute.store(false, std::memory_order_relaxed);
        p.loop.store(false, std::memory_order_relaxed);
        Command cmd = Make(c, Command::Create, VoiceState::Stopped, 0.0);
        cmd.value = generation;
        Push(std::span(&cmd, 1));
        return (static_cast<VoiceId>(generation) << kSlotBits) | (i + 1);
    }
    return 0;
}

void Mixer::DestroyVoice(VoiceId id) {
    std::lock_guard lock(controlMutex_);
    Control* c = Find(id);
    if (!c) return;
    Command cmd = Make(*c, Command::Destroy, VoiceState::Stopped, 0.0);
    Push(std::span(&cmd, 1));
    if (c->clip) queue_->graveyard.emplace_back(cmd.seq, std::move(c->clip));
    c->clip.reset();
    c->alive = false;
}

void Mixer::SetClip(VoiceId id, ClipPtr clip) {
    std::lock_guard lock(controlMutex_);
    Collect();
    Control* c = Find(id);
    if (!c) return;
    Command cmd = Make(*c, Command::SetClip, VoiceState::Stopped, 0.0);
    cmd.clip = clip.get();
    Push(std::span(&cmd, 1));
    if (c->clip) queue_->graveyard.emplace_back(cmd.seq, std::move(c->clip));
    c->clip = std::move(clip);
}

void Mixer::Play(VoiceId id) {
    std::lock_guard lock(controlMutex_);
    Collect();
    Control* c = Find(id);
    if (!c || !c->clip) return;
    const VoiceState seen = SeenState(*c);
    const double time = seen == VoiceState::Playing ? 0.0 : SeenTime(*c);
    Command cmd = Make(*c, Command::Play, VoiceState::Playing, time);
    cmd.feed = OfferFeed(*c);
    Push(std::span(&cmd, 1));
    feedsCv_.notify_one();
}

void Mixer::PlayTogether(std::span<const VoiceId> ids) { PlayAt(ids, -1); }

void Mixer::PlayAt(std::span<const VoiceId> ids, std::int64_t outputFrame) {
    std::lock_guard lock(controlMutex_);
    Collect();
    const std::uint64_t group = nextGroup_++;
    std::vector<Command> batch;
    for (VoiceId id : ids)
        if (Control* c = Find(id); c && c->clip) {
            const VoiceState seen = SeenState(*c);
            const double time = seen == VoiceState::Playing ? 0.0 : SeenTime(*c);
            Command cmd = Make(*c, Command::PlayAt, VoiceState::Playing, time);
            cmd.group = group;
            cmd.at = outputFrame;
            cmd.feed = OfferFeed(*c);
            batch.push_back(cmd);
        }
    Push(batch);
    feedsCv_.notify_one();
}

void Mixer::Stop(VoiceId id) {
    std::lock_guard lock(controlMutex_);
    Collect();
    if (Control* c = Find(id)) {
        Command cmd = Make(*c, Command::Stop, VoiceState::Stopped, 0.0);
        Push(std::span(&cmd, 1));
    }
}

void Mixer::Pause(VoiceId id) {
    std::lock_guard lock(controlMutex_);
    Collect();
    Control* c = Find(id);
    if (!c || SeenState(*c) != VoiceState::Playing) return;
    Command cmd = Make(*c, Command::Pause, VoiceState::Paused, SeenTime(*c));
    Push(std::span(&cmd, 1));
}

void Mixer::Resume(VoiceId id) {
    std::lock_guard lock(controlMutex_);
    Collect();
    Control* c = Find(id);
    if (!c || SeenState(*c) != VoiceState::Paused) return;
    Command cmd = Make(*c, Command::Resume, VoiceState::Playing, SeenTime(*c));
    cmd.feed = OfferFeed(*c);
    Push(std::span(&cmd, 1));
    feedsCv_.notify_one();
}

void Mixer::SetVolume(VoiceId id, float volume) {
    std::lock_guard lock(controlMutex_);
    if (Control* c = Find(id)) params_[SlotOf(*c)].volume.store(std::max(0.0f, volume), std::memory_order_relaxed);
}

void Mixer::SetPitch(VoiceId id, float pitch) {
    std::lock_guard lock(controlMutex_);
    if (Control* c = Find(id))
        params_[SlotOf(*c)].pitch.store(std::isfinite(pitch) ? std::max(0.0f, pitch) : 1.0f, std::memory_order_relaxed);
}

void Mixer::SetLoop(VoiceId id, bool loop) {
    std::lock_guard lock(controlMutex_);
    if (Control* c = Find(id)) {
        c->loop = loop;
        params_[SlotOf(*c)].loop.store(loop, std::memory_order_relaxed);
    }
}

void Mixer::SetMute(VoiceId id, bool mute) {
    std::lock_guard lock(controlMutex_);
    if (Control* c = Find(id)) params_[SlotOf(*c)].mute.store(mute, std::memory_order_relaxed);
}

void Mixer::SetMasterVolume(float volume) { master_.store(std::max(0.0f, volume), std::memory_order_relaxed); }

void Mixer::SetTempo(VoiceId id, double rate) { SetTempoTogether(std::span<const VoiceId>(&id, 1), rate); }

void Mixer::SetTempoTogether(std::span<const VoiceId> ids, double rate) {
    rate = std::isfinite(rate) ? std::clamp(rate, kMinTempo, kMaxTempo) : 1.0;
    std::lock_guard lock(controlMutex_);
    Collect();
    const std::uint64_t group = nextGroup_++;
    std::vector<Command> batch;
    double seconds = -1.0;
    for (VoiceId id : ids) {
        Control* c = Find(id);
        if (!c || c->tempo == rate) continue;
        if (seconds < 0.0) seconds = SeenTime(*c);
        c->tempo = rate;
        const VoiceState seen = SeenState(*c);
        Command cmd = Make(*c, Command::Tempo, seen, seconds);
        cmd.value = rate;
        cmd.group = group;
        // Only a playing voice goes on at once; a paused one gets its ring when it resumes.
        cmd.feed = seen == VoiceState::Playing ? OfferFeed(*c) : nullptr;
        batch.push_back(cmd);
    }
    Push(batch);
    feedsCv_.notify_one();
}

double Mixer::Tempo(VoiceId id) const {
    std::lock_guard lock(controlMutex_);
    const Control* c = Find(id);
    return c ? c->tempo : 1.0;
}

void Mixer::SetTime(VoiceId id, double seconds) { SeekTogether(std::span<const VoiceId>(&id, 1), seconds); }

void Mixer::SeekTogether(std::span<const VoiceId> ids, double seconds) {
    std::lock_guard lock(controlMutex_);
    Collect();
    const std::uint64_t group = ids.size() > 1 ? nextGroup_++ : 0;
    std::vector<Command> batch;
    for (VoiceId id : ids)
        if (Control* c = Find(id); c && c->clip) {
            const double frame = ClampFrame(seconds, *c->clip);
            const VoiceState seen = SeenState(*c);
            Command cmd = Make(*c, Command::Seek, seen,
                               WrapSeconds(frame, c->clip->Frames(), c->clip->SampleRate(), c->loop));
            cmd.value = seconds;
            cmd.group = group;
            // Paused or stopped it stays so (a rewind moves a paused song every frame): no ring to offer.
            cmd.feed = seen == VoiceState::Playing ? OfferFeed(*c) : nullptr;
            batch.push_back(cmd);
        }
    Push(batch);
    feedsCv_.notify_one();
}

namespace {
double WrapSeconds(double frames, std::int64_t clipFrames, int clipRate, bool loop) {
    const double n = static_cast<double>(clipFrames);
    if (n <= 0 || clipRate <= 0) return 0.0;
    frames = loop ? std::fmod(std::max(frames, 0.0), n) : std::clamp(frames, 0.0, n);
    return frames / clipRate;
}
}  // namespace

double Mixer::Time(VoiceId id) const {
    std::lock_guard lock(controlMutex_);
    Collect();
    const Control* c = Find(id);
    return c && c->clip ? SeenTime(*c) : 0.0;
}

VoiceState Mixer::State(VoiceId id) const {
    std::lock_guard lock(controlMutex_);
    Collect();
    const Control* c = Find(id);
    return c ? SeenState(*c) : VoiceState::Stopped;
}

bool Mixer::IsPlaying(VoiceId id) const { return State(id) == VoiceState::Playing; }

double Mixer::PlayedTime(VoiceId id, double now, double latency) const {
    std::lock_guard lock(controlMutex_);
    Collect();
    const Control* c = Find(id);
    if (!c || !c->clip) return 0.0;
    const Snapshot s = Read(SlotOf(*c));
    if (s.applied < c->lastSeq) return c->time;
    if (s.state != VoiceState::Playing || !s.anchorValid || s.anchorDur <= 0) return s.Seconds(s.position);
    const double dt = std::min(now - latency - s.anchorTime, s.anchorDur);
    const double rate = (s.anchorEnd - s.anchorStart) / s.anchorDur;
    return s.Seconds(s.anchorStart + dt * rate);
}

double Mixer::RenderedTime(VoiceId id) const {
    const std::size_t slot = static_cast<std::size_t>(id & kSlotMask);
    if (id == 0 || slot == 0 || slot > controls_.size()) return 0.0;
    const Snapshot s = Read(static_cast<std::uint32_t>(slot - 1));
    return s.generation == static_cast<std::uint32_t>(id >> kSlotBits) ? s.Seconds(s.position) : 0.0;
}

std::size_t Mixer::Backlog() const {
    std::lock_guard lock(controlMutex_);
    FlushBacklog();
    return queue_->backlogCommands;
}

std::uint64_t Mixer::Overflows() const {
    std::lock_guard lock(controlMutex_);
    return queue_->overflows;
}

// --- audio side: commands ----------------------------------------------------------------------------------

void Mixer::Retire(Voice& v) {
    if (v.feed) v.feed->retired.store(true, std::memory_order_release);
    v.feed = nullptr;
    v.feedStale = true;
}

Mixer::Voice& Mixer::TwinOf(std::uint32_t slot) { return voices_[slot + controls_.size()]; }

void Mixer::EndTwin(Voice& twin) {
    Retire(twin);
    twin.alive = false;
    twin.state = VoiceState::Stopped;
    twin.clip = nullptr;
}

void Mixer::Rewind(Voice& v, double frame) {
    v.startFrame = frame;
    v.primed = false;
    v.anchorValid = false;
    if (v.feed) Retire(v);
}

void Mixer::StartVoice(Voice& v, std::int64_t at, std::uint64_t group, Feed*& offered) {
    if (!v.clip) return;
    if (v.state == VoiceState::Playing) Rewind(v, 0.0);
    v.state = VoiceState::Playing;
    v.pending = Voice::Pending::None;
    v.started = false;
    v.startAt = at;
    v.group = group;
    v.anchorValid = false;
    if (v.Fed() && (v.feedStale || !v.feed)) {
        if (!offered) {  // the game side offers a ring whenever one may be needed; without one nothing plays
            v.state = VoiceState::Stopped;
            return;
        }
        Feed* f = offered;
        offered = nullptr;
        // A stretcher's first output is weak (its window fills from silence): a stretched ring starts a
        // little earlier, on the song itself, and the voice drops that part (RingSkip).
        const auto place = static_cast<std::int64_t>(std::floor(v.startFrame));
        const auto preroll = v.tempo != 1.0 ? static_cast<std::int64_t>(kStretchPreroll * v.clip->SampleRate()) : 0;
        f->from = std::max<std::int64_t>(0, place - preroll);
        f->tempo = v.tempo;
        f->loop.store(v.loop, std::memory_order_relaxed);
        f->armed.store(true, std::memory_order_release);
        v.feed = f;
        v.feedStale = false;
    }
}

void Mixer::ResumeVoice(Voice& v, Feed*& offered) {
    v.pending = Voice::Pending::None;
    if (v.started && !v.feedStale) {
        v.state = VoiceState::Playing;
        return;
    }
    // Moved while paused: start at the new place once it has data.
    v.state = VoiceState::Stopped;
    StartVoice(v, -1, 0, offered);
}

void Mixer::SeekVoice(Voice& v, double seconds, std::uint64_t group, Feed*& offered) {
    if (!v.clip) return;
    const double frame = ClampFrame(seconds, *v.clip);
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
        StartVoice(v, -1, group, offered);
    } else {
        v.state = VoiceState::Stopped;
        v.pending = Voice::Pending::None;
    }
}

void Mixer::Apply(const Command& cmd) {
    Voice& v = voices_[cmd.slot];
    Voice& twin = TwinOf(cmd.slot);
    Feed* offered = cmd.feed;
    v.applied = cmd.seq;
    if (twin.alive && cmd.op != Command::Tempo) {
        if (cmd.op == Command::Create || cmd.op == Command::Destroy || cmd.op == Command::SetClip) {
            // The clip may be freed once this command is applied: the twin lets go of it now.
            EndTwin(twin);
        } else {
            // Anything else ends the crossfade: the voice goes on from what is heard, the twin fades out.
            if (v.joinTwin && !v.started && v.clip)
                Rewind(v, ClampFrame(WrapSeconds(twin.Position(), v.clip->Frames(), v.clip->SampleRate(), v.loop), *v.clip));
            twin.pending = Voice::Pending::Stop;
        }
        v.joinTwin = false;
    }
    const bool paused = v.state == VoiceState::Paused || (v.state == VoiceState::Playing && v.pending == Voice::Pending::Pause);
    switch (cmd.op) {
        case Command::Create: {
            Retire(v);
            if (!v.alive) {
                // Kept in slot order, so voices mix in the same order whatever came and went.
                std::uint32_t* end = live_.get() + liveCount_;
                std::uint32_t* at = std::lower_bound(live_.get(), end, cmd.slot);
                std::copy_backward(at, end, end + 1);
                *at = cmd.slot;
                ++liveCount_;
            }
            v = Voice{};
            v.alive = true;
            v.generation = static_cast<std::uint32_t>(cmd.value);
            v.applied = cmd.seq;
            break;
        }
        case Command::Destroy:
            Retire(v);
            v.clip = nullptr;
            if (v.alive) {
                std::uint32_t* end = live_.get() + liveCount_;
                std::uint32_t* at = std::lower_bound(live_.get(), end, cmd.slot);
                std::copy(at + 1, end, at);
                --liveCount_;
            }
            v.alive = false;
            break;
        case Command::SetClip:
            v.state = VoiceState::Stopped;
            v.pending = Voice::Pending::None;
            Rewind(v, 0.0);
            v.clip = cmd.clip;
            break;
        case Command::Play:
            if (paused)
                ResumeVoice(v, offered);
            else
                StartVoice(v, -1, 0, offered);
            break;
        case Command::PlayAt:
            // Paused (or fading out to a pause): start from where it is; playing or stopping: from 0.
            if (v.state == VoiceState::Playing && v.pending != Voice::Pending::Pause) Rewind(v, 0.0);
            v.state = VoiceState::Stopped;
            StartVoice(v, cmd.at, cmd.group, offered);
            break;
        case Command::Stop:
            if (v.state == VoiceState::Playing && v.started && v.gain > 0.0f) {
                v.pending = Voice::Pending::Stop;
            } else {
                v.state = VoiceState::Stopped;
                v.pending = Voice::Pending::None;
                Rewind(v, 0.0);
            }
            break;
        case Command::Pause:
            if (v.state != VoiceState::Playing) break;
            if (v.started && v.gain > 0.0f)
                v.pending = Voice::Pending::Pause;
            else
                v.state = VoiceState::Paused;
            break;
        case Command::Resume:
            if (paused) ResumeVoice(v, offered);
            break;
        case Command::Seek:
            SeekVoice(v, cmd.value, cmd.group, offered);
            break;
        case Command::Tempo: {
            if (!v.clip) {
                v.tempo = cmd.value;
                break;
            }
            // Heard now: the voice itself, or its twin while the voice waits to take over.
            const bool waiting = twin.alive && twin.state == VoiceState::Playing && twin.pending == Voice::Pending::None &&
                                 v.joinTwin && !v.started;
            const bool heard = v.state == VoiceState::Playing && v.started && v.pending == Voice::Pending::None;
            // Voices changed together go on from the first one's position.
            if (cmd.group != tempoGroup_) {
                tempoGroup_ = cmd.group;
                tempoSeconds_ =
                    WrapSeconds((waiting ? twin : v).Position(), v.clip->Frames(), v.clip->SampleRate(), v.loop);
            }
            if (heard) {
                // The stream being heard plays on as the twin (a crossfade still going is cut short) and the
                // voice goes on through a new ring at the new rate (the one decoded ahead was made at the old).
                if (twin.alive) EndTwin(twin);
                twin = v;
                twin.twin = true;
                twin.xfadeLeft = 0;
                v.feed = nullptr;
                v.feedStale = true;
            }
            const bool wasStarted = v.state == VoiceState::Playing && v.started;
            v.tempo = cmd.value;
            SeekVoice(v, tempoSeconds_, cmd.group, offered);
            v.joinTwin = (heard || waiting) && v.state == VoiceState::Playing;
            // Otherwise (on its way to a pause or stop) it fades in where it goes on.
            v.fadeIn = wasStarted && !v.joinTwin;
            break;
        }
        default:
            break;
    }
    // A ring offered but not needed goes back to the decoder thread to be freed.
    if (offered) offered->retired.store(true, std::memory_order_release);
}

void Mixer::Publish(std::uint32_t slot, const Voice& v, const Voice& heard) {
    Published& p = published_[slot];
    const std::uint32_t seq = p.seq.load(std::memory_order_relaxed);
    p.seq.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    VoiceState state = v.state;
    if (v.state == VoiceState::Playing && v.pending == Voice::Pending::Pause) state = VoiceState::Paused;
    if (v.state == VoiceState::Playing && v.pending == Voice::Pending::Stop) state = VoiceState::Stopped;
    p.applied.store(v.applied, std::memory_order_relaxed);
    p.generation.store(v.generation, std::memory_order_relaxed);
    p.state.store(static_cast<int>(state), std::memory_order_relaxed);
    p.loop.store(v.loop, std::memory_order_relaxed);
    p.clipFrames.store(v.clip ? v.clip->Frames() : 0, std::memory_order_relaxed);
    p.clipRate.store(v.clip ? v.clip->SampleRate() : 0, std::memory_order_relaxed);
    p.position.store(heard.Position(), std::memory_order_relaxed);
    p.anchorValid.store(heard.anchorValid && v.pending == Voice::Pending::None, std::memory_order_relaxed);
    p.anchorTime.store(heard.anchorTime, std::memory_order_relaxed);
    p.anchorDur.store(heard.anchorDur, std::memory_order_relaxed);
    p.anchorStart.store(heard.anchorStart, std::memory_order_relaxed);
    p.anchorEnd.store(heard.anchorEnd, std::memory_order_relaxed);
    p.seq.store(seq + 2, std::memory_order_release);
}

// --- streaming -------------------------------------------------------------------------------------------

bool Mixer::FillFeed(Feed& f, int chunks) {
    if (f.capacity == 0 || !f.armed.load(std::memory_order_acquire)) return false;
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
    int quickLooks = 0;
    std::unique_lock lock(feedsMutex_);
    while (!quit_) {
        // Retired rings are freed here, off the audio thread.
        std::erase_if(feeds_, [](const auto& f) { return f->retired.load(std::memory_order_acquire); });
        work = feeds_;
        lock.unlock();
        // A ring offered with a command is armed by the next block: look again soon rather than in 4 ms (for
        // a while: with no audio thread taking the commands it would wait for good).
        bool waiting = false;
        for (auto& f : work) waiting = waiting || !f->armed.load(std::memory_order_acquire);
        quickLooks = waiting ? quickLooks + 1 : 0;
        waiting = waiting && quickLooks <= 100;
        // A chunk at a time round the feeds, so stems started together all get their first data soon (a
        // stretched one takes a while to fill its whole ring).
        for (bool more = true; more;) {
            more = false;
            for (auto& f : work) more = FillFeed(*f, 1) || more;
        }
        work.clear();
        lock.lock();
        feedsCv_.wait_for(lock, std::chrono::microseconds(waiting ? 500 : 4000));
    }
}

double Mixer::TargetStep(const Voice& v) const {
    // A silent clip has nothing to stretch: its position simply runs at the rate.
    double step = static_cast<double>(v.clip->SampleRate()) / config_.sampleRate * v.pitch;
    return v.clip->IsSilent() ? step * v.tempo : step;
}

double Mixer::RingAhead(const Voice& v) {
    // Frames of the voice's ring from its first to the voice's start (a stretched ring runs at the rate).
    if (!v.feed) return 0.0;
    const double d = v.startFrame - static_cast<double>(v.feed->from);
    return v.feed->tempo != 1.0 ? d / v.feed->tempo : d;
}

std::int64_t Mixer::RingSkip(const Voice& v) {
    return v.primed ? 0 : static_cast<std::int64_t>(std::floor(std::max(0.0, RingAhead(v))));
}

bool Mixer::HasData(const Voice& v, int frames) const {
    if (!v.clip || !v.feed) return true;
    const Feed& f = *v.feed;
    double target = TargetStep(v);
    // A voice taking over from its twin (a rate change while heard) waits until its new stream is well ahead:
    // the twin plays on meanwhile, and a decoder thread held up for a moment just after the switch then
    // cannot leave the new stream short, which would be heard as a gap.
    const double ahead = frames + (v.joinTwin ? kTakeOverAhead * config_.sampleRate : 0.0);
    double need = (v.primed ? 0.0 : 3.0 + static_cast<double>(RingSkip(v))) + v.frac + std::max(v.step, target) * ahead + 2.0;
    auto avail = [&] {
        return static_cast<double>(f.written.load(std::memory_order_acquire) - f.read.load(std::memory_order_relaxed));
    };
    // Decoded here as it is needed, a chunk ahead: a song's first block does not decode its whole ring (two
    // seconds of it) on the thread that renders.
    if (config_.decodeInline)
        while (avail() < need + kChunkFrames && const_cast<Mixer*>(this)->FillFeed(const_cast<Feed&>(f), 1)) {
        }
    if (f.eof.load(std::memory_order_acquire) && !f.loop.load()) return true;
    return avail() >= need;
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
        Feed* f = v.feed;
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
        bool first = false;  // hist[0] comes from the ring too
        if (v.feed) {
            // The ring starts on the clip frame the feed was opened at (a stretched one a little before the
            // voice's place, see StartVoice); what lies before the voice's place is dropped.
            const std::int64_t skip = RingSkip(v);
            first = skip > 0;
            v.origin = static_cast<double>(v.feed->from);
            v.readPos = v.feed->from + skip - (first ? 1 : 0);
            v.frac = std::max(0.0, RingAhead(v) - static_cast<double>(skip));
            v.feed->read.fetch_add(static_cast<std::uint64_t>(skip - (first ? 1 : 0)), std::memory_order_release);
        }
        if (first) {
            Pull(v, v.hist[0]);
        } else if (v.feed || c.IsStreamed()) {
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
    const float targetGain = (v.mute || v.pending != Voice::Pending::None) ? 0.0f : v.volume * blockMaster_;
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
    // A crossfade: the incoming stream rises as sin, the outgoing twin falls as cos (equal power).
    int xLeft = v.xfadeLeft;
    const float xStep = v.xfadeFrames > 0 ? 1.5707963f / static_cast<float>(v.xfadeFrames) : 0.0f;
    const bool xOut = v.twin;
    int i = begin;
    auto mix = [&]<int kChannels, bool kFade>() {
        for (; i < frames; ++i) {
            if (gain != targetGain)
                gain = gain < targetGain ? std::min(targetGain, gain + gainStep) : std::max(targetGain, gain - gainStep);
            float g = gain;
            if constexpr (kFade) {
                if (xLeft > 0) {
                    const float a = xStep * static_cast<float>(v.xfadeFrames - xLeft--);
                    g *= xOut ? std::cos(a) : std::sin(a);
                } else if (xOut) {
                    break;
                }
            }
            float t = static_cast<float>(frac);
            float l = Cubic(h[0][0], h[1][0], h[2][0], h[3][0], t);
            float r = kChannels == 1 ? l : Cubic(h[0][1], h[1][1], h[2][1], h[3][1], t);
            out[2 * i] += l * g;
            out[2 * i + 1] += r * g;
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
    if (xLeft > 0)
        c.Channels() == 1 ? mix.template operator()<1, true>() : mix.template operator()<2, true>();
    else
        c.Channels() == 1 ? mix.template operator()<1, false>() : mix.template operator()<2, false>();
    v.xfadeLeft = xLeft;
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
        // The decoder thread frees the ring.
        Retire(v);
        if (v.twin) EndTwin(v);
    }
    if (v.twin && v.xfadeFrames > 0 && v.xfadeLeft == 0) EndTwin(v);  // faded out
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
    // The commands pushed so far, in order: a call made before this block takes effect in it.
    Queue& q = *queue_;
    const std::uint64_t head = q.head.load(std::memory_order_acquire);
    std::uint64_t tail = q.tail.load(std::memory_order_relaxed);
    std::uint64_t last = 0;
    for (; tail != head; ++tail) {
        const Command& cmd = q.slots[static_cast<std::size_t>(tail % q.slots.size())];
        Apply(cmd);
        last = cmd.seq;
    }
    q.tail.store(tail, std::memory_order_release);
    // The values the game side wrote last.
    blockMaster_ = master_.load(std::memory_order_relaxed);
    const std::size_t n = controls_.size();
    for (std::size_t k = 0; k < liveCount_; ++k) {
        const std::uint32_t i = live_[k];
        const Params& p = params_[i];
        for (Voice* v : {&voices_[i], &voices_[i + n]}) {  // a twin follows its voice's
            if (!v->alive) continue;
            v->volume = p.volume.load(std::memory_order_relaxed);
            v->pitch = p.pitch.load(std::memory_order_relaxed);
            v->mute = p.mute.load(std::memory_order_relaxed);
            if (const bool loop = p.loop.load(std::memory_order_relaxed); loop != v->loop) {
                v->loop = loop;
                SyncWrap(*v);
                if (v->feed) v->feed->loop.store(loop);
            }
        }
    }
    if (frames > 0) Mix(out, frames, now);
    for (std::size_t k = 0; k < liveCount_; ++k) {
        const std::uint32_t i = live_[k];
        const Voice& v = voices_[i];
        // While a voice waits to take over from its twin, the twin is what is heard.
        const Voice& twin = voices_[i + n];
        Publish(i, v, v.joinTwin && !v.started && twin.alive ? twin : v);
    }
    // After publishing: the game side frees what the applied commands let go of, and reads the new state.
    if (last != 0) applied_.store(last, std::memory_order_release);
}

void Mixer::Mix(float* out, int frames, double now) {
    const std::int64_t blockStart = rendered_.load(std::memory_order_relaxed);
    TrackPace(now, frames);
    // Voices waiting to start: a group starts only when every member has data.
    auto ready = [&](const Voice& v) { return HasData(v, frames); };
    // Voices taking over from their twins start where the twins are now (before any of a group is asked
    // whether it has data for that place).
    const std::size_t n = controls_.size();
    for (std::size_t k = 0; k < liveCount_; ++k) {
        Voice& v = voices_[live_[k]];
        if (!v.joinTwin || v.started || !v.clip) continue;
        Voice& twin = voices_[live_[k] + n];
        if (!twin.alive || twin.state != VoiceState::Playing) {
            v.joinTwin = false;  // the twin ended first: start plainly, fading in
            v.fadeIn = true;
            continue;
        }
        const double at = ClampFrame(WrapSeconds(twin.Position(), v.clip->Frames(), v.clip->SampleRate(), v.loop), *v.clip);
        if (v.feed && at < static_cast<double>(v.feed->from)) {
            // The twin looped round past the new ring's start: cut over instead.
            v.joinTwin = false;
            v.fadeIn = true;
            twin.pending = Voice::Pending::Stop;
            continue;
        }
        v.startFrame = at;
    }
    // Each voice, then its twin (which a voice taking over this block joins from the twin's place).
    for (std::size_t k = 0; k < 2 * liveCount_; ++k) {
        Voice& v = voices_[live_[k / 2] + (k % 2) * n];
        if (!v.alive || v.state != VoiceState::Playing || !v.clip) continue;
        int begin = 0;
        if (!v.started) {
            if (v.startAt >= blockStart + frames) continue;
            if (!ready(v)) continue;
            if (v.group != 0) {
                bool all = true;
                for (std::size_t j = 0; j < liveCount_; ++j) {
                    const Voice& o = voices_[live_[j]];
                    if (&o != &v && o.group == v.group && o.state == VoiceState::Playing && !o.started && !ready(o))
                        all = false;
                }
                if (!all) continue;
            }
            begin = v.startAt > blockStart ? static_cast<int>(v.startAt - blockStart) : 0;
            v.started = true;
            // A fresh start is sample-exact; a voice resumed from where it was fades in.
            v.gain = v.primed || v.mute || v.fadeIn ? 0.0f : v.volume * blockMaster_;
            v.fadeIn = false;
            if (v.joinTwin) {
                // Equal-power crossfade from the twin, which renders after it in this block from the same place.
                Voice& twin = voices_[static_cast<std::size_t>(&v - voices_.data()) + n];
                v.joinTwin = false;
                v.xfadeFrames = v.xfadeLeft = crossfadeFrames_;
                twin.xfadeFrames = twin.xfadeLeft = crossfadeFrames_;
            }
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
