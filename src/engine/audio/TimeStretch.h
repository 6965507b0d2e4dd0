#pragma once
// Time-stretching with the pitch kept (Rubber Band, real-time mode): a stream that plays another one at a
// rate (0.5 = half as fast, twice as long). The mixer's feeder thread reads it into a voice's ring, so the
// stretcher never runs in the audio callback.
//
// Frame k of the stretched stream is source frame from + k × rate, exactly: the stretcher's start delay is
// fed with its preferred padding and trimmed from its output, and each pass through the source gives
// round(frames ÷ rate) frames (the stretcher's last few frames are trimmed or padded with silence), so a
// clock that counts stretched frames tells the song position being heard.

#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"

namespace rieles {

// Play rates the stretcher takes; others are clamped.
inline constexpr double kMinTempo = 0.5, kMaxTempo = 1.5;

// `source` is positioned at frame `from` of a clip of `totalFrames` frames with `channels` channels.
// Seek(frame) moves the source (starting a new pass from there); it fails when the source cannot seek.
std::unique_ptr<AudioStream> StretchStream(std::unique_ptr<AudioStream> source, int channels, int sampleRate,
                                           double rate, std::int64_t from, std::int64_t totalFrames);

// A stream over a clip held in memory (to stretch it like a streamed one).
std::unique_ptr<AudioStream> MemoryStream(ClipPtr clip);

}  // namespace rieles
