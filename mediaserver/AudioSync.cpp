#include "mediaserver/AudioSync.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "kit/QVUException.h"
#include "mediaserver/AudioDecoder.h"

namespace {
// Seconds of sound analysed per movie; the buffer holds twice as many values (stereo).
constexpr int64_t kAnalysedSeconds = 40;
// The envelope has at most this many points per second: one per video frame up
// to this rate, above it one per group of frames. The correlation costs the
// square of the points, so a movie claiming an absurd frame rate (or one read
// from a tiny time base) cannot make it run for hours.
constexpr int64_t kMaxPointsPerSecond = 240;
// Points of one envelope, whatever the sample and frame rates claim.
constexpr int64_t kMaxPoints = kAnalysedSeconds * kMaxPointsPerSecond;

// Video frames per envelope point at fps frames per second.
int64_t FramesPerPoint(double fps) {
  return std::max<int64_t>(1, static_cast<int64_t>(std::ceil(fps / kMaxPointsPerSecond)));
}
}  // namespace

CAudioSync::CAudioSync() {
  decoder_[0] = std::make_unique<CAudioDecoder>();
  decoder_[1] = std::make_unique<CAudioDecoder>();
}

CAudioSync::~CAudioSync() = default;

void CAudioSync::Clear() {
  for (File& f : file_) {
    f.samples.clear();
    f.samples.shrink_to_fit();
    f.envelope.clear();
    f.envelope.shrink_to_fit();
    f.envelopeFrames = 0;
    f.frames = 0;
    f.sampleRate = 0;
    f.frameRateNum = 0;
    f.frameRateDen = 1;
    f.framesPerPoint = 1;
  }
}

BOOL CAudioSync::SetFile(const char* path0, const char* path1) {
  Clear();
  try {
    const char* paths[2] = {path0, path1};
    for (int i = 0; i < 2; ++i) {
      if (!decoder_[i]->SetFile(paths[i])) ThrowQVUException("CAudioSync::SetFile", 283, 0);
      decoder_[i]->GetSampleRate(&file_[i].sampleRate);
    }
    return TRUE;
  } catch (CQVUException* e) {
    LogException(e);
    return FALSE;
  }
}

BOOL CAudioSync::Seek(const AVRational* positions) {
  for (int i = 0; i < 2; ++i) {
    const double pos = positions && positions[i].den ? av_q2d(positions[i]) : 0.0;
    decoder_[i]->Seek(pos);
  }
  return TRUE;
}

BOOL CAudioSync::SetRates(const AVRational frameRates[2]) {
  for (int i = 0; i < 2; ++i) {
    if (frameRates[i].den < 1 || frameRates[i].num < 1) ThrowQVUException("CAudioSync::Start", 322, 0);
    file_[i].frameRateNum = frameRates[i].num;
    file_[i].frameRateDen = frameRates[i].den;
  }
  return TRUE;
}

BOOL CAudioSync::Start(const AVRational frameRates[2], int64_t* lag) {
  static const char* const kWhere = "CAudioSync::Start";
  try {
    ThrowIfZero(frameRates, kWhere, 322);
    SetRates(frameRates);
    for (int i = 0; i < 2; ++i) {
      File& f = file_[i];
      const int64_t capacity = 2 * kAnalysedSeconds * f.sampleRate;
      if (capacity <= 0 || capacity > INT32_MAX - 32) ThrowQVUException(kWhere, 326, static_cast<int>(capacity));
      f.samples.assign(static_cast<size_t>(capacity) + 32, 0);
      f.frames = decoder_[i]->ReadStream(f.samples.data(), static_cast<int32_t>(capacity));
      ThrowIfZero(f.frames, kWhere, 334);
    }
  } catch (CQVUException* e) {
    LogException(e);
    return FALSE;
  } catch (const std::bad_alloc&) {
    // A file claiming a huge sample rate must not end the server.
    SetErrorInfo(kWhere, 330, 0);
    LogException(QVUExceptionRecord());
    return FALSE;
  }
  return Analyse(frameRates, lag);
}

BOOL CAudioSync::SetSamples(int movie, const int16_t* stereo, int32_t frames, int32_t sampleRate) {
  if (movie < 0 || movie > 1 || frames < 0 || sampleRate <= 0 || (frames > 0 && !stereo)) return FALSE;
  File& f = file_[movie];
  f.samples.assign(stereo, stereo + 2 * static_cast<size_t>(frames));
  f.frames = frames;
  f.sampleRate = sampleRate;
  return TRUE;
}

BOOL CAudioSync::Analyse(const AVRational frameRates[2], int64_t* lag) {
  static const char* const kWhere = "CAudioSync::Start";
  try {
    ThrowIfZero(frameRates, kWhere, 322);
    ThrowIfZero(lag, kWhere, 322);
    SetRates(frameRates);
    int32_t count[2];
    for (int i = 0; i < 2; ++i) {
      ThrowIfZero(file_[i].frames, kWhere, 334);
      count[i] = MakeEnvelope(i);
    }
    const int32_t n = std::min(count[0], count[1]) / 2;
    const uint32_t shifts = n > 0 ? static_cast<uint32_t>(n) : 0;
    if (!Correlate(shifts)) ThrowQVUException(kWhere, 339, 0);
    // The shift counts envelope points; the lag counts video frames of the
    // movie that skips.
    const int64_t points = FindBestLag(shifts);
    *lag = points * file_[points > 0 ? 0 : 1].framesPerPoint;
    return TRUE;
  } catch (CQVUException* e) {
    LogException(e);
    return FALSE;
  }
}

int32_t CAudioSync::MakeEnvelope(int32_t movie) {
  if (movie < 0 || movie > 1) return -1;
  File& f = file_[movie];
  f.envelope.clear();
  f.envelopeFrames = 0;
  f.framesPerPoint = 1;
  if (f.samples.empty() || f.frames <= 0 || f.sampleRate <= 0 || f.frameRateDen <= 0 || f.frameRateNum <= 0) return -1;
  f.framesPerPoint = FramesPerPoint(static_cast<double>(f.frameRateNum) / f.frameRateDen);
  // Points per second: the frame rate itself up to kMaxPointsPerSecond.
  const double fps = static_cast<double>(f.frameRateNum) / f.frameRateDen / static_cast<double>(f.framesPerPoint);
  const int64_t perFrame = static_cast<int64_t>(f.sampleRate / fps);
  const int64_t count = std::min<int64_t>(static_cast<int64_t>(f.frames * fps / f.sampleRate), kMaxPoints);
  if (count <= 0) return static_cast<int32_t>(count);
  f.envelope.assign(2 * static_cast<size_t>(count), 0);
  const int16_t* s = f.samples.data();
  for (int64_t k = 0; k < count; ++k) {
    const int64_t start = static_cast<int64_t>(k * f.sampleRate / fps);
    // Never past the samples that were read.
    const int64_t end = std::min<int64_t>(start + perFrame, f.frames);
    int64_t left = 0, right = 0;
    for (int64_t j = start; j < end; ++j) {
      left += std::abs(static_cast<int32_t>(s[2 * j]));
      right += std::abs(static_cast<int32_t>(s[2 * j + 1]));
    }
    f.envelope[2 * k] = left;
    f.envelope[2 * k + 1] = right;
  }
  f.envelopeFrames = static_cast<int32_t>(count);
  return f.envelopeFrames;
}

BOOL CAudioSync::Correlate(uint32_t n) {
  for (int d = 0; d < 2; ++d) {
    const File& fixedFile = file_[d];
    const File& shiftedFile = file_[1 - d];
    std::vector<double>& scores = file_[d].scores;
    scores.assign(2 * static_cast<size_t>(n), 0.0);
    // Shift j reads frames j .. j + n - 1 of the shifted envelope; both must hold them.
    if (n == 0) continue;
    if (static_cast<uint64_t>(fixedFile.envelopeFrames) < n ||
        static_cast<uint64_t>(shiftedFile.envelopeFrames) < 2ULL * n - 1)
      return FALSE;
    const int64_t* fixed = fixedFile.envelope.data();
    const int64_t* shifted = shiftedFile.envelope.data();
    for (uint32_t j = 0; j < n; ++j) {
      for (int c = 0; c < 2; ++c) {
        double p = 0.0;
        int64_t x = 0, y = 0;
        for (uint32_t l = 0; l < n; ++l) {
          const int64_t xl = fixed[2 * l + c];
          const int64_t yl = shifted[2 * (j + l) + c];
          p += static_cast<double>(xl) * static_cast<double>(yl);
          x += xl;
          y += yl;
        }
        double m = (static_cast<double>(x) / n) * (static_cast<double>(y) / n);
        if (m < 0.1) m = 0.1;
        scores[2 * j + c] = p / m;
      }
    }
  }
  return TRUE;
}

int64_t CAudioSync::FindBestLag(uint32_t n) const {
  double best[2] = {0.0, 0.0};
  int64_t index[2] = {0, 0};
  for (int d = 0; d < 2; ++d) {
    const std::vector<double>& scores = file_[d].scores;
    const uint32_t shifts = std::min<uint64_t>(n, scores.size() / 2);
    for (uint32_t j = 0; j < shifts; ++j) {
      for (int c = 0; c < 2; ++c) {
        if (scores[2 * j + c] > best[d]) {
          best[d] = scores[2 * j + c];
          index[d] = j;
        }
      }
    }
  }
  return best[1] > best[0] ? index[1] : -index[0];
}
