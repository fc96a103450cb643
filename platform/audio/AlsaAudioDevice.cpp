#include "platform/audio/AlsaAudioDevice.h"

#include <alsa/asoundlib.h>

namespace platform {

namespace {

bool ToAlsaFormat(int bits, snd_pcm_format_t* out) {
  switch (bits) {
    case 8: *out = SND_PCM_FORMAT_U8; return true;
    case 16: *out = SND_PCM_FORMAT_S16_LE; return true;
    case 24: *out = SND_PCM_FORMAT_S24_3LE; return true;
    case 32: *out = SND_PCM_FORMAT_S32_LE; return true;
    default: return false;
  }
}

// ALSA reports a missing sound card on standard error; the silent device
// stands in then, so the report is only noise.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::OpenAlsa(const PcmFormat& format, AudioDoneCallback done,
                                                   std::string* error) {
  snd_pcm_format_t alsaFormat;
  if (!format.Valid() || !ToAlsaFormat(format.bitsPerSample, &alsaFormat)) {
    if (error) *error = "unusable PCM format";
    return nullptr;
  }
  static const bool quiet = (snd_lib_error_set_handler(&QuietAlsaErrors), true);
  (void)quiet;
  snd_pcm_t* pcm = nullptr;
  int rc = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
  if (rc < 0) {
    if (error) *error = std::string("snd_pcm_open: ") + snd_strerror(rc);
    return nullptr;
  }
  // 200 ms of device buffering: enough to ride out scheduling hiccups.
  rc = snd_pcm_set_params(pcm, alsaFormat, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(format.channels),
                          static_cast<unsigned>(format.samplesPerSec), 1, 200000);
  if (rc < 0) {
    if (error) *error = std::string("snd_pcm_set_params: ") + snd_strerror(rc);
    snd_pcm_close(pcm);
    return nullptr;
  }
  bool canPause = false;
  snd_pcm_hw_params_t* hw = nullptr;
  if (snd_pcm_hw_params_malloc(&hw) == 0) {
    if (snd_pcm_hw_params_current(pcm, hw) == 0) canPause = snd_pcm_hw_params_can_pause(hw) != 0;
    snd_pcm_hw_params_free(hw);
  }
  return std::make_unique<AlsaAudioDevice>(format, std::move(done), pcm, canPause);
}

AlsaAudioDevice::AlsaAudioDevice(const PcmFormat& format, AudioDoneCallback done, snd_pcm_t* pcm, bool canPause)
    : AudioDevice(format, std::move(done)), pcm_(pcm), canPause_(canPause) {
  // About 20 ms per write keeps pause and reset prompt.
  const int64_t align = format.BlockAlign();
  const int64_t step = format.BytesPerSec() / 50 / align * align;
  maxStepBytes_ = static_cast<size_t>(step < align ? align : step);
  StartWorker();
}

AlsaAudioDevice::~AlsaAudioDevice() {
  StopWorker();
  snd_pcm_drop(pcm_);
  snd_pcm_close(pcm_);
}

size_t AlsaAudioDevice::PlaySome(const uint8_t* data, size_t bytes) {
  const size_t align = static_cast<size_t>(Format().BlockAlign());
  size_t step = bytes < maxStepBytes_ ? bytes : maxStepBytes_;
  const snd_pcm_uframes_t frames = step / align;
  // A trailing partial sample frame cannot be played; it counts as played.
  if (frames == 0) return bytes;
  snd_pcm_sframes_t written = snd_pcm_writei(pcm_, data, frames);
  if (written < 0) {
    written = snd_pcm_recover(pcm_, static_cast<int>(written), 1);
    if (written < 0) return step;  // a broken device drops the sound but keeps the pace of the queue
    return 0;
  }
  return static_cast<size_t>(written) * align;
}

void AlsaAudioDevice::OnPause() {
  if (!canPause_ || snd_pcm_pause(pcm_, 1) < 0) snd_pcm_drop(pcm_);
}

void AlsaAudioDevice::OnRestart() {
  if (snd_pcm_state(pcm_) == SND_PCM_STATE_PAUSED && snd_pcm_pause(pcm_, 0) == 0) return;
  snd_pcm_prepare(pcm_);
}

void AlsaAudioDevice::OnReset() {
  snd_pcm_drop(pcm_);
  snd_pcm_prepare(pcm_);
}

}  // namespace platform
