// A timer on the performance-counter clock that a thread can wait on. Set it
// for an absolute tick or for a span from now; it is signalled once that tick
// has passed. An auto-reset timer is consumed by a successful wait.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/os/Types.h"

namespace platform {

class WaitableTimer {
 public:
  explicit WaitableTimer(bool manualReset = false);
  WaitableTimer(const WaitableTimer&) = delete;
  WaitableTimer& operator=(const WaitableTimer&) = delete;

  // dueTick > 0: the absolute tick of QueryPerformanceCounter; dueTick <= 0: -dueTick
  // ticks from now (the kernel's convention). Re-arms and clears a pending signal.
  void Set(int64_t dueTick);
  void SetAbsolute(int64_t tick);
  void SetRelative(int64_t ticks);
  // True when the timer fired within timeoutMs (INFINITE: without limit; a wait on a
  // timer that is not armed and not signalled then lasts until another thread sets it).
  bool Wait(DWORD timeoutMs = INFINITE);

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  const bool manualReset_;
  bool armed_ = false;
  bool signalled_ = false;
  int64_t due_ = 0;
};

}  // namespace platform
