// The export encoder: turns the panorama pictures the main program draws into
// EncoderFileMap into an MP4 movie. Each step converts the picture to YUV
// 4:2:0 and hands it to the container's default video encoder; the sound of
// the chosen source movie is copied (not re-encoded) from its own stream,
// timed so that it starts with the first exported picture and ends with the
// last. At the end the encoder is drained, the file finished and
// post-processed (camera user data, spherical-video box).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "mediaserver/AvPtr.h"
#include "mediaserver/PendingFile.h"
#include "mediaserver/RegularFile.h"
#include "platform/os/Types.h"
#include "platform/os/UniqueFd.h"

class CFileMapBlocker;

namespace platform {
class SharedMemory;
}
class CAudioPacketQueue;

struct EncoderVideoFormat {
  int32_t width;
  int32_t height;
  int32_t frameRateNum;
  int32_t frameRateDen;
};

struct EncoderAudioFormat {
  int32_t stereo;      // nonzero: the source has other than one channel
  int32_t sampleRate;  // 0 or less: the movie gets no sound stream
};

// Where the export's sound comes from: the source movie's sound stream, whose
// codec parameters the export's sound stream copies and whose packets are
// copied unchanged, and the time (on that movie's timeline) of the first
// exported picture, where the export's sound starts.
struct EncoderAudioSource {
  std::string path;       // UTF-8
  int streamIndex = -1;   // the sound stream; -1: the first one
  int64_t startTime = 0;  // in startTimeBase units
  AVRational startTimeBase{1, 1};
};

// Whether an output path names an MP4 movie: its extension is ".mp4" in any case.
bool IsMp4OutputPath(const std::string& path);

// Whether the export's encoder takes pictures of this size: positive and even
// (YUV 4:2:0), within the encoder block (EncoderPictureFits) and within what
// the container's video encoder accepts, so a size it would refuse never
// reaches it.
bool EncoderSizeAllowed(int64_t width, int64_t height);

class CFrameEncoder {
 public:
  // Creates the block named after id; without it Start fails.
  explicit CFrameEncoder(DWORD id);
  virtual ~CFrameEncoder();
  CFrameEncoder(const CFrameEncoder&) = delete;
  CFrameEncoder& operator=(const CFrameEncoder&) = delete;

  // Opens the output (UTF-8 path) and writes its header. A sound stream is
  // added when audio->sampleRate > 0 and source names a movie with sound.
  // The output must end in ".mp4" (any case), be a regular file or not exist
  // yet, and be none of the files in keep (the open movies; may be NULL); the
  // picture size must be one the encoder takes (EncoderSizeAllowed).
  // Otherwise it is refused before anything is created. The movie is written
  // to a new file in the output's folder that has no name (CPendingFile) and
  // takes the output's name only once it is complete (End); until then the
  // name holds what was there, or an empty file made for it, which a failed
  // or discarded export removes again. FALSE (logged, encoder idle) on any
  // failure, also while started.
  virtual BOOL Start(const char* path, const EncoderVideoFormat* video, const EncoderAudioFormat* audio,
                     const EncoderAudioSource* source = nullptr, const std::vector<FileIdentity>* keep = nullptr);
  // Encodes the picture now in the block, then the sound up to its end time,
  // and writes what is ready to the file: a write that fails fails this
  // step. *framesWrittenOut (may be NULL) receives the pictures handed over so far,
  // only when this picture was. After a failed step the export stays failed:
  // every later step fails too. audio: emptied (the sound is read from its
  // source); may be NULL.
  virtual BOOL WriteFrame(int64_t* framesWrittenOut, CAudioPacketQueue* audio);
  // WriteFrame in two halves, so the main program can draw the next picture
  // while this one is encoded: TakePicture converts the picture now in the
  // block (the block is free again when it returns); EncodePicture hands it
  // to the encoder, then the sound up to its end. Each fails as WriteFrame
  // does; EncodePicture also without a picture taken.
  virtual BOOL TakePicture();
  // TakePicture for a caller that already holds the block's mutex.
  virtual BOOL TakePicture(const CFileMapBlocker& held);
  // Started, and no step has failed: the next picture can be taken.
  bool CanTake() const { return started_ && !failed_; }
  virtual BOOL EncodePicture(int64_t* framesWrittenOut, CAudioPacketQueue* audio);
  // Drains the encoder, writes the rest of the sound, finishes the file,
  // post-processes it and gives it the output's name: over the file the
  // name held at the start (whose permission bits and group it takes), or
  // onto the name when it now holds nothing. FALSE when not started or when
  // any of this failed, or an earlier step had (logged); the unfinished file
  // is then dropped. A movie whose output name another file has taken
  // meanwhile is dropped too: that file is never replaced.
  virtual BOOL End(CAudioPacketQueue* audio);
  // Ends the export without a movie: nothing more is written, the file
  // being written is dropped and the empty file the start made under the
  // output's name removed; a file that was there stays as it was. FALSE
  // when not started.
  virtual BOOL Discard(CAudioPacketQueue* audio);
  virtual void GetMapName(char* dst, size_t dstSize) const;

  // The block's view (read-write in this process); NULL without a block.
  uint8_t* View() const { return view_; }
  bool Started() const { return started_; }
  // Pictures encoded so far in this export.
  int64_t FramesWritten() const { return framesWritten_; }

 private:
  void Close();
  // Drops the file being written, when there is one, and removes the empty
  // file the start made under the output's name, while it is still there.
  void discardFile();
  // Hands what the output buffers hold to the file; raises when a write failed.
  void flushOutput(const char* where, int line);
  BOOL addVideoStream(const EncoderVideoFormat& video);
  BOOL addAudioStream(const EncoderAudioSource& source);
  // Receives and writes every packet the encoder has ready.
  void writeVideoPackets(const char* where, int line);
  // Shifts a source sound packet's times so that they go on increasing
  // where the source's own start over; the sound timeline this keeps is the
  // one copyAudio compares with the pictures.
  void keepAudioTimeIncreasing(AVPacket* p);
  // Copies source sound packets whose time lies before endTime (sound time base, source timeline).
  void copyAudio(int64_t endTime, const char* where, int line);
  int64_t videoEndInAudio() const;

  std::string mapName_;
  std::unique_ptr<platform::SharedMemory> block_;
  uint8_t* view_ = nullptr;
  std::string outPath_;  // where the finished movie goes
  std::vector<FileIdentity> keep_;
  FileIdentity outputIdentity_;      // the file at outPath_ since the start
  platform::UniqueFd outputNameFd_;  // holds it (see ReserveOutputName)
  bool outputCreated_ = false;       // made empty by the start for the export
  // The file being written; the post-processing works on this very file.
  CPendingFile movie_;
  AvOutputFormatPtr output_;
  AVStream* videoStream_ = nullptr;
  AvCodecContextPtr video_;
  int64_t videoPts_ = 0;
  int64_t framesWritten_ = 0;
  AvFramePtr yuvPicture_;
  AvFramePtr blockPicture_;  // the block's rows, lent to the conversion
  SwsContextPtr sws_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  // Sound: the source's own input, its stream, and the export's stream.
  AvInputFormatPtr audioInput_;
  int audioInputIndex_ = -1;
  AVStream* audioStream_ = nullptr;
  AVRational audioTimeBase_{1, 1};  // the source stream's
  int64_t audioStart_ = 0;          // source time of the first picture, audio time base
  AvPacketPtr pendingAudio_;        // read but lying beyond the current picture
  bool audioEnded_ = false;
  int64_t audioShift_ = 0;                 // added to the source's times since they started over
  int64_t lastAudioDts_ = AV_NOPTS_VALUE;  // of the last packet read, shifted
  int64_t lastAudioEnd_ = 0;               // its end, shifted
  AvPacketPtr packet_;
  bool pictureTaken_ = false;  // yuvPicture_ holds a picture not yet encoded
  bool started_ = false;
  bool failed_ = false;
};
