/*
 * Tests ThreadChecker: the first thread to call Check binds the object, and Detach lets the next
 * caller bind it. A Check from another thread aborts, naming the object, only when
 * QV_THREAD_CHECKS_ON is defined.
 */
#include "platform/os/ThreadChecker.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ThreadChecker, TheFirstThreadToCheckOwnsTheObject) {
  platform::ThreadChecker checker("Owned");
  std::thread([&] { checker.Check(); }).join();
  // A later hand-over is explicit.
  checker.Detach();
  checker.Check();
  checker.Check();
}

#if defined(QV_THREAD_CHECKS_ON)
TEST(ThreadCheckerDeathTest, AnotherThreadAbortsNamingTheObject) {
  // The threadsafe style re-runs the binary for the death test, which this statement needs because
  // it starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        platform::ThreadChecker checker("CQuorvanD3D");
        checker.Check();
        std::thread([&] { checker.Check(); }).join();
      },
      "thread check failed: CQuorvanD3D");
}
#else
TEST(ThreadChecker, ReleaseBuildsCheckNothing) {
  platform::ThreadChecker checker("Unchecked");
  checker.Check();
  std::thread([&] { checker.Check(); }).join();
  // Without checks the class holds no data, so its size is one byte.
  static_assert(sizeof(platform::ThreadChecker) == 1);
}
#endif

}  // namespace
