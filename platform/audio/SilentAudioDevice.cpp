/*
 * Opens the silent device and paces it. Each PlaySome step sleeps until the moment its bytes would
 * have finished at the format's byte rate, measured from an anchor tick taken when playing starts
 * afresh. The idle, pause and reset hooks drop that anchor, so time spent paused or idle is never
 * owed afterwards.
 */
#include "platform/audio/SilentAudioDevice.h"

#include "platform/os/PerfCounter.h"

namespace platform {

std::unique_ptr<AudioDevice> AudioDevice::OpenSilent(const PcmFormat& format, AudioDoneCallback done,
                                                     std::string* error) {
  if (!format.Valid()) {
    if (error) *error = "unusable PCM format";
    return nullptr;
  }
  return std::make_unique<SilentAudioDevice>(format, std::move(done));
}

SilentAudioDevice::SilentAudioDevice(const PcmFormat& format, AudioDoneCallback done)
    : AudioDevice(format, std::move(done)) {
  // About 10 ms per step, whole sample frames.
  const int64_t align = format.BlockAlign();
  // At 48000 Hz stereo 16-bit this is 192000 / 100 = 1920, already a whole number of 4-byte
  // frames. At 75 Hz stereo 16-bit it is 300 / 100 = 3, which rounds down to 0, so one 4-byte
  // frame is used instead.
  int64_t chunk = format.BytesPerSec() / 100 / align * align;
  chunkBytes_ = static_cast<size_t>(chunk < align ? align : chunk);
  StartWorker();
}

SilentAudioDevice::~SilentAudioDevice() { StopWorker(); }

size_t SilentAudioDevice::PlaySome(const uint8_t*, size_t bytes) {
  if (!anchored_) {
    anchored_ = true;
    anchorTick_ = QueryPerformanceCounter();
    bytesSinceAnchor_ = 0;
  }
  const size_t step = bytes < chunkBytes_ ? bytes : chunkBytes_;
  // The due time comes from the total since the anchor rather than step by step, so rounding never
  // accumulates. At 192000 bytes a second, the first 1920-byte step is due 10 ms after the anchor
  // and the second at 20 ms.
  const int64_t due = TickAdd(
      anchorTick_, MulDiv64(bytesSinceAnchor_ + static_cast<int64_t>(step), kTicksPerSecond, Format().BytesPerSec()));
  // When interrupted, the step is not counted, so the buffer goes on from the same byte.
  if (!SleepUntil(due)) return 0;
  bytesSinceAnchor_ += static_cast<int64_t>(step);
  return step;
}

}  // namespace platform
