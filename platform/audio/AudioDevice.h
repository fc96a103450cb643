// In place of wave-out: a PCM output device that plays caller-owned buffers in
// order and reports each one back once it has been played. Two devices share
// this interface: ALSA's default device, and a silent device that consumes each
// buffer at the format's byte rate on the monotonic clock (used when ALSA cannot
// open, and whenever QUORVAN_AUDIO=silent, as in tests and CI).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

struct PcmFormat {
  int channels = 0;
  int samplesPerSec = 0;
  int bitsPerSample = 0;

  int BlockAlign() const { return channels * bitsPerSample / 8; }
  int64_t BytesPerSec() const { return static_cast<int64_t>(samplesPerSec) * BlockAlign(); }
  // 1 to 8 channels, 8/16/24/32 bits, a positive rate.
  bool Valid() const;
};

// Called on the device's own thread, exactly once per accepted buffer, in the
// order the buffers were written: when the buffer has been played, or when a
// Reset (or the device's end) returned it unplayed.
using AudioDoneCallback = std::function<void(void* cookie)>;

class AudioDevice {
 public:
  // ALSA's default device; the silent device when QUORVAN_AUDIO=silent or when
  // ALSA cannot open the format. Null (and *error) only for an unusable format.
  static std::unique_ptr<AudioDevice> Open(const PcmFormat& format, AudioDoneCallback done,
                                           std::string* error = nullptr);
  static std::unique_ptr<AudioDevice> OpenSilent(const PcmFormat& format, AudioDoneCallback done,
                                                 std::string* error = nullptr);
  // pcmName: the ALSA device to open ("default" unless a test names another).
  static std::unique_ptr<AudioDevice> OpenAlsa(const PcmFormat& format, AudioDoneCallback done,
                                               std::string* error = nullptr, const char* pcmName = "default");

  // Resets (every queued buffer comes back) and closes the device.
  virtual ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Queues a buffer for playing; it must stay valid until its done call.
  // False (no done call will come) for an empty buffer or a closing device.
  virtual bool Write(const void* data, size_t bytes, void* cookie);
  // Playback halts where it is / goes on from there.
  virtual bool Pause();
  virtual bool Restart();
  // Stops playing and hands back every queued buffer (done calls, in order)
  // before it returns. Not to be called from a done callback.
  virtual void Reset();

  const PcmFormat& Format() const { return format_; }
  virtual bool IsSilent() const = 0;

 protected:
  // A device whose backend never starts the worker (a test double) overrides
  // Write, Pause, Restart and Reset and reports buffers with NotifyDone.
  AudioDevice(const PcmFormat& format, AudioDoneCallback done);
  void NotifyDone(void* cookie) { done_(cookie); }
  // Each backend starts the worker at the end of its constructor and stops it
  // at the start of its destructor, so the hooks never run on a dying object;
  // a backend that does so is final, so no derived part is still being built
  // (or already destroyed) while the worker calls its hooks.
  void StartWorker();
  void StopWorker();

  // Worker hooks, called without the lock held.
  // Plays some of data (at most a few milliseconds' worth may block); returns
  // the bytes consumed, 0 when interrupted by a pause, reset or end.
  virtual size_t PlaySome(const uint8_t* data, size_t bytes) = 0;
  virtual void OnPause() {}
  virtual void OnRestart() {}
  virtual void OnReset() {}
  // Nothing is being played (queue empty or paused): the next buffer starts afresh.
  virtual void OnIdle() {}

  // For PlaySome: sleeps until the monotonic tick (100-ns units); false when a
  // pause, reset or end asked the worker to stop first.
  bool SleepUntil(int64_t tick);

 private:
  struct Buffer {
    const uint8_t* data;
    size_t bytes;
    size_t played;
    void* cookie;
  };
  bool InterruptPending() const { return quit_ || resetRequests_ != resetsDone_ || paused_ != appliedPause_; }
  void WorkerLoop();

  const PcmFormat format_;
  const AudioDoneCallback done_;
  std::mutex mutex_;
  std::condition_variable cond_;
  std::deque<Buffer> queue_;
  bool paused_ = false;
  bool appliedPause_ = false;
  bool quit_ = false;
  uint64_t resetRequests_ = 0;
  uint64_t resetsDone_ = 0;
  std::thread worker_;
  std::thread::id workerId_;
};

}  // namespace platform
