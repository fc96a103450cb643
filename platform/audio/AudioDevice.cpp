/*
 * Plays buffers queued by callers on one worker thread and hands each buffer's cookie back through
 * done_ once it has been played or discarded. Write appends to the queue; the worker feeds the
 * front buffer to the subclass's PlaySome in steps. Pause, Restart and Reset only set flags under
 * mutex_; the worker applies them through OnPause, OnRestart and OnReset. A subclass calls
 * StartWorker at the end of its constructor. Open prefers ALSA unless QUORVAN_AUDIO is "silent".
 */
#include "platform/audio/AudioDevice.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/DebugOutput.h"
#include "platform/os/PerfCounter.h"

namespace platform {

// The accepted formats are 1 to 8 channels, 1 to 768000 samples per second, and 8, 16, 24 or 32
// bits.
bool PcmFormat::Valid() const {
  if (channels < 1 || channels > 8 || samplesPerSec <= 0 || samplesPerSec > 768000) return false;
  return bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
}

std::unique_ptr<AudioDevice> AudioDevice::Open(const PcmFormat& format, AudioDoneCallback done, std::string* error) {
  const char* mode = std::getenv("QUORVAN_AUDIO");
  if (!(mode && std::strcmp(mode, "silent") == 0)) {
    std::string alsaError;
    // done is passed by copy here, so it is still whole for the silent fallback below. A failed
    // ALSA open with a valid format falls through to the silent device; an invalid format returns
    // ALSA's error.
    if (auto device = OpenAlsa(format, done, &alsaError)) return device;
    if (!format.Valid()) {
      if (error) *error = alsaError;
      return nullptr;
    }
  }
  return OpenSilent(format, std::move(done), error);
}

AudioDevice::AudioDevice(const PcmFormat& format, AudioDoneCallback done) : format_(format), done_(std::move(done)) {}

// For a device that has already stopped its worker in its own destructor, as the ALSA one does,
// there is nothing left to join here.
AudioDevice::~AudioDevice() { StopWorker(); }

void AudioDevice::StartWorker() {
  // Under the lock, so the worker and every caller see the id set.
  std::lock_guard<std::mutex> lock(mutex_);
  worker_ = std::thread([this] { WorkerLoop(); });
  workerId_ = worker_.get_id();
}

void AudioDevice::StopWorker() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  cond_.notify_all();
  worker_.join();
}

bool AudioDevice::Write(const void* data, size_t bytes, void* cookie) {
  if (!data || bytes == 0) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (quit_ || !worker_.joinable()) return false;
    // Only the pointer is stored, so the caller's bytes must stay valid until done_ returns their
    // cookie.
    queue_.push_back({static_cast<const uint8_t*>(data), bytes, 0, cookie});
  }
  cond_.notify_all();
  return true;
}

bool AudioDevice::Pause() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = true;
  }
  cond_.notify_all();
  return true;
}

bool AudioDevice::Restart() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = false;
  }
  cond_.notify_all();
  return true;
}

void AudioDevice::Reset() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!worker_.joinable()) return;
  // Tickets count up: with three requests before it, this one waits until resetsDone_ reaches 4.
  // One worker pass records every request it saw, so it may serve several tickets at once.
  const uint64_t ticket = ++resetRequests_;
  cond_.notify_all();
  // The worker hands the buffers back itself, so done calls keep their order;
  // it cannot wait for itself.
  if (std::this_thread::get_id() == workerId_) return;
  cond_.wait(lock, [&] { return resetsDone_ >= ticket || quit_; });
}

bool AudioDevice::SleepUntil(int64_t tick) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (InterruptPending()) return false;
    const int64_t left = TickSub(tick, QueryPerformanceCounter());
    if (left <= 0) return true;
    // Ticks are turned into nanoseconds at 100 each, and a single wait is capped at 10 seconds'
    // worth of ticks; a notify ends the wait early so an interrupt is seen at once.
    cond_.wait_for(lock,
                   std::chrono::nanoseconds(left > 10 * kTicksPerSecond ? 10 * kTicksPerSecond * 100 : left * 100));
  }
}

void AudioDevice::WorkerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  bool idle = false;
  for (;;) {
    // The order of checks is a pause change, then a quit or reset, then idling, then playing, so a
    // flag set during a long play is applied before the next step.
    if (paused_ != appliedPause_) {
      const bool pause = paused_;
      appliedPause_ = pause;
      lock.unlock();
      if (pause)
        OnPause();
      else
        OnRestart();
      lock.lock();
      continue;
    }
    // A quit is handled like a reset: the queue is emptied and every cookie is handed back, with
    // the lock released around the device calls and done_.
    if (quit_ || resetRequests_ != resetsDone_) {
      const uint64_t served = resetRequests_;
      std::deque<Buffer> back;
      back.swap(queue_);
      const bool quitting = quit_;
      lock.unlock();
      OnReset();
      for (const Buffer& b : back) done_(b.cookie);
      lock.lock();
      resetsDone_ = served;
      idle = false;
      cond_.notify_all();
      // The worker returns only if nothing was queued meanwhile; otherwise it loops and hands
      // those buffers back too.
      if (quitting && queue_.empty()) return;
      continue;
    }
    if (paused_ || queue_.empty()) {
      // OnIdle runs once for each stretch with nothing to play, and then the worker sleeps until
      // notified.
      if (!idle) {
        idle = true;
        lock.unlock();
        OnIdle();
        lock.lock();
        continue;
      }
      cond_.wait(lock);
      continue;
    }
    idle = false;
    // Only this thread removes buffers, so the front stays put while unlocked.
    Buffer& front = queue_.front();
    const uint8_t* data = front.data + front.played;
    const size_t left = front.bytes - front.played;
    lock.unlock();
    const size_t used = PlaySome(data, left);
    lock.lock();
    // No progress means PlaySome waited or recovered; the worker loops to check the flags again
    // before retrying.
    if (used == 0) continue;
    Buffer& same = queue_.front();
    // The played count is clamped to what was left, so the buffer's played count never passes its
    // bytes.
    same.played += used < left ? used : left;
    if (same.played >= same.bytes) {
      void* cookie = same.cookie;
      queue_.pop_front();
      // done_ runs unlocked, so it may call Write or Reset; a Reset made from the worker does not
      // wait for itself.
      lock.unlock();
      done_(cookie);
      lock.lock();
    }
  }
}

}  // namespace platform
