#pragma once
// The mixer: voices that play clips, resampled (4-point cubic) to the output rate and summed into a stereo
// float buffer. It is the core of every audio device: the window backend calls Render from the sound card's
// callback, the headless backend from the frame clock, tests directly ("render N frames into a buffer").
//
// Threads: every method except Render is for the game side (any thread; they serialise among themselves on a
// lock the audio thread never takes). Render runs on the audio thread and takes no lock and allocates
// nothing:
//   - play, stop, pause, resume, seek, rate and clip changes are small fixed-size commands in a preallocated
//     single-producer single-consumer queue; Render applies them all at the start of its block, so a call
//     made before a block takes effect in that block, to the sample where it names one;
//   - volume, pitch, mute and loop are the last value written (an atomic per voice), read by every block;
//   - what the game reads back (state, position, the last block's timing for PlayedTime) the audio thread
//     publishes after each block (a sequence lock per voice); until a voice's commands have been applied the
//     game side answers from what they will do (Play then IsPlaying is true at once);
//   - clips and the rings of streamed voices are made and freed on the game side and the decoder thread;
//     Render only holds plain pointers to what the game side keeps alive until Render has let go.
// When the game pushes faster than Render drains (no audio thread running, a stalled device), commands wait
// in order on the game side and go into the queue as it frees up: none is lost (Backlog, Overflows).
//
// Streamed clips are decoded ahead by the mixer's decoder thread into one ring buffer per playing voice, so
// Render never decodes or blocks on a file (with `decodeInline` Render fills the rings itself:
// deterministic, for the headless backend, whose Render runs on the game thread).
//
// Changes of volume, mute, pause, resume and stop ramp the gain over a few milliseconds and changes of pitch
// ramp the resampling step over one block, so none of them clicks. Starting a voice is sample-exact: voices
// started together (PlayTogether) or scheduled for the same output frame (PlayAt) begin on the same frame,
// streamed ones only once every one of them has data.
//
// Play rate with the pitch kept (practice): Mixer::SetTempo / SetTempoTogether (0.5 .. 1.5), or for a song
// bound to a level clock AudioTimelineClock::SetSongRate. Rate 1 is the plain path; any other rate is
// time-stretched (Rubber Band) by the decoder thread into the voice's ring, never in Render. A rate change
// while the voice is heard is a crossfade: the old stream plays on until the new one has data, then the new
// one starts at the place the old one has reached and they overlap for `crossfadeSeconds` (equal power), so
// nothing falls silent and the position goes on without a hold or a jump.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace rieles {

struct MixerConfig {
    int sampleRate = 48000;
    int maxVoices = 256;
    double rampSeconds = 0.0025;        // gain ramps (volume, mute, pause, resume, stop)
    double streamBufferSeconds = 2.0;   // decoded ahead per streamed voice
    bool decodeInline = false;          // Render decodes streamed clips itself (no decoder thread)
    double crossfadeSeconds = 0.015;    // a change of rate while heard: old and new stream overlap this long
    int commandQueue = 1024;            // commands waiting for the next block (at least maxVoices)
};

using VoiceId = std::uint64_t;  // 0 = none

enum class VoiceState { Stopped, Playing, Paused };

class Mixer {
public:
    explicit Mixer(MixerConfig config = {});
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int SampleRate() const { return config_.sampleRate; }

    // 0 when every voice is taken.
    VoiceId CreateVoice();
    void DestroyVoice(VoiceId id);

    // Stops the voice and sets its clip; the play position goes to 0.
    void SetClip(VoiceId id, ClipPtr clip);
    // Stopped: starts at the voice's time; paused: resumes; playing: restarts from 0.
    void Play(VoiceId id);
    // Starts every voice at the same output frame (from the voice's time).
    void PlayTogether(std::span<const VoiceId> ids);
    // Starts the voices at the given output frame (see RenderedFrames); a frame already rendered means the next.
    void PlayAt(std::span<const VoiceId> ids, std::int64_t outputFrame);
    void Stop(VoiceId id);   // fades out, then the position goes back to 0
    void Pause(VoiceId id);  // fades out and holds the position
    void Resume(VoiceId id);

    void SetVolume(VoiceId id, float volume);  // 0..1 (larger values amplify)
    void SetPitch(VoiceId id, float pitch);    // playback speed factor; 0 holds the position
    void SetLoop(VoiceId id, bool loop);
    // Play rate with the pitch kept: 0.5 = half as fast (clamped to 0.5 .. 1.5; 1 = no stretching). Pitch
    // (above) multiplies it. Time and PlayedTime stay in seconds of the clip. A playing voice plays on at the
    // old rate until the new stream has data, then crossfades into it from where it has got to; voices
    // changed together (stems) do so from one position on the same output frame.
    void SetTempo(VoiceId id, double rate);
    void SetTempoTogether(std::span<const VoiceId> ids, double rate);
    double Tempo(VoiceId id) const;
    void SetMute(VoiceId id, bool mute);
    void SetMasterVolume(float volume);

    // Play position in seconds of the clip.
    void SetTime(VoiceId id, double seconds);
    double Time(VoiceId id) const;
    // Moves the voices to the same time; playing ones start again there on one output frame.
    void SeekTogether(std::span<const VoiceId> ids, double seconds);
    VoiceState State(VoiceId id) const;
    // Playing and not on its way to a pause or stop.
    bool IsPlaying(VoiceId id) const;

    // The position heard at steady time `now` (seconds, the clock Render was given), given that the device
    // plays a rendered frame `latency` seconds after the Render call that made it: interpolated from the last
    // block at the rate that block played. Equals Time() when the voice is not playing.
    double PlayedTime(VoiceId id, double now, double latency) const;
    // The position as of the last block rendered, from any thread (an observer on the audio thread): what
    // Render published, whatever commands are still on their way.
    double RenderedTime(VoiceId id) const;

    // Audio thread: applies the commands pushed so far, then mixes `frames` stereo frames into `out`
    // (2 × frames floats, overwritten). `now` is the steady time of the call, kept for PlayedTime.
    void Render(float* out, int frames, double now);
    std::int64_t RenderedFrames() const { return rendered_.load(std::memory_order_acquire); }

    // Commands waiting on the game side for room in the queue, and how many ever had to wait.
    std::size_t Backlog() const;
    std::uint64_t Overflows() const;

private:
    struct Feed;
    struct Voice;
    struct Control;
    struct Params;
    struct Published;
    struct Snapshot;
    struct Command;
    struct Queue;

    // Game side (under controlMutex_).
    Control* Find(VoiceId id);
    const Control* Find(VoiceId id) const;
    std::uint32_t SlotOf(const Control& c) const;
    Snapshot Read(std::uint32_t slot) const;
    // The state and time the game side sees now: what Render published, or what the voice's pending
    // commands will make of it.
    VoiceState SeenState(const Control& c) const;
    double SeenTime(const Control& c) const;
    Command Make(Control& c, int op, VoiceState state, double time);
    Feed* OfferFeed(const Control& c);
    void Push(std::span<const Command> batch);
    void FlushBacklog() const;
    void Collect() const;

    // Audio side.
    void Apply(const Command& cmd);
    void StartVoice(Voice& v, std::int64_t at, std::uint64_t group, Feed*& offered);
    void Rewind(Voice& v, double frame);
    void SeekVoice(Voice& v, double seconds, std::uint64_t group, Feed*& offered);
    void ResumeVoice(Voice& v, Feed*& offered);
    static void Retire(Voice& v);
    Voice& TwinOf(std::uint32_t slot);
    static void EndTwin(Voice& twin);
    static double RingAhead(const Voice& v);
    static std::int64_t RingSkip(const Voice& v);
    void Publish(std::uint32_t slot, const Voice& v, const Voice& heard);
    void Mix(float* out, int frames, double now);
    // Decodes into the feed's ring until it is full or `chunks` reads were made; true when it stopped for the
    // latter (there is more to do).
    bool FillFeed(Feed& f, int chunks = 1 << 30);
    void DecoderLoop();
    bool HasData(const Voice& v, int frames) const;
    double TargetStep(const Voice& v) const;
    void RenderVoice(Voice& v, float* out, int begin, int frames, double now);
    bool Pull(Voice& v, float* frame);
    static void SyncWrap(Voice& v);

    MixerConfig config_;
    std::uint32_t rampFrames_;
    int crossfadeFrames_;

    // Game side.
    mutable std::mutex controlMutex_;
    std::vector<Control> controls_;
    std::uint64_t nextSeq_ = 1;
    std::uint64_t nextGroup_ = 1;

    // Between the two sides.
    std::unique_ptr<Queue> queue_;
    std::unique_ptr<Params[]> params_;
    std::unique_ptr<Published[]> published_;
    std::atomic<float> master_{1.0f};
    std::atomic<std::uint64_t> applied_{0};  // the last command Render has applied
    std::atomic<std::int64_t> rendered_{0};

    // Audio side.
    std::vector<Voice> voices_;
    std::unique_ptr<std::uint32_t[]> live_;  // the slots of the voices in use, in slot order
    std::size_t liveCount_ = 0;
    float blockMaster_ = 1.0f;  // the master volume of the block being mixed
    std::uint64_t tempoGroup_ = 0;  // the group of the last rate change, and the position its voices go on from
    double tempoSeconds_ = 0.0;
    // How fast the device takes blocks: a delay-locked loop on the blocks' time stamps (see Render).
    void TrackPace(double now, int frames);
    bool paceLocked_ = false;
    double lastStamp_ = -1e300;
    double nextBlockAt_ = 0.0;  // the loop's expected time stamp of the next block
    double framePeriod_ = 0.0;  // steady seconds per output frame
    double pace_ = 1.0;         // seconds of steady clock per second of output, as the device takes it

    // Decoder side: every ring made, owned here until Render retired it.
    mutable std::mutex feedsMutex_;
    std::condition_variable feedsCv_;
    mutable std::vector<std::shared_ptr<Feed>> feeds_;
    bool quit_ = false;
    std::thread decoder_;
};

}  // namespace rieles
