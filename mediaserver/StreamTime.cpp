/*
 * Converts between frame numbers and video time stamps using two totals: the duration in time-base
 * ticks (from the stream, else the container) and the frame count (duration × time base ×
 * r_frame_rate). Products are formed in 128 bits and rounded to nearest by RoundDiv, so a frame
 * taken to ticks and back lands on itself. SettleVideoTiming can store a measured duration and
 * replace r_frame_rate, and every later count and conversion reads those fields.
 */
#include "mediaserver/StreamTime.h"

#include <algorithm>
#include <cmath>

namespace {

// a / b rounded to the nearest integer (halves away from zero), held within
// 64 bits; b > 0.
int64_t RoundDiv(__int128 a, __int128 b) {
  // Adding b/2 before the truncating division rounds halves away from zero, and negatives are
  // rounded on their magnitude; for example a=-7, b=2 gives -((7+1)/2) = -4.
  const __int128 q = a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
  // The clamp is symmetric at ±INT64_MAX, so INT64_MIN, the value of AV_NOPTS_VALUE and thus
  // kUnknownDuration, is never returned.
  if (q > INT64_MAX) return INT64_MAX;
  if (q < -INT64_MAX) return -INT64_MAX;
  return static_cast<int64_t>(q);
}

// Frame count from explicit totals; 0 when anything is unknown or invalid.
int64_t CountFrames(int64_t ticks, AVRational tb, AVRational rate) {
  if (ticks == kUnknownDuration || ticks <= 0) return 0;
  if (tb.num <= 0 || tb.den <= 0 || rate.num <= 0 || rate.den <= 0) return 0;
  // Example: 2000 ticks at time base 1/1000 and 30000/1001 fps give 2000×1×30000 / (1000×1001) =
  // 59.94, rounded to 60 frames.
  return RoundDiv(static_cast<__int128>(ticks) * tb.num * rate.num, static_cast<__int128>(tb.den) * rate.den);
}

}  // namespace

int64_t GetStreamDurationTicks(const AVStream* stream, const AVCodecContext* /*decoder*/,
                               const AVFormatContext* format) {
  if (!stream || !format) return 0;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration != 0) return stream->duration;
  // The container's duration is in microseconds; bring it into the stream's
  // own time base.
  if (format->duration != AV_NOPTS_VALUE && format->duration > 0 && stream->time_base.num > 0 &&
      stream->time_base.den > 0) {
    return av_rescale_q(format->duration, AV_TIME_BASE_Q, stream->time_base);
  }
  return kUnknownDuration;
}

int64_t GetStreamFrameCount(const AVFormatContext* format, const AVCodecContext* decoder, const AVStream* stream) {
  if (!stream || !format) return 0;
  return CountFrames(GetStreamDurationTicks(stream, decoder, format), stream->time_base, stream->r_frame_rate);
}

DurationFraction GetStreamDuration(const AVFormatContext* format, const AVCodecContext* decoder,
                                   const AVStream* stream) {
  if (!stream || !format || stream->time_base.den <= 0 || stream->time_base.num <= 0) {
    return {0, 1};
  }
  const int64_t ticks = GetStreamDurationTicks(stream, decoder, format);
  if (ticks == kUnknownDuration) return {kUnknownDuration, stream->time_base.den};
  // In 1/den seconds; one that does not fit 64 bits there counts as unknown.
  const __int128 scaled = static_cast<__int128>(ticks) * stream->time_base.num;
  // The lower bound is INT64_MIN + 1, so a real duration can never equal kUnknownDuration.
  if (scaled > INT64_MAX || scaled < INT64_MIN + 1) return {kUnknownDuration, stream->time_base.den};
  return {static_cast<int64_t>(scaled), stream->time_base.den};
}

int64_t FrameToTimeStamp(const AVFormatContext* format, const AVCodecContext* decoder, int64_t frame,
                         const AVStream* stream) {
  const int64_t count = GetStreamFrameCount(format, decoder, stream);
  // Without a frame count (unknown or zero duration), every frame maps to 0.
  if (count <= 0) return 0;
  // Example: with 60 frames in 2000 ticks, frame 1 gives 2000×1/60 = 33.3, rounded to 33;
  // TicksToFrames then gives 60×33/2000 = 0.99, rounded back to 1.
  return FramesToTicks(frame, count, GetStreamDurationTicks(stream, decoder, format));
}

int64_t TimeStampToFrame(const AVFormatContext* format, const AVCodecContext* decoder, int64_t timeStamp,
                         const AVStream* stream) {
  const int64_t ticks = GetStreamDurationTicks(stream, decoder, format);
  if (ticks == kUnknownDuration || ticks <= 0) return 0;
  return TicksToFrames(timeStamp, GetStreamFrameCount(format, decoder, stream), ticks);
}

namespace {

bool Positive(AVRational r) { return r.num > 0 && r.den > 0; }

// The pictures come at least this much slower than the finest time step
// allows: the steps are uneven.
constexpr double kUnevenRatio = 1.25;

void MeasureVideoDuration(AVFormatContext* format, int videoIndex) {
  AVStream* stream = format->streams[videoIndex];
  // This only runs when the stream has no positive duration; a known one is kept as it is.
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) return;
  if (stream->time_base.num <= 0 || stream->time_base.den <= 0) return;
  const int64_t start = StreamStartTime(stream);
  // The last key frame: at or before the container's idea of the end, or
  // any time far beyond it.
  int64_t target = INT64_MAX / 2;
  if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
    target = start + av_rescale_q(format->duration, AV_TIME_BASE_Q, stream->time_base);
  if (av_seek_frame(format, videoIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
    av_seek_frame(format, videoIndex, start, AVSEEK_FLAG_BACKWARD);  // then all of it is read
  AvPacketPtr packet = MakeAvPacket();
  int64_t end = AV_NOPTS_VALUE;
  while (packet && av_read_frame(format, packet.get()) >= 0) {
    if (packet->stream_index == videoIndex) {
      // pts is preferred and dts stands in when pts is missing; a negative packet duration counts
      // as 0.
      const int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      if (t != AV_NOPTS_VALUE) {
        const int64_t pictureEnd = t + std::max<int64_t>(packet->duration, 0);
        if (end == AV_NOPTS_VALUE || pictureEnd > end) end = pictureEnd;
      }
    }
    av_packet_unref(packet.get());
  }
  // The duration is stored only when the measured end lies past the start; otherwise it stays
  // unset, and GetStreamDurationTicks falls back to the container's duration.
  if (end != AV_NOPTS_VALUE && end > start) stream->duration = end - start;
  // This rewinds whether or not a duration was found, so the next read begins at the first
  // picture.
  av_seek_frame(format, videoIndex, start, AVSEEK_FLAG_BACKWARD);
}

}  // namespace

void SettleVideoTiming(AVFormatContext* format, int videoIndex) {
  if (!format || videoIndex < 0 || videoIndex >= static_cast<int>(format->nb_streams)) return;
  MeasureVideoDuration(format, videoIndex);
  AVStream* stream = format->streams[videoIndex];
  const AVRational finest = stream->r_frame_rate;
  const AVRational average = stream->avg_frame_rate;
  if (!Positive(average)) return;
  // Example: an r_frame_rate of 90000/1 against an average of 30/1 exceeds 1.25×30 = 37.5, so 30/1
  // replaces it; 30/1 against 29.97 is below 37.46 and stays.
  if (!Positive(finest) || av_q2d(finest) > kUnevenRatio * av_q2d(average)) stream->r_frame_rate = average;
}

int64_t StreamStartTime(const AVStream* stream) {
  if (!stream || stream->start_time == AV_NOPTS_VALUE) return 0;
  return stream->start_time;
}

int64_t FrameToStreamPts(const AVFormatContext* format, int64_t frame, const AVStream* stream) {
  return StreamStartTime(stream) + FrameToTimeStamp(format, nullptr, frame, stream);
}

int64_t StreamPtsToFrame(const AVFormatContext* format, int64_t pts, const AVStream* stream) {
  return TimeStampToFrame(format, nullptr, pts - StreamStartTime(stream), stream);
}

int64_t FramesToTicks(int64_t frames, int64_t totalFrames, int64_t totalTicks) {
  if (totalFrames <= 0 || totalTicks <= 0) return 0;
  return RoundDiv(static_cast<__int128>(totalTicks) * frames, totalFrames);
}

int64_t TicksToFrames(int64_t ticks, int64_t totalFrames, int64_t totalTicks) {
  if (totalFrames <= 0 || totalTicks <= 0) return 0;
  return RoundDiv(static_cast<__int128>(totalFrames) * ticks, totalTicks);
}

bool FrameAtFraction(int64_t count, double fraction, int64_t* frame) {
  if (!std::isfinite(fraction)) return false;
  const double product = static_cast<double>(count) * fraction;
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  // The bounds are open, so 2^63, which int64_t cannot hold, is refused, as is an infinite product
  // from a huge finite fraction.
  if (!(product > -kLimit && product < kLimit)) return false;
  *frame = static_cast<int64_t>(product);
  return true;
}
