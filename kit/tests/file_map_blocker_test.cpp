/*
 * Tests CFileMapBlocker, a scoped lock chosen by index whose lock files are named by
 * kFileMapMutexNames in the runtime folder. Before CreateFileMapMutexes it locks nothing. Once the
 * files exist, it excludes other threads and other processes, a holder that dies frees the lock,
 * and repeated use leaves no descriptors open. Contender takes a blocker on its own thread so a
 * test can see whether that thread got through in time.
 */
#include "kit/FileMapBlocker.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "tests/ChildProcess.h"
#include "tests/TestEnv.h"

namespace {

using namespace std::chrono_literals;

// Takes a blocker on `index` in its own thread; the test asks whether it got
// through within a time. The thread is joined on destruction, so the test
// releases any holder before the contender goes.
class Contender {
 public:
  // The blocker lives only inside the lambda, so it is released as soon as entered_ is set.
  explicit Contender(int index)
      : thread_([this, index] {
          CFileMapBlocker blocker(index);
          entered_ = true;
        }) {}
  // The join waits for the blocker to be acquired, so a lock still held at this point would hang
  // the test.
  ~Contender() {
    if (thread_.joinable()) thread_.join();
  }
  // Polls every 2 ms until the thread has entered or the time runs out, and returns the final
  // state.
  bool EnteredWithin(std::chrono::milliseconds ms) {
    auto end = std::chrono::steady_clock::now() + ms;
    while (!entered_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
    return entered_;
  }

 private:
  // entered_ is declared before thread_, so it is initialised before the thread that writes it
  // starts.
  std::atomic<bool> entered_{false};
  std::thread thread_;
};

TEST(FileMapBlocker, NamesAndWithoutMutexesNothingBlocks) {
  EXPECT_STREQ(kFileMapMutexNames[FILEMAP_MTX_BODY], "FMB_BODY_MTX");
  EXPECT_STREQ(kFileMapMutexNames[FILEMAP_MTX_CACHE], "FMB_CACH_MTX");
  EXPECT_STREQ(kFileMapMutexNames[FILEMAP_MTX_ENCODER], "FMB_ENCO_MTX");

  qvtest::ScopedRuntimeDir dir;
  CFileMapBlocker outer(FILEMAP_MTX_BODY);
  // Without CreateFileMapMutexes the second blocker on the same index passes at once, and so does
  // the other thread.
  CFileMapBlocker inner(FILEMAP_MTX_BODY);  // would deadlock if it locked anything
  Contender other(FILEMAP_MTX_BODY);
  EXPECT_TRUE(other.EnteredWithin(2000ms));
  WaitAllFileMapMutexes();
}

TEST(FileMapBlocker, CreatedInOneProcessLockedAcrossProcesses) {
  qvtest::ScopedRuntimeDir dir;
  qvtest::ForkSignal holding, release;
  pid_t child = qvtest::ForkChild([&] {
    // The child creates the lock files itself, so the parent must find them in the shared runtime
    // folder.
    CreateFileMapMutexes();
    {
      CFileMapBlocker blocker(FILEMAP_MTX_BODY);
      holding.Signal();
      release.Wait();
    }
    return 0;  // the creator ends; its lock files stay for a peer that still uses them
  });
  ASSERT_TRUE(holding.Wait());
  for (const char* name : kFileMapMutexNames) {
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/" + name)) << name;
  }
  {
    Contender other(FILEMAP_MTX_BODY);
    // 150 ms with no entry shows the lock held in another process blocks this thread.
    EXPECT_FALSE(other.EnteredWithin(150ms)) << "the other process holds it";
    { CFileMapBlocker encoder(FILEMAP_MTX_ENCODER); }  // other indexes are free
    release.Signal();
    // Once the child leaves its scope, the waiting thread gets through.
    EXPECT_TRUE(other.EnteredWithin(5000ms));
  }
  EXPECT_EQ(qvtest::WaitChild(child), 0);
  WaitAllFileMapMutexes();
}

TEST(FileMapBlocker, TwoThreadsExcludeEachOther) {
  qvtest::ScopedRuntimeDir dir;
  CreateFileMapMutexes();
  auto holder = std::make_unique<CFileMapBlocker>(FILEMAP_MTX_ENCODER);
  Contender other(FILEMAP_MTX_ENCODER);
  EXPECT_FALSE(other.EnteredWithin(150ms));
  holder.reset();
  EXPECT_TRUE(other.EnteredWithin(5000ms));
}

TEST(FileMapBlocker, AHolderThatDiedLeavesItFree) {
  qvtest::ScopedRuntimeDir dir;
  CreateFileMapMutexes();
  qvtest::ForkSignal holding;
  pid_t child = qvtest::ForkChild([&] {
    CFileMapBlocker blocker(FILEMAP_MTX_CACHE);
    holding.Signal();
    for (;;) ::pause();
    return 0;
  });
  ASSERT_TRUE(holding.Wait());
  Contender other(FILEMAP_MTX_CACHE);
  EXPECT_FALSE(other.EnteredWithin(100ms));
  ::kill(child, SIGKILL);
  EXPECT_EQ(qvtest::WaitChild(child), -SIGKILL);
  // The lock taken by the killed child must count as free to the next taker.
  EXPECT_TRUE(other.EnteredWithin(5000ms)) << "abandoned counts as taken";
  WaitAllFileMapMutexes();
}

TEST(FileMapBlocker, ManyAccessesLeaveTheDescriptorCountUnchanged) {
  qvtest::ScopedRuntimeDir dir;
  CreateFileMapMutexes();
  const int before = qvtest::OpenFdCount();
  // 10000 acquisitions cycle through indexes 0, 1 and 2. Any descriptor left open by one of them
  // would change the count.
  for (int i = 0; i < 10000; ++i) {
    CFileMapBlocker blocker(i % 3);
  }
  EXPECT_EQ(qvtest::OpenFdCount(), before);
}

}  // namespace
