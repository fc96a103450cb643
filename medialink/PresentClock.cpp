#include "medialink/PresentClock.h"

#include "medialink/MediaControl.h"
#include "platform/os/PerfCounter.h"
#include "platform/os/ThreadMessages.h"
#include "platform/os/WaitableTimer.h"

int64_t CPerfPresentClock::Now() { return platform::QueryPerformanceCounter(); }

int64_t CPerfPresentClock::Frequency() { return platform::QueryPerformanceFrequency(); }

bool CPerfPresentClock::Wait(int64_t ticks) {
  if (ticks <= 0) return true;
  platform::WaitableTimer timer;
  timer.Set(-ticks);
  // Looks for a command or a quit every 10 ms; the timer itself ends the wait to the tick.
  while (!timer.Wait(10)) {
    platform::ThreadMessage msg;
    if (platform::PeekMessage(&msg, WM_QUIT, WM_QUIT, false) ||
        platform::PeekMessage(&msg, WM_MEDIA_CONTROL, WM_MEDIA_CONTROL, false))
      return false;
  }
  return true;
}
