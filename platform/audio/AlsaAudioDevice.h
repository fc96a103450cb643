// ALSA's default playback device behind the AudioDevice interface.
#pragma once

#include "platform/audio/AudioDevice.h"

typedef struct _snd_pcm snd_pcm_t;

namespace platform {

class AlsaAudioDevice : public AudioDevice {
 public:
  // Takes over an opened and configured handle.
  AlsaAudioDevice(const PcmFormat& format, AudioDoneCallback done, snd_pcm_t* pcm, bool canPause);
  ~AlsaAudioDevice() override;
  bool IsSilent() const override { return false; }

 protected:
  size_t PlaySome(const uint8_t* data, size_t bytes) override;
  void OnPause() override;
  void OnRestart() override;
  void OnReset() override;

 private:
  snd_pcm_t* pcm_;
  bool canPause_;
  size_t maxStepBytes_;
};

}  // namespace platform
