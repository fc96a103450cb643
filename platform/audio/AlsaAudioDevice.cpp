#include "platform/audio/AlsaAudioDevice.h"

#include <alsa/asoundlib.h>

#include <string>

#include "platform/os/DebugOutput.h"
#include "platform/os/PerfCounter.h"

namespace platform {

namespace {

// The longest the worker waits inside ALSA before it looks at its flags again.
constexpr int kWaitMs = 20;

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

std::unique_ptr<AudioDevice> AudioDevice::OpenAlsa(const PcmFormat& format, AudioDoneCallback done, std::string* error,
                                                   const char* pcmName) {
  snd_pcm_format_t alsaFormat;
  if (!format.Valid() || !ToAlsaFormat(format.bitsPerSample, &alsaFormat)) {
    if (error) *error = "unusable PCM format";
    return nullptr;
  }
  static const bool quiet = (snd_lib_error_set_handler(&QuietAlsaErrors), true);
  (void)quiet;
  snd_pcm_t* pcm = nullptr;
  // Non-blocking: a card held by another program fails the open at once
  // (the silent device stands in) instead of waiting for it to be free.
  int rc = snd_pcm_open(&pcm, pcmName ? pcmName : "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (rc < 0) {
    if (error) *error = std::string("snd_pcm_open: ") + snd_strerror(rc);
    return nullptr;
  }
  // 200 ms of device buffering: enough to ride out scheduling hiccups.
  rc = snd_pcm_set_params(pcm, alsaFormat, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(format.channels),
                          static_cast<unsigned>(format.samplesPerSec), 1, 200000);
  snd_pcm_uframes_t bufferFrames = 0;
  snd_pcm_uframes_t periodFrames = 0;
  if (rc >= 0) rc = snd_pcm_get_params(pcm, &bufferFrames, &periodFrames);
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
  return std::make_unique<AlsaAudioDevice>(format, std::move(done), pcm, canPause, bufferFrames);
}

AlsaAudioDevice::AlsaAudioDevice(const PcmFormat& format, AudioDoneCallback done, snd_pcm_t* pcm, bool canPause,
                                 unsigned long bufferFrames)
    : AudioDevice(format, std::move(done)), pcm_(pcm), canPause_(canPause), bufferFrames_(bufferFrames) {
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
  const size_t step = bytes < maxStepBytes_ ? bytes : maxStepBytes_;
  const snd_pcm_uframes_t frames = step / align;
  // A trailing partial sample frame cannot be played; it counts as played.
  if (frames == 0) return bytes;
  snd_pcm_sframes_t written = snd_pcm_writei(pcm_, data, frames);
  if (written == -EAGAIN) {
    // The device's buffer is full: wait a little for room, then let the
    // worker look for a pause, reset or end before trying again.
    const int rc = snd_pcm_wait(pcm_, kWaitMs);
    if (rc < 0 && !Recover("snd_pcm_wait", rc)) return DropAtByteRate(step);
    return 0;
  }
  if (written < 0) {
    // An underrun or a suspend is recovered and the write tried again.
    if (!Recover("snd_pcm_writei", static_cast<int>(written))) return DropAtByteRate(step);
    return 0;
  }
  return static_cast<size_t>(written) * align;
}

bool AlsaAudioDevice::Recover(const char* call, int error) {
  const int rc = snd_pcm_recover(pcm_, error, 1);
  std::string line = std::string("ALSA: ") + call + ": " + snd_strerror(error);
  line += rc < 0 ? std::string("; recovery failed: ") + snd_strerror(rc) + "; this step is dropped\n" : "; recovered\n";
  OutputDebugString(line.c_str());
  return rc >= 0;
}

size_t AlsaAudioDevice::DropAtByteRate(size_t bytes) {
  const int64_t span = MulDiv64(static_cast<int64_t>(bytes), kTicksPerSecond, Format().BytesPerSec());
  return SleepUntil(TickAdd(QueryPerformanceCounter(), span)) ? bytes : 0;
}

void AlsaAudioDevice::OnPause() {
  paused_ = true;
  // Only a running stream plays; a prepared one waits for its start anyway.
  if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING) return;
  if (!canPause_ || snd_pcm_pause(pcm_, 1) < 0) snd_pcm_drop(pcm_);
}

void AlsaAudioDevice::OnRestart() {
  paused_ = false;
  switch (snd_pcm_state(pcm_)) {
    case SND_PCM_STATE_PAUSED:
      if (snd_pcm_pause(pcm_, 0) == 0) return;
      snd_pcm_drop(pcm_);
      snd_pcm_prepare(pcm_);
      return;
    case SND_PCM_STATE_SETUP:  // dropped by a pause the device could not do
    case SND_PCM_STATE_XRUN: snd_pcm_prepare(pcm_); return;
    default: return;
  }
}

void AlsaAudioDevice::OnReset() {
  snd_pcm_drop(pcm_);
  snd_pcm_prepare(pcm_);
}

void AlsaAudioDevice::OnIdle() {
  // Nothing more is coming for now: sound below the start threshold (a short
  // tail, or the little written since a reset) is started rather than kept.
  if (paused_ || snd_pcm_state(pcm_) != SND_PCM_STATE_PREPARED) return;
  const snd_pcm_sframes_t avail = snd_pcm_avail(pcm_);
  if (avail >= 0 && static_cast<unsigned long>(avail) < bufferFrames_) snd_pcm_start(pcm_);
}

}  // namespace platform
