/*
 * Keeps the timer's state (armed_, signalled_, due_) under one mutex with one condition variable.
 * Each Set wakes every waiter, and Wait reads the performance counter again after each wake-up,
 * turning an armed, passed due tick into a signal. When a sleep is converted, a tick is taken as
 * 100 ns.
 */
#include "platform/os/WaitableTimer.h"

#include <chrono>

#include "platform/os/PerfCounter.h"

namespace platform {

WaitableTimer::WaitableTimer(bool manualReset) : manualReset_(manualReset) {}

void WaitableTimer::Set(int64_t dueTick) {
  // INT64_MIN cannot be negated, so it becomes the longest span, and zero means due now.
  if (dueTick > 0)
    SetAbsolute(dueTick);
  else
    SetRelative(dueTick == INT64_MIN ? INT64_MAX : -dueTick);
}

void WaitableTimer::SetAbsolute(int64_t tick) {
  std::lock_guard<std::mutex> lock(mutex_);
  due_ = tick;
  armed_ = true;
  signalled_ = false;
  cond_.notify_all();
}

void WaitableTimer::SetRelative(int64_t ticks) {
  SetAbsolute(TickAdd(QueryPerformanceCounter(), ticks < 0 ? 0 : ticks));
}

bool WaitableTimer::Wait(DWORD timeoutMs) {
  const int64_t start = QueryPerformanceCounter();
  const int64_t limit = timeoutMs == INFINITE ? INT64_MAX : TickAdd(start, int64_t{timeoutMs} * kTicksPerMs);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    const int64_t now = QueryPerformanceCounter();
    if (armed_ && now >= due_) {
      armed_ = false;
      signalled_ = true;
    }
    if (signalled_) {
      // The signal is consumed here, so the next wait on an auto-reset timer blocks until a new
      // Set.
      if (!manualReset_) signalled_ = false;
      return true;
    }
    if (now >= limit) return false;
    int64_t until = limit;
    if (armed_ && due_ < until) until = due_;
    // This branch has no deadline: an INFINITE wait on a timer with nothing else due sleeps until
    // a Set notifies it.
    if (until == INT64_MAX) {
      cond_.wait(lock);
    } else {
      // At most an hour per sleep so the span never overflows; the loop re-checks the clock.
      int64_t ticks = TickSub(until, now);
      if (ticks > 3600 * kTicksPerSecond) ticks = 3600 * kTicksPerSecond;
      cond_.wait_for(lock, std::chrono::nanoseconds(ticks * 100));
    }
  }
}

}  // namespace platform
