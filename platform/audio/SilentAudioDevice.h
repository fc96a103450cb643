// The silent device: plays nothing, but takes each buffer at the format's byte
// rate on the monotonic clock, so its callers are paced as by a real device.
#pragma once

#include "platform/audio/AudioDevice.h"

namespace platform {

// Final: its worker starts in the constructor and calls the hooks below, so
// no class may still be under construction around it (wrap it instead).
class SilentAudioDevice final : public AudioDevice {
 public:
  SilentAudioDevice(const PcmFormat& format, AudioDoneCallback done);
  ~SilentAudioDevice() override;
  bool IsSilent() const override { return true; }

 protected:
  size_t PlaySome(const uint8_t* data, size_t bytes) override;
  void OnIdle() override { anchored_ = false; }
  void OnPause() override { anchored_ = false; }
  void OnReset() override { anchored_ = false; }

 private:
  size_t chunkBytes_;
  bool anchored_ = false;
  int64_t anchorTick_ = 0;
  int64_t bytesSinceAnchor_ = 0;
};

}  // namespace platform
