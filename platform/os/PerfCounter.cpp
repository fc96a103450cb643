#include "platform/os/PerfCounter.h"

#include <time.h>
#include <limits>

namespace platform {

namespace {
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

int64_t Saturate(__int128 v) {
  if (v > kMax) return kMax;
  if (v < kMin) return kMin;
  return static_cast<int64_t>(v);
}
}  // namespace

int64_t QueryPerformanceCounter() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100;
}

int64_t MulDiv64(int64_t value, int64_t num, int64_t den) {
  if (den == 0) return 0;
  return Saturate(static_cast<__int128>(value) * num / den);
}

int64_t TickAdd(int64_t a, int64_t b) { return Saturate(static_cast<__int128>(a) + b); }

int64_t TickSub(int64_t a, int64_t b) { return Saturate(static_cast<__int128>(a) - b); }

uint32_t TicksToWaitMs(int64_t ticks) {
  if (ticks <= 0) return 0;
  int64_t ms = ticks / kTicksPerMs + (ticks % kTicksPerMs != 0 ? 1 : 0);
  // 0xFFFFFFFF means "no limit" to a wait; a finite span stays below it.
  constexpr int64_t kLongest = 0xFFFFFFFEll;
  return static_cast<uint32_t>(ms > kLongest ? kLongest : ms);
}

}  // namespace platform
