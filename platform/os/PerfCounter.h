// The performance counter: a monotonic clock counted in 100-ns ticks (so its
// frequency is 10 000 000), with tick arithmetic that never overflows.
#pragma once

#include <cstdint>

namespace platform {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerMs = 10'000;

// Ticks since an arbitrary fixed point; never goes backwards.
int64_t QueryPerformanceCounter();
constexpr int64_t QueryPerformanceFrequency() { return kTicksPerSecond; }

// value * num / den, rounded toward zero, saturated to the int64 range; den 0 gives 0.
int64_t MulDiv64(int64_t value, int64_t num, int64_t den);
// a + b and a - b, saturated to the int64 range instead of wrapping.
int64_t TickAdd(int64_t a, int64_t b);
int64_t TickSub(int64_t a, int64_t b);

}  // namespace platform
