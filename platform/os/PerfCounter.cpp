/*
 * Reads CLOCK_MONOTONIC as 100-ns ticks and does tick arithmetic in 128-bit integers, clamping
 * each result back to the int64 range.
 */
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
  // Dividing nanoseconds by 100 drops sub-tick precision: 1 s plus 250 ns gives 10 000 002 ticks.
  return static_cast<int64_t>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100;
}

int64_t MulDiv64(int64_t value, int64_t num, int64_t den) {
  if (den == 0) return 0;
  // The 128-bit product cannot overflow before the division.
  return Saturate(static_cast<__int128>(value) * num / den);
}

int64_t TickAdd(int64_t a, int64_t b) { return Saturate(static_cast<__int128>(a) + b); }

int64_t TickSub(int64_t a, int64_t b) { return Saturate(static_cast<__int128>(a) - b); }

}  // namespace platform
