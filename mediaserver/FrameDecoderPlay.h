// The playback decoder of single-file mode: the frame decoder plus the
// movie's first sound stream, read ahead into two packet queues, a millisecond
// playback clock that follows real time, late pictures skipped, sound decoded
// up to half a second ahead into a frame queue (once the video is read to its
// end, all the rest of it, so sound that outlasts the pictures goes out with
// the last ones), each picture converted straight into the shared block and the
// queued sound as interleaved 16-bit samples right behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mediaserver/AvPtr.h"
#include "mediaserver/FrameDecoder.h"
#include "platform/os/Types.h"

class CAVPacketQueue;
class CAVFrameQueue;

// What one play step produced (the fields of BodyPlayHeader).
struct PlayFrameInfo {
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t lineSize = 0;
  int64_t pictureTime = 0;   // 100-ns units
  int32_t pictureBytes = 0;  // height x lineSize
  uint16_t soundFrames = 0;
  int64_t soundTime = 0;  // 100-ns units; 0 without sound
};

class CFrameDecoderPlay : public CFrameDecoder {
 public:
  static constexpr uint32_t kVideoReadAhead = 32;
  static constexpr uint32_t kAudioReadAhead = 128;
  static constexpr int64_t kAudioAheadMs = 500;

  CFrameDecoderPlay();
  ~CFrameDecoderPlay() override;

  void Close() override;

  // Positions the movie at frame (0 .. frame count) and resets the play state.
  // The state is reset also when positioning fails. FALSE also for a movie
  // without sound (which plays all the same, silently).
  virtual BOOL PlayStart(int64_t frame);
  // The next picture into dst as packed BGRA and the pending sound right
  // behind it; capacity is the room at dst. FALSE when no picture came (the
  // end, no open movie, or a picture that could not be converted or does not
  // fit); dst and info are then not written.
  virtual BOOL GetNextFrame(uint8_t* dst, size_t capacity, PlayFrameInfo* info);
  // The clock is re-anchored at the next picture.
  virtual BOOL ResyncClock();
  virtual BOOL PlayStop();
  // One play step into BodyFileMap (block of blockSize bytes): picture at
  // offset 48, sound behind it, then the BodyPlayHeader. The caller holds the
  // block's mutex. TRUE when a picture was written; FALSE writes end flag 1.
  BOOL PlayNextFrameInto(uint8_t* block, size_t blockSize);

  // Channels of the sound written behind the pictures (1 or 2); 0 without sound.
  int AudioChannels() const;

  // x clamped to [-1, 1], times 32767, truncated toward zero.
  static int16_t FloatToS16(float x);

 protected:
  BOOL openCodec(const char16_t* path) override;
  // A seek moved the reader: playback goes on from the picture it showed.
  void readerMoved() override;
  // Milliseconds since an arbitrary start; a test may replace the clock.
  virtual uint32_t TimeGetTime() const;

  BOOL DecodeUntilVideo(uint8_t* dst, size_t capacity, PlayFrameInfo* info);
  void FillQueues();
  // TRUE when a picture was written to dst.
  BOOL DecodeVideo(uint8_t* dst, size_t capacity, PlayFrameInfo* info);
  // TRUE when sound was decoded (go round again).
  BOOL DecodeAudio();
  int64_t ElapsedMs();
  BOOL convertVideoFormat(const AVFrame* picture, uint8_t* dst, size_t capacity, PlayFrameInfo* info);
  // Queued sound into dst while it fits room bytes and the 16-bit sample count;
  // what does not fit waits for the next picture. A single sound frame that
  // could never fit is cut to what fits (and logged).
  BOOL DrainAudio(uint8_t* dst, size_t room, uint16_t* soundFrames, int64_t* soundTime);
  // One sound frame (its first maxSamples sample frames when maxSamples >= 0)
  // as interleaved 16-bit samples; bytes written, -1 when it cannot be
  // converted, -2 for a channel count other than 1 or 2.
  int32_t AudioFrameToS16(const AVFrame* frame, int16_t* dst, int maxSamples = -1);

 private:
  bool openAudio();
  void resetPlayState();
  // The file is read to its end and the video queue is empty: the pictures
  // still to come are those the video decoder holds back.
  bool videoPacketsAllSent() const;
  int64_t videoMs(int64_t ts) const;
  int64_t audioMs(int64_t ts) const;

  AvCodecContextPtr audioDecoder_;
  SwrContextPtr swr_;
  int swrFormat_ = -1;   // input sample format swr_ was set up for
  int swrChannels_ = 0;  // input channel count swr_ was set up for
  bool firstPacket_ = true;
  bool resync_ = true;
  bool endOfFile_ = false;
  bool videoDone_ = false;
  bool audioDone_ = false;
  bool videoDrainSent_ = false;
  bool audioDrainSent_ = false;
  bool convertFailed_ = false;  // the last picture could not be converted
  int64_t clockMs_ = 0;
  int64_t lastVideoMs_ = 0;
  std::unique_ptr<CAVPacketQueue> videoPackets_;
  std::unique_ptr<CAVPacketQueue> audioPackets_;
  std::unique_ptr<CAVFrameQueue> audioFrames_;
  int playVideoIndex_ = -1;
  int playAudioIndex_ = -1;
  uint32_t lastTick_ = 0;
  int64_t startPts_ = 0;  // video stream time stamp of the start frame
  AvFramePtr frame_;
  int64_t queuedSamples_ = 0;  // sample frames waiting in audioFrames_
  uint64_t steps_ = 0;         // packets read or decoded and frames received, for the decoding loop's way out
  AvFramePtr pendingAudio_;    // drained sound that did not fit behind the last picture
};
