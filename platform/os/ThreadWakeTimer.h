// Interrupts the blocking system calls of one thread at a steady pace: a
// timer that sends that thread a signal whose handler does nothing and is
// installed without SA_RESTART, so a wait that has no descriptor to poll (a
// lock on a file) returns EINTR and its caller can look at something else
// before it waits on. Stops when it goes; nothing runs in the handler.
#pragma once

#include <time.h>

#include <chrono>

namespace platform {

class ThreadWakeTimer {
 public:
  // Starts interrupting the calling thread every period; the signal is
  // unblocked in this thread for the timer's life. armed() is false when no
  // timer could be made (the calls then block as they would have).
  explicit ThreadWakeTimer(std::chrono::milliseconds period);
  ~ThreadWakeTimer();
  ThreadWakeTimer(const ThreadWakeTimer&) = delete;
  ThreadWakeTimer& operator=(const ThreadWakeTimer&) = delete;

  bool armed() const { return armed_; }

 private:
  timer_t timer_{};
  bool armed_ = false;
  bool reblock_ = false;  // the signal was blocked in this thread before: block it again
};

}  // namespace platform
