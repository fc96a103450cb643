#include "platform/os/Event.h"

#include <atomic>
#include <chrono>
#include <iterator>
#include <latch>
#include <thread>

#include <gtest/gtest.h>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

TEST(Event, AutoResetReleasesOneWaitManualStays) {
  struct Case {
    bool manual;
    bool initial;
    bool first, second;  // results of two zero-time waits
  } cases[] = {
      {false, true, true, false},
      {true, true, true, true},
      {false, false, false, false},
      {true, false, false, false},
  };
  for (const Case& c : cases) {
    Event e(c.manual, c.initial);
    EXPECT_EQ(e.Wait(0), c.first) << c.manual << c.initial;
    EXPECT_EQ(e.Wait(0), c.second) << c.manual << c.initial;
  }
  Event manual(true, true);
  manual.Reset();
  EXPECT_FALSE(manual.Wait(0));
}

TEST(Event, TimedWaitTimesOutAndSetReleasesWaiter) {
  Event e;
  auto t0 = Clock::now();
  EXPECT_FALSE(e.Wait(50));
  EXPECT_GE(MsSince(t0), 45);

  t0 = Clock::now();  // before the setter starts, so the bound holds however threads are scheduled
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    e.Set();
  });
  EXPECT_TRUE(e.Wait(INFINITE));
  EXPECT_GE(MsSince(t0), 30);
  setter.join();
  EXPECT_FALSE(e.Wait(0));  // consumed
}

TEST(Event, ManualResetReleasesAllWaiters) {
  Event e(true, false);
  std::atomic<int> released{0};
  std::thread waiters[4];
  // Every waiter is running and has seen the event unset before it is set.
  std::latch ready(std::size(waiters) + 1);
  for (auto& w : waiters) {
    w = std::thread([&] {
      EXPECT_FALSE(e.Wait(0));
      ready.arrive_and_wait();
      if (e.Wait(5000)) ++released;
    });
  }
  ready.arrive_and_wait();
  e.Set();
  for (auto& w : waiters) w.join();
  EXPECT_EQ(released, 4);
}

}  // namespace
}  // namespace platform
