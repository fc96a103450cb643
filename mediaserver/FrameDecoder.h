// CFrameDecoder opens one movie, decodes its first video stream picture by
// picture, seeks to a frame number (or a time) and decodes forward to the
// picture asked for, counts the movie's frames and hands the sound stream's
// packets to a packet queue when asked to.
#pragma once

#include <cstdint>
#include <string>

#include "mediaserver/AvPtr.h"
#include "mediaserver/RegularFile.h"
#include "mediaserver/StreamTime.h"
#include "platform/os/Types.h"

class CAudioPacketQueue;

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
  // Exactly the picture at time in seconds (num/den; den 0 is refused).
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
  // The movie's file (UTF-8 path as opened, and which file it is); empty and
  // {0, 0} when closed.
  const std::string& Path() const { return path_; }
  const FileIdentity& Identity() const { return identity_; }
  // Something other than this class's reading (playback) has moved the reader
  // and the decoder: the next exact seek seeks instead of decoding on from
  // where the last one stopped.
  void ForgetPosition() { lastPicturePts_ = AV_NOPTS_VALUE; }

  virtual void Close();

 protected:
  virtual BOOL openCodec(const char16_t* path);
  BOOL openCodecUtf8(const std::string& path);
  // videoDts, picturePts, eos may be NULL.
  virtual BOOL readFrame(AVFrame* picture, int64_t* videoDts, int64_t* picturePts, int* eos, CAudioPacketQueue* queue);
  virtual BOOL seekFrame(BOOL exact, int64_t frame, AVFrame* picture);
  virtual BOOL seekTime(BOOL exact, const FrameFraction* time, AVFrame* picture, int64_t* unused);

  // Positions the demuxer for the picture at stream time stamp targetPts (or,
  // with targetFrame >= 0, for that frame number) and decodes forward to it
  // (exact) or takes the first picture from the key frame.
  BOOL seekToTimeStamp(BOOL exact, int64_t targetPts, int64_t targetFrame, AVFrame* picture, const char* where,
                       int lineSeek, int lineRead);
  // Decodes forward from where the decoder stands when the target lies ahead
  // with no key frame in between; FALSE when a real seek is needed.
  bool canDecodeForwardTo(int64_t targetPts) const;
  // Called after every seek: the reader and the video decoder now stand
  // where the seek left them, so whatever a derived class read ahead or
  // learnt about the end of the file no longer holds.
  virtual void readerMoved() {}

  AvInputFormatPtr format_;
  std::string path_;
  FileIdentity identity_;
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
