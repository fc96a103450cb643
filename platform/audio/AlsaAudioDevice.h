// ALSA's default playback device behind the AudioDevice interface. The handle
// is non-blocking and every wait in it is short, so the worker always sees a
// pause, reset or end promptly, whatever the sound server or card does.
#pragma once

#include "platform/audio/AudioDevice.h"

typedef struct _snd_pcm snd_pcm_t;

namespace platform {

// Final for the same reason as the silent device: its worker runs from the
// end of the constructor on.
class AlsaAudioDevice final : public AudioDevice {
 public:
  // Takes over an opened and configured handle of bufferFrames sample frames.
  AlsaAudioDevice(const PcmFormat& format, AudioDoneCallback done, snd_pcm_t* pcm, bool canPause,
                  unsigned long bufferFrames);
  ~AlsaAudioDevice() override;
  bool IsSilent() const override { return false; }

 protected:
  size_t PlaySome(const uint8_t* data, size_t bytes) override;
  void OnPause() override;
  void OnRestart() override;
  void OnReset() override;
  void OnIdle() override;

 private:
  // snd_pcm_recover after `call` failed with `error`; logs ALSA's texts for both.
  bool Recover(const char* call, int error);
  // A device that fails for good still takes the sound at its byte rate.
  size_t DropAtByteRate(size_t bytes);

  snd_pcm_t* pcm_;
  bool canPause_;
  unsigned long bufferFrames_;
  size_t maxStepBytes_;
  bool paused_ = false;  // worker thread only
};

}  // namespace platform
