/*
 * Checks the tick clock and its overflow-safe arithmetic, then WaitableTimer.
 * QueryPerformanceCounter counts 100 ns ticks at a fixed frequency, and MulDiv64, TickAdd and
 * TickSub clamp at the int64 limits rather than wrap. The timer tests arm relative, negative and
 * absolute due times and wait with millisecond timeouts.
 */
#include "platform/os/PerfCounter.h"

#include <cstdint>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "platform/os/WaitableTimer.h"

namespace platform {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(PerfCounter, MonotonicIn100nsTicks) {
  // A frequency of 10'000'000 per second makes one tick 100 ns, so kTicksPerMs ticks are one
  // millisecond.
  EXPECT_EQ(QueryPerformanceFrequency(), 10'000'000);
  const int64_t a = QueryPerformanceCounter();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int64_t b = QueryPerformanceCounter();
  EXPECT_GE(b - a, 20 * kTicksPerMs);
  // sleep_for waits at least the given time, so only the lower bound is firm; the upper bound is
  // wide to allow for a loaded machine.
  EXPECT_LT(b - a, 5000 * kTicksPerMs);
}

TEST(PerfCounter, ArithmeticNeverOverflows) {
  struct {
    int64_t v, num, den, want;
  } muldiv[] = {
      {3, 10'000'000, 3, 10'000'000},
      {kMax / 2, 10'000'000, 10'000'000, kMax / 2},  // product far beyond 64 bits
      {kMax, 3, 2, kMax},                            // saturated
      {kMin, 3, 2, kMin},
      {-7, 1, 2, -3},  // toward zero
      {5, 1, 0, 0},
  };
  // From the table: the quotient rounds toward zero (-7 / 2 gives -3), clamps to kMax or kMin when
  // it does not fit, and a zero divisor gives 0.
  for (const auto& c : muldiv) EXPECT_EQ(MulDiv64(c.v, c.num, c.den), c.want) << c.v << "*" << c.num << "/" << c.den;

  struct {
    int64_t a, b, sum, diff;
  } addsub[] = {
      {1, 2, 3, -1},          {kMax, 1, kMax, kMax - 1},  {kMin, -1, kMin, kMin + 1},
      {kMax, kMin, -1, kMax}, {-5, kMax, kMax - 5, kMin},
  };
  for (const auto& c : addsub) {
    // kMax + kMin is exactly -1, but -5 - kMax would be kMin - 4 and so clamps to kMin; likewise
    // kMax - kMin clamps to kMax.
    EXPECT_EQ(TickAdd(c.a, c.b), c.sum) << c.a << "+" << c.b;
    EXPECT_EQ(TickSub(c.a, c.b), c.diff) << c.a << "-" << c.b;
  }
}

TEST(WaitableTimer, RelativeAndAbsoluteDueTimes) {
  WaitableTimer timer;
  int64_t t0 = QueryPerformanceCounter();
  // Long enough that a loaded machine cannot pass it before the first look.
  timer.SetRelative(200 * kTicksPerMs);
  EXPECT_FALSE(timer.Wait(0));
  EXPECT_TRUE(timer.Wait(5000));
  EXPECT_GE(QueryPerformanceCounter() - t0, 200 * kTicksPerMs);
  EXPECT_FALSE(timer.Wait(0));  // auto-reset: consumed

  // The kernel's convention: a negative due time is relative.
  t0 = QueryPerformanceCounter();
  timer.Set(-20 * kTicksPerMs);
  EXPECT_TRUE(timer.Wait(5000));
  EXPECT_GE(QueryPerformanceCounter() - t0, 20 * kTicksPerMs);

  // An absolute tick already passed fires at once.
  timer.SetAbsolute(QueryPerformanceCounter() - kTicksPerSecond);
  EXPECT_TRUE(timer.Wait(0));
  // Far future: the wait times out.
  timer.SetAbsolute(TickAdd(QueryPerformanceCounter(), kMax));
  // TickAdd clamps, so adding kMax gives the farthest due time instead of wrapping into the past;
  // a 20 ms wait must then time out.
  EXPECT_FALSE(timer.Wait(20));
}

TEST(WaitableTimer, ManualResetStaysSignalled) {
  WaitableTimer manual(true);
  // A due time of zero fires at once; a manual-reset timer then stays signalled, so a second
  // zero-timeout Wait also succeeds until it is re-armed.
  manual.SetRelative(0);
  EXPECT_TRUE(manual.Wait(1000));
  EXPECT_TRUE(manual.Wait(0));
  manual.SetRelative(kTicksPerSecond * 100);  // re-arming clears the signal
  EXPECT_FALSE(manual.Wait(0));
}

TEST(WaitableTimer, ReArmFromAnotherThreadWakesWaiter) {
  WaitableTimer timer;
  std::thread arm([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    timer.SetRelative(0);
  });
  // With INFINITE there is no timeout to fall back on: the Set made on the other thread must wake
  // a Wait already in progress.
  EXPECT_TRUE(timer.Wait(INFINITE));
  arm.join();
}

}  // namespace
}  // namespace platform
