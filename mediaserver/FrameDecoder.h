// CFrameDecoder opens one movie, decodes its first video stream picture by
// picture, seeks to a frame number (or a time) and decodes forward to the
// picture asked for, counts the movie's frames and hands the sound stream's
// packets to a packet queue when asked to.
//
// Stream time arithmetic, used by the decoder, the probe, the body decoder and
// playback. Frame numbers count from 0. A time stamp is in the video stream's
// time base; "relative" time stamps count from the stream's first time stamp
// (its start_time), "stream" time stamps are what packets and frames carry.
// Frame <-> time stamp conversions round to the nearest value, so converting
// a frame to a time stamp and back always gives the same frame, also for
// rates like 30000/1001 in a millisecond time base.
#pragma once

#include <cstdint>
#include <string>

#include "mediaserver/AvPtr.h"
#include "platform/os/Types.h"

class CAudioPacketQueue;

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
int64_t GetStreamDurationTicks(const AVStream* stream, const AVCodecContext* decoder,
                               const AVFormatContext* format);
// Number of frames: duration x time base x frame rate, rounded to nearest.
// 0 when the duration is unknown or a denominator is 0.
int64_t GetStreamFrameCount(const AVFormatContext* format, const AVCodecContext* decoder,
                            const AVStream* stream);
// {duration in 1/den seconds, den}; {0, 1} without stream or with a 0 time-base
// den; {kUnknownDuration, den} when the duration is unknown (or beyond 64 bits).
DurationFraction GetStreamDuration(const AVFormatContext* format, const AVCodecContext* decoder,
                                   const AVStream* stream);
// Relative time stamp of frame (duration x frame / count); 0 when count is 0.
int64_t FrameToTimeStamp(const AVFormatContext* format, const AVCodecContext* decoder,
                         int64_t frame, const AVStream* stream);
// Frame of a relative time stamp (count x timeStamp / duration); 0 when the
// duration is 0 or unknown.
int64_t TimeStampToFrame(const AVFormatContext* format, const AVCodecContext* decoder,
                         int64_t timeStamp, const AVStream* stream);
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

class CFrameDecoder {
 public:
  static constexpr int kMaxWidth = 3840;
  static constexpr int kMaxHeight = 2880;

  CFrameDecoder();
  virtual ~CFrameDecoder();
  CFrameDecoder(const CFrameDecoder&) = delete;
  CFrameDecoder& operator=(const CFrameDecoder&) = delete;

  // path: UTF-16, 0-terminated. Closes what was open first.
  virtual BOOL Open(const char16_t* path);
  BOOL OpenUtf8(const std::string& path);

  // Seeks to the key frame at or before frame and returns the first picture
  // from there. decodedFrame (may be NULL): the picture's frame number, -1 on failure.
  virtual BOOL SeekFrame(int64_t frame, AVFrame* picture, int64_t* decodedFrame);
  // Exactly picture number frame; frame >= the frame count gives the last picture.
  virtual BOOL SeekFrameExact(int64_t frame, AVFrame* picture);
  // time in seconds (num/den; den 0 is refused).
  virtual BOOL SeekTime(const FrameFraction* time, AVFrame* picture, int64_t* unused);
  virtual BOOL SeekTimeExact(const FrameFraction* time, AVFrame* picture, int64_t* unused);
  // The next picture. *eos (may be NULL) becomes TRUE only when no picture
  // came because the movie has ended; then the result is FALSE. With a queue,
  // the sound stream's packets read on the way are appended to it (each with
  // its time_base set); packets of other streams are released.
  virtual BOOL ReadFrame(AVFrame* picture, int* eos, CAudioPacketQueue* queue);

  // The opened video decoder (NULL when closed); owned by this object.
  virtual AVCodecContext* GetCodecContext() const { return decoder_.get(); }
  AVFormatContext* GetFormatContext() const { return format_.get(); }
  // r_frame_rate; {0, 1} without video or with den 0.
  virtual FrameFraction GetFrameRate() const;
  virtual DurationFraction GetDuration() const;
  virtual int64_t GetDurationTicks() const;
  virtual int64_t GetFrameCount() const;
  // r_frame_rate as it is (den may be 0); 0/0 without video.
  virtual void GetFrameRateParts(int* num, int* den) const;
  // dts of the last video packet read, video stream time base.
  virtual int64_t GetVideoPts() const { return lastVideoDts_; }
  // The first sound stream's sample rate; 0 without sound.
  virtual int32_t GetAudioSampleRate() const;
  virtual BOOL IsAudioStereo() const;
  // dts of the last sound packet read, sound stream time base.
  virtual int64_t GetOtherPts() const { return lastOtherDts_; }
  // Appends the sound packets that lie before the last video packet read
  // (compared in one time base); stops at the first later one or at the end.
  virtual BOOL FlushAudioStream(CAudioPacketQueue* queue);
  // First video / sound stream; *index = its position or -1. index may be NULL.
  virtual AVStream* GetVideoStream(int* index) const;
  virtual AVStream* GetAudioStream(int* index) const;
  // The frame number of a decoded picture of this movie (from its time stamp).
  int64_t PictureFrameNumber(const AVFrame* picture) const;
  // Something other than this class's reading (playback) has moved the reader
  // and the decoder: the next exact seek seeks instead of decoding on from
  // where the last one stopped.
  void ForgetPosition() { lastPicturePts_ = AV_NOPTS_VALUE; }

  virtual void Close();

 protected:
  virtual BOOL openCodec(const char16_t* path);
  BOOL openCodecUtf8(const std::string& path);
  // videoDts, picturePts, eos may be NULL.
  virtual BOOL readFrame(AVFrame* picture, int64_t* videoDts, int64_t* picturePts, int* eos,
                         CAudioPacketQueue* queue);
  virtual BOOL seekFrame(BOOL exact, int64_t frame, AVFrame* picture);
  virtual BOOL seekTime(BOOL exact, const FrameFraction* time, AVFrame* picture, int64_t* unused);

  // Positions the demuxer for the picture at stream time stamp targetPts (or,
  // with targetFrame >= 0, for that frame number) and decodes forward to it
  // (exact) or takes the first picture from the key frame.
  BOOL seekToTimeStamp(BOOL exact, int64_t targetPts, int64_t targetFrame, AVFrame* picture,
                       const char* where, int lineSeek, int lineRead);
  // Decodes forward from where the decoder stands when the target lies ahead
  // with no key frame in between; FALSE when a real seek is needed.
  bool canDecodeForwardTo(int64_t targetPts) const;

  AvInputFormatPtr format_;
  AvCodecContextPtr decoder_;
  int videoIndex_ = -1;
  int audioIndex_ = -1;
  int64_t lastVideoDts_ = 0;
  int64_t lastOtherDts_ = 0;
  // Decoding state: the flush packet was sent; the decoder gave its last picture.
  bool drainSent_ = false;
  bool drained_ = false;
  // Stream time stamp of the last picture handed out; AV_NOPTS_VALUE after a seek or open.
  int64_t lastPicturePts_ = AV_NOPTS_VALUE;
  AvPacketPtr packet_;
  AvFramePtr received_;
};
