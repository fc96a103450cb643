// The PCM player of the playback engine: a 960000-byte ring that the media
// thread writes sound of any length into. Whenever 96000 bytes have gathered,
// or the ring's end is reached, the gathered range goes to the audio device as
// one buffer; the player's worker thread takes finished buffers back and frees
// their room. Waits use predicates, so a finished buffer is never missed.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/audio/AudioDevice.h"
#include "platform/os/Thread.h"
#include "platform/os/Types.h"

// Thread message to the worker: a buffer came back (wParam: its AudioBufferHeader).
constexpr UINT WM_AUDIO_BUFFER_DONE = 0x8014;

// One buffer handed to the device, owned by whoever holds it.
struct AudioBufferHeader {
  uint8_t* data;
  int32_t bytes;
};

class CAudioPlayer {
 public:
  static constexpr int32_t kRingSize = 960000;
  static constexpr int32_t kBufferBytes = 96000;

  using DeviceFactory =
      std::function<std::unique_ptr<platform::AudioDevice>(const platform::PcmFormat&, platform::AudioDoneCallback)>;

  // The ring and the worker; devices come from platform::AudioDevice::Open
  // unless a factory is given (tests).
  explicit CAudioPlayer(DeviceFactory factory = nullptr);
  // Resets and closes the device, ends the worker, then frees the ring.
  virtual ~CAudioPlayer();
  CAudioPlayer(const CAudioPlayer&) = delete;
  CAudioPlayer& operator=(const CAudioPlayer&) = delete;

  // Closes first; FALSE for no sound (channels or rate not positive, bits 0)
  // or when no device opens. May be called again after Close.
  virtual BOOL Open(int32_t channels, int32_t samplesPerSec, int32_t bitsPerSample);
  // Hands back every buffer, ends the worker, closes the device.
  virtual void Close();
  // Hands back every buffer and empties the ring; pending bytes are dropped.
  virtual void Reset();
  virtual BOOL Pause();
  virtual BOOL Restart();
  // Copies all of data into the ring, in pieces when it is longer than the free
  // room, waiting for buffers to come back. TRUE when a buffer was handed over.
  // FALSE at once with no device or no bytes; returns early when aborted.
  virtual BOOL Write(const void* data, int32_t bytes);
  // Hands the bytes still gathering below the 96000-byte threshold to the
  // device at once: the sound's tail, when no more sound follows. TRUE when a
  // buffer was handed over.
  BOOL Flush();
  // A blocked and every later Write returns at once, until Reset or Open.
  void Abort();

  bool IsOpen();
  int32_t FreeBytes();
  int32_t InFlight();

 protected:
  virtual void ThreadLoop();
  virtual void CloseDevice();
  AudioBufferHeader* NewHeader(uint8_t* data, int32_t bytes);

 private:
  bool StartWorker();
  void EndWorker();
  platform::AudioDevice* OpenDevice();
  // Hands pendingStart..writePos to the device (lock held). A refused buffer's
  // bytes are dropped, so the ring never fills with what cannot be played.
  bool HandOver(std::unique_lock<std::mutex>& lock);
  void OnDeviceDone(void* cookie);

  DeviceFactory factory;
  std::mutex mutex;                    // guards the ring positions, counts and device
  std::condition_variable bufferDone;  // a buffer came back, or an abort
  platform::Thread worker;
  DWORD workerThreadId = 0;
  bool quitSeen = false;
  std::unique_ptr<uint8_t[]> ring;
  uint8_t* pendingStart;
  uint8_t* writePos;
  const int32_t ringSize = kRingSize;
  int32_t freeBytes = kRingSize;
  int32_t inFlight = 0;
  bool aborted = false;
  std::unique_ptr<platform::AudioDevice> device;
};
