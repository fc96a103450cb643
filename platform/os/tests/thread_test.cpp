/*
 * Tests the Thread wrapper. The body sees the same id that Id() reports, and Join returns the
 * body's result. Start is refused while a thread runs but works again after Join. Deleting the
 * object from its own body lets that body finish. Join on a thread never started returns 0 at
 * once.
 */
#include "platform/os/Thread.h"

#include <atomic>
#include <set>

#include <gtest/gtest.h>

#include "platform/os/Event.h"

namespace platform {
namespace {

TEST(Thread, IdsAreSmallDistinctAndSeenByTheBody) {
  std::set<DWORD> ids;
  // Each Thread lives for one pass only, so the set gathers the ids of eight separate threads.
  for (int i = 0; i < 8; ++i) {
    Thread t;
    std::atomic<DWORD> seen{0};
    ASSERT_TRUE(t.Start([&]() -> DWORD {
      seen = GetCurrentThreadId();
      return 40 + static_cast<DWORD>(i);
    }));
    EXPECT_EQ(t.Join(), 40u + static_cast<DWORD>(i));
    EXPECT_EQ(seen, t.Id());
    EXPECT_NE(t.Id(), 0u);
    EXPECT_NE(t.Id(), GetCurrentThreadId());
    ids.insert(t.Id());
  }
  // All eight ids must differ, so each run got its own thread.
  EXPECT_EQ(ids.size(), 8u);
  // Upper bound that checks the ids stay small numbers.
  EXPECT_LT(*ids.rbegin(), 100000u);
}

TEST(Thread, StartTwiceRefusedRestartAfterJoinWorks) {
  Thread t;
  Event release;
  // The body blocks on release, so the thread is surely still running when the second Start is
  // tried.
  ASSERT_TRUE(t.Start([&]() -> DWORD { return release.Wait() ? 1 : 0; }));
  EXPECT_FALSE(t.Start([]() -> DWORD { return 2; }));
  EXPECT_FALSE(t.Ended());
  const DWORD first = t.Id();
  // Only now can the first body return 1, so Join below cannot finish before this.
  release.Set();
  EXPECT_EQ(t.Join(), 1u);
  EXPECT_TRUE(t.Ended());
  ASSERT_TRUE(t.Start([]() -> DWORD { return 2; }));
  EXPECT_NE(t.Id(), first);
  EXPECT_EQ(t.Join(), 2u);
}

TEST(Thread, ObjectDestroyedByItsOwnBodyLetsTheThreadGoOn) {
  Event go, done;
  auto* t = new Thread;
  ASSERT_TRUE(t->Start([&, t]() -> DWORD {
    go.Wait();
    delete t;  // neither waits for itself nor aborts
    done.Set();
    return 0;
  }));
  go.Set();
  // Bounded wait: if deleting the object from its own body blocked or aborted the thread, done
  // would never be set.
  EXPECT_TRUE(done.Wait(5000));
}

TEST(Thread, JoinWithoutThreadReturnsAtOnce) {
  Thread t;
  // With no thread ever started, both Join and Id report 0.
  EXPECT_EQ(t.Join(), 0u);
  EXPECT_EQ(t.Id(), 0u);
}

}  // namespace
}  // namespace platform
