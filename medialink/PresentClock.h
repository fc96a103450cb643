// The presentation thread's clock: the performance counter and a relative wait
// in 100-ns units. Tests put a fake clock in its place.
#pragma once

#include <cstdint>

class IPresentClock {
 public:
  virtual ~IPresentClock() = default;
  virtual int64_t Now() = 0;
  virtual int64_t Frequency() = 0;
  // Waits ticks (100-ns units). False when a WM_MEDIA_CONTROL command or
  // WM_QUIT reached the calling thread first: the wait then ends early, so a
  // pause, seek or stop never waits out a long span (a time stamp jump).
  virtual bool Wait(int64_t ticks) = 0;
};

class CPerfPresentClock : public IPresentClock {
 public:
  int64_t Now() override;
  int64_t Frequency() override;
  bool Wait(int64_t ticks) override;
};
