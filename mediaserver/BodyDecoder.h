// CBodyDecoder owns the decoded pictures of the server: it creates the shared
// block BodyFileMap, keeps one frame decoder and one BGRA picture per source
// movie, and places pictures into the block for the main program.
//
//   two-file mode: two fisheye movies open together; a seek puts both at the
//   same position (a fraction of the length both have left after their start
//   offsets), an export step advances both by one picture;
//   single-file mode: one equirectangular movie open as movie 0.
//
// Pictures are decoded and converted outside the block's mutex; the mutex
// (FMB_BODY_MTX) is held only while the header and rows are written, so the
// main program never copies a half-written picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mediaserver/AvPtr.h"
#include "mediaserver/FrameDecoder.h"
#include "platform/os/Types.h"
#include "protocol/BodyFileMap.h"
#include "protocol/Protocol.h"

namespace platform {
class SharedMemory;
}
class CAudioPacketQueue;
class CFrameDecoderPlay;

class CBodyDecoder {
 public:
  // Creates and maps BodyFileMap named after id. Valid() tells whether that worked.
  explicit CBodyDecoder(DWORD id);
  virtual ~CBodyDecoder();
  CBodyDecoder(const CBodyDecoder&) = delete;
  CBodyDecoder& operator=(const CBodyDecoder&) = delete;

  bool Valid() const { return view_ != nullptr; }
  // The block; NULL when it could not be created.
  uint8_t* View() const { return view_; }
  const BodyFrameHeader* FrameHeader() const { return reinterpret_cast<const BodyFrameHeader*>(view_); }

  // Copies the block's name (terminated, cut to size).
  virtual void GetMapName(char* dst, int size) const;

  // Two-file mode; movie 1 is opened only when movie 0 opened. TRUE when both did.
  virtual BOOL SetFiles(const char16_t* path0, const char16_t* path1);
  // Single-file mode, the movie as movie 0, without a start offset.
  virtual BOOL SetSingleFile(const char16_t* path);
  // Decoder's picture size; FALSE (and 0, 0) when the movie is not open.
  virtual BOOL GetFrameSize(uint8_t index, int* width, int* height) const;
  // FALSE for index > 1; {0,1} each for a movie that is not open.
  virtual BOOL GetTimeInfo(uint8_t index, FrameFraction* frameRate, DurationFraction* duration) const;
  // One picture forward in both movies into the block. *eos (may be NULL)
  // becomes TRUE when a movie has no further picture. TRUE when at least one
  // picture was written.
  virtual BOOL NextFrames(int* eos);
  // The next picture of both movies decoded and converted now, ahead of the
  // NextFrames that will show it, into the movies' own pictures only: the
  // block keeps what it shows, so the main program may read it meanwhile.
  // That NextFrames then publishes these pictures instead of decoding; a seek
  // or another movie drops them. FALSE when neither movie gave a picture.
  virtual BOOL DecodeAhead();
  // Both movies to fraction (0..1) of the usable length. frames (two entries,
  // may be NULL) receive the frame numbers reached, only on success.
  virtual BOOL SeekFrames(double fraction, int64_t* frames);
  virtual void GetFrameRates(FrameFraction rates[FILE_NUM]) const;
  // The lower of the two frame rates (movie 0's on a tie or when movie 1 has none).
  virtual void GetMinFrameRate(int* num, int* den) const;
  // info[0] stereo flag, info[1] sample rate; nothing written for index > 1.
  virtual void GetAudioInfo(uint8_t index, int32_t info[2]) const;
  // Frames left after the start offset (0 for a movie that is not open).
  virtual int64_t GetFrameCount(uint8_t index) const;
  // offsets[i].num in the movie's duration units (GetTimeInfo's duration);
  // converted with the movie's whole frame count and duration.
  virtual BOOL SetStartOffsets(const Rational64 offsets[FILE_NUM]);
  // index 0 or 1: that movie's sound packets go to queue during NextFrames;
  // anything else clears the target. Returns index.
  virtual int32_t SetAudioTarget(int32_t index, CAudioPacketQueue* queue);
  // Movie 0 alone; fraction < 0 or NaN shows frame 1. *frame (may be NULL)
  // receives the frame reached, only on success.
  virtual BOOL SeekSingleFrame(double fraction, int64_t* frame);

  // Playback in single-file mode (movie 0).
  virtual BOOL PlayStart();
  virtual BOOL PlayNextFrame();
  virtual BOOL PlayResync();
  virtual BOOL PlayStop();

  // The movie's decoder (always present; closed until opened).
  CFrameDecoderPlay& Player(uint8_t index);
  const CFrameDecoderPlay& Player(uint8_t index) const;
  // The movie's first sound stream (for the export: its codec parameters and
  // time base); NULL without one or for index > 1.
  const AVStream* GetAudioStream(uint8_t index) const;
  // The files of the movies open now (one per open movie).
  std::vector<FileIdentity> OpenFiles() const;
  int64_t StartOffset(uint8_t index) const { return index < FILE_NUM ? files_[index].startOffset : 0; }
  bool IsSingleFile() const { return singleFile_; }
  double LastSinglePos() const { return lastSinglePos_; }
  int32_t AudioIndex() const { return audioIndex_; }

 protected:
  struct Movie;
  virtual BOOL seekFrame(uint8_t index, int64_t frame);
  virtual BOOL setFile(uint8_t index, const char16_t* path);
  BOOL initFrameRGB(Movie& movie, int width, int height);
  // Converts the movie's decoded picture into its BGRA picture (resized to
  // the picture's own size when that changed); raises on failure.
  void convertToRGB(Movie& movie, const char* where, int lineContext, int lineScale);
  // One export step of movie i outside the block's lock: next picture, sound
  // packets, BGRA conversion. *ended is set when the movie has no further picture.
  bool stepMovie(uint8_t index, bool* ended);
  // One step of both movies, side by side, and what came of it.
  struct PairStep {
    bool pending = false;  // decoded ahead, not yet published
    bool ready[FILE_NUM] = {false, false};
    bool ended[FILE_NUM] = {false, false};
  };
  PairStep stepBoth();
  // Under the block's mutex: the BGRA pictures of the movies in show, one
  // after the other from offset 48, and an empty record for every other movie
  // (and for a picture that would not fit). Returns the number written.
  int publishPictures(const bool show[FILE_NUM]);
  // Writes record i for the movie's rows at cursor and moves cursor past
  // them; *bytes receives their size. FALSE when they would not fit the block.
  bool placeInBlock(uint8_t index, uint8_t*& cursor, size_t* bytes);
  void clearRecord(uint8_t index);
  // The frame (after the start offset) a single-file position shows: 1 for a
  // negative or missing position, the end for 1 and beyond.
  int64_t singleFileTarget(double fraction) const;

  struct Movie {
    std::unique_ptr<CFrameDecoderPlay> player;
    AvFramePtr decoded;    // decode target
    int64_t reached = -1;  // frame number of the last picture converted
    AvFramePtr rgb;        // BGRA picture, rows packed (line size width x 4)
    int rgbWidth = 0;
    int rgbHeight = 0;
    SwsContextPtr sws;  // reused while the source size and format stay
    int64_t startOffset = 0;
  };

  std::string mapName_;
  std::unique_ptr<platform::SharedMemory> block_;
  uint8_t* view_ = nullptr;
  Movie files_[FILE_NUM];
  PairStep ahead_;
  CAudioPacketQueue* audioTarget_ = nullptr;
  int32_t audioIndex_ = 0;
  bool singleFile_ = false;
  double lastSinglePos_ = 0.0;
};
