// Finds how many video frames one recording runs ahead of the other from their
// sound: the first 40 seconds of each are decoded, reduced to a loudness
// envelope with one value pair per video frame, and cross-correlated for every
// shift up to half the analysed length in both directions. Above 240 frames
// per second a value pair covers a group of frames, so the work stays bounded
// whatever frame rate a movie claims; the lag is then a multiple of the group.
//
// Lag: > 0 means the same sound comes lag frames later in movie 0 than in
// movie 1 (movie 0 must skip lag frames); < 0 the same for movie 1; 0 none.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <libavutil/rational.h>

#include "platform/os/Types.h"

class CAudioDecoder;

class CAudioSync {
 public:
  CAudioSync();
  virtual ~CAudioSync();
  CAudioSync(const CAudioSync&) = delete;
  CAudioSync& operator=(const CAudioSync&) = delete;

  // Opens both movies' sound (UTF-8 paths) and clears earlier results.
  virtual BOOL SetFile(const char* path0, const char* path1);
  // Rewinds both sounds to their start; positions are not used (may be NULL).
  virtual BOOL Seek(const AVRational* positions = nullptr);
  // Reads, reduces and correlates both sounds; frameRates are the movies'
  // video frame rates. On success *lag receives the best shift; on failure it
  // is left as it was.
  virtual BOOL Start(const AVRational frameRates[2], int64_t* lag);

  // The analysis on sound already in memory, so it can be run on given
  // samples: interleaved stereo S16, frames sample frames.
  BOOL SetSamples(int movie, const int16_t* stereo, int32_t frames, int32_t sampleRate);
  BOOL Analyse(const AVRational frameRates[2], int64_t* lag);

  // Builds the movie's envelope; returns its number of points (video frames,
  // or groups of them at high frame rates), -1 without samples.
  virtual int32_t MakeEnvelope(int32_t movie);
  // Fills both directions' scores for shifts 0 .. n-1.
  virtual BOOL Correlate(uint32_t n);
  // The signed best shift in envelope points.
  virtual int64_t FindBestLag(uint32_t n) const;
  virtual void Clear();

 private:
  struct File {
    std::vector<int16_t> samples;  // stereo, interleaved
    int32_t frames = 0;
    std::vector<int64_t> envelope;  // two values per point
    int32_t envelopeFrames = 0;     // points
    int64_t framesPerPoint = 1;     // video frames one point covers
    int32_t sampleRate = 0;
    int32_t frameRateNum = 0;
    int32_t frameRateDen = 1;
    std::vector<double> scores;  // the direction that keeps this movie fixed, two per shift
  };
  BOOL SetRates(const AVRational frameRates[2]);

  File file_[2];
  std::unique_ptr<CAudioDecoder> decoder_[2];
};
