/*
 * Tests NamedLock across threads and forked processes, each inside a fresh runtime folder from
 * ScopedRuntimeDir. A lock requires CreateNamedMutex first and excludes other holders in the same
 * process or another one. It is freed when its holder dies, and a wait gives up once the
 * descriptor passed to SetNamedLockWaitsEnd becomes readable.
 */
#include "platform/os/NamedMutex.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tests/ChildProcess.h"
#include "tests/ScopedRuntimeDir.h"

namespace {

using platform::NamedLock;

TEST(NamedMutex, MissingMutexGivesNoLock) {
  qvtest::ScopedRuntimeDir dir;
  // Before CreateNamedMutex neither Lock nor TryLock obtains the lock, and Lock returns instead of
  // waiting.
  EXPECT_FALSE(NamedLock::Lock("M").held());
  EXPECT_FALSE(NamedLock::TryLock("M").held());
  ASSERT_TRUE(platform::CreateNamedMutex("M"));
  EXPECT_TRUE(NamedLock::Lock("M").held());
}

TEST(NamedMutex, TwoThreadsOfOneProcessExcludeEachOther) {
  qvtest::ScopedRuntimeDir dir;
  ASSERT_TRUE(platform::CreateNamedMutex("M"));
  NamedLock first = NamedLock::Lock("M");
  ASSERT_TRUE(first.held());
  EXPECT_FALSE(NamedLock::TryLock("M").held());

  std::atomic<bool> got{false};
  std::thread other([&] {
    NamedLock second = NamedLock::Lock("M");
    got = second.held();
  });
  // The 100 ms pause only makes it likely that the other thread is already blocked; the real check
  // is that got stays false.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(got) << "the second thread waits";
  first.Unlock();
  other.join();
  EXPECT_TRUE(got);
}

TEST(NamedMutex, ExcludesAnotherProcessAndAKilledHolderReleases) {
  qvtest::ScopedRuntimeDir dir;
  ASSERT_TRUE(platform::CreateNamedMutex("M"));
  qvtest::ForkSignal holding, release;
  pid_t child = qvtest::ForkChild([&] {
    NamedLock lock = NamedLock::Lock("M");
    if (!lock.held()) return 1;
    holding.Signal();
    release.Wait();
    lock.Unlock();
    return 0;
  });
  ASSERT_TRUE(holding.Wait());
  EXPECT_FALSE(NamedLock::TryLock("M").held());
  release.Signal();
  EXPECT_EQ(qvtest::WaitChild(child), 0);
  // The lock the child let go before exiting is free again for this process.
  EXPECT_TRUE(NamedLock::TryLock("M").held());

  // A holder killed while it holds the lock leaves it free.
  qvtest::ForkSignal holding2;
  child = qvtest::ForkChild([&] {
    NamedLock lock = NamedLock::Lock("M");
    if (!lock.held()) return 1;
    holding2.Signal();
    for (;;) ::pause();
  });
  ASSERT_TRUE(holding2.Wait());
  EXPECT_FALSE(NamedLock::TryLock("M").held());
  ::kill(child, SIGKILL);
  // WaitChild reports a death by signal as the negated signal number.
  EXPECT_EQ(qvtest::WaitChild(child), -SIGKILL);
  EXPECT_TRUE(NamedLock::Lock("M").held());
}

TEST(NamedMutex, WaitsEndWithoutTheLockOnceTheProcessIsToEnd) {
  qvtest::ScopedRuntimeDir dir;
  ASSERT_TRUE(platform::CreateNamedMutex("M"));
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  platform::UniqueFd endRead(fds[0]), endWrite(fds[1]);
  // The descriptor is installed before any wait. The Restore destructor resets it to -1 so later
  // tests wait normally, even when an ASSERT returns early.
  platform::SetNamedLockWaitsEnd(endRead.get());
  struct Restore {
    ~Restore() { platform::SetNamedLockWaitsEnd(-1); }
  } restore;

  // Each round: another thread waits while this one holds the lock, then
  // either the lock is let go or the end comes.
  for (const bool end : {false, true}) {
    SCOPED_TRACE(end ? "the end comes" : "the lock is let go");
    NamedLock holder = NamedLock::Lock("M");
    ASSERT_TRUE(holder.held());
    NamedLock got;
    std::atomic<bool> done{false};
    std::thread waiter([&] {
      got = NamedLock::Lock("M");
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done) << "the wait did not wait";
    const auto t0 = std::chrono::steady_clock::now();
    // Writing a byte makes the end descriptor readable, which must end the waiter's wait as
    // abandoned rather than with the lock.
    if (end)
      ASSERT_EQ(::write(endWrite.get(), "x", 1), 1);
    else
      holder.Unlock();
    waiter.join();
    // Either event must end the wait within a second.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(got.held(), !end);
    EXPECT_EQ(got.abandoned(), end);
  }
  // Once the end has come, a wait ends at once; a free mutex is still taken.
  NamedLock holder = NamedLock::Lock("M");
  ASSERT_TRUE(holder.held());
  // The byte is never read back, so the end stays in force, and a wait for a held mutex returns
  // abandoned at once.
  EXPECT_TRUE(NamedLock::Lock("M").abandoned());
  holder.Unlock();
  NamedLock free = NamedLock::Lock("M");
  EXPECT_TRUE(free.held());
  EXPECT_FALSE(free.abandoned());
}

TEST(NamedMutex, ManyLocksLeaveNoDescriptorBehind) {
  qvtest::ScopedRuntimeDir dir;
  ASSERT_TRUE(platform::CreateNamedMutex("M"));
  const int before = qvtest::OpenFdCount();
  // 5000 rounds would exhaust a common descriptor limit if each lock left one open.
  for (int i = 0; i < 5000; ++i) {
    NamedLock lock = NamedLock::Lock("M");
    ASSERT_TRUE(lock.held());
  }
  EXPECT_EQ(qvtest::OpenFdCount(), before);
}

}  // namespace
