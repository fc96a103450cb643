// Stream time arithmetic, used by the decoder, the probe, the body decoder and
// playback. Frame numbers count from 0. A time stamp is in the video stream's
// time base; "relative" time stamps count from the stream's first time stamp
// (its start_time), "stream" time stamps are what packets and frames carry.
// Frame <-> time stamp conversions round to the nearest value, so converting
// a frame to a time stamp and back always gives the same frame, also for
// rates like 30000/1001 in a millisecond time base.
#pragma once

#include <cstdint>

#include "mediaserver/AvPtr.h"

// A 32-bit fraction (frame rates, times).
struct FrameFraction {
  int32_t num;
  int32_t den;
};

// A duration: ticks counted in units of 1/den second (the time base's
// numerator is folded into ticks, so ticks/den is always seconds).
struct DurationFraction {
  int64_t ticks;
  int64_t den;
};

// A duration nobody knows (neither the stream nor the container says).
constexpr int64_t kUnknownDuration = AV_NOPTS_VALUE;

// The stream's duration in its own time-base units: the stream's duration when
// known, else the container's duration rescaled into the stream's time base;
// kUnknownDuration when neither is known, 0 when a pointer is NULL.
// decoder may be NULL (it is not needed).
int64_t GetStreamDurationTicks(const AVStream* stream, const AVCodecContext* decoder, const AVFormatContext* format);
// Number of frames: duration x time base x frame rate, rounded to nearest.
// 0 when the duration is unknown or a denominator is 0.
int64_t GetStreamFrameCount(const AVFormatContext* format, const AVCodecContext* decoder, const AVStream* stream);
// {duration in 1/den seconds, den}; {0, 1} without stream or with a 0 time-base
// den; {kUnknownDuration, den} when the duration is unknown (or beyond 64 bits).
DurationFraction GetStreamDuration(const AVFormatContext* format, const AVCodecContext* decoder,
                                   const AVStream* stream);
// Relative time stamp of frame (duration x frame / count); 0 when count is 0.
int64_t FrameToTimeStamp(const AVFormatContext* format, const AVCodecContext* decoder, int64_t frame,
                         const AVStream* stream);
// Frame of a relative time stamp (count x timeStamp / duration); 0 when the
// duration is 0 or unknown.
int64_t TimeStampToFrame(const AVFormatContext* format, const AVCodecContext* decoder, int64_t timeStamp,
                         const AVStream* stream);
// Settles the video stream's timing once it is opened, so frames are counted
// from the first picture and at the pace of the pictures:
// - when the stream does not say how long it is, its duration is measured
//   and stored as the stream's: from its first time stamp to the end of its
//   last picture, read from the last key frame on (the container's own
//   duration is not used: some count it from time 0, not from the first
//   picture). The reader is then left at the start of the file;
// - when its time steps are uneven, the rate that represents every time
//   stamp (r_frame_rate) can be many times the rate the pictures come at;
//   the average rate then stands in as the stream's frame rate.
void SettleVideoTiming(AVFormatContext* format, int videoIndex);
// The stream's first time stamp; 0 when unknown.
int64_t StreamStartTime(const AVStream* stream);
// Stream (absolute) time stamps: StreamStartTime + relative, and back.
int64_t FrameToStreamPts(const AVFormatContext* format, int64_t frame, const AVStream* stream);
int64_t StreamPtsToFrame(const AVFormatContext* format, int64_t pts, const AVStream* stream);

// The same conversions on plain totals: totalTicks is the movie's duration
// and totalFrames its whole frame count (never a remaining count, so that
// there and back gives the same frame). 0 when a total is not positive.
int64_t FramesToTicks(int64_t frames, int64_t totalFrames, int64_t totalTicks);
int64_t TicksToFrames(int64_t ticks, int64_t totalFrames, int64_t totalTicks);
// The frame at a position: count x fraction truncated toward zero. False when
// the fraction is not finite or the product does not fit 64 bits (a position
// the client made up), so no caller converts an out-of-range double.
bool FrameAtFraction(int64_t count, double fraction, int64_t* frame);
