// Decodes the first sound stream of a movie into interleaved 16-bit stereo
// samples for the sound analysis. Mono sound is given to both channels; sound
// with more channels contributes its first two; every sample format is taken.
#pragma once

#include <cstdint>

#include "platform/os/Types.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct SwrContext;

class CAudioDecoder {
 public:
  CAudioDecoder() = default;
  virtual ~CAudioDecoder();
  CAudioDecoder(const CAudioDecoder&) = delete;
  CAudioDecoder& operator=(const CAudioDecoder&) = delete;

  // Opens the movie (UTF-8 path) and a decoder for its first sound stream.
  virtual BOOL SetFile(const char* path);
  // Back to the start of the sound; the position is not used.
  virtual BOOL Seek(double position);
  virtual void GetSampleRate(int32_t* out) const { *out = sampleRate_; }
  // Decodes from the current position into out, two values (left, right) per
  // sample frame; capacity counts 16-bit values. A decoded frame that would
  // fill the rest of the buffer exactly or overflow it ends the reading and is
  // not written. Returns the sample frames written; 0 without an open input.
  virtual int32_t ReadStream(int16_t* out, int32_t capacity);
  // Index of the first sound stream; -1 when closed or none.
  virtual int32_t FindAudioStream() const;
  virtual void Close();

 private:
  // Appends frame's samples as stereo S16; false when the frame cannot be converted.
  bool ConvertFrame(const AVFrame* frame, int16_t* out);

  AVFormatContext* format_ = nullptr;
  AVCodecContext* decoder_ = nullptr;
  SwrContext* swr_ = nullptr;
  int swrFormat_ = -1;   // input sample format swr_ was set up for
  int swrChannels_ = 0;  // input channel count swr_ was set up for
  int32_t sampleRate_ = 0;
  bool drained_ = false;  // the decoder has returned its last frame
};
