// An event in the kernel's sense: auto-reset (a successful wait consumes the
// signal, one waiter is released) or manual-reset (stays signalled until Reset).
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/os/Types.h"

namespace platform {

class Event {
 public:
  explicit Event(bool manualReset = false, bool initialState = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  // True when the event was signalled within timeoutMs (INFINITE waits without limit).
  bool Wait(DWORD timeoutMs = INFINITE);

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  const bool manualReset_;
  bool signalled_;
};

}  // namespace platform
