/*
 * Tests CThreadBase through CTestThread, whose threadProc reads messages with GetMsg until it
 * returns false, records the parameters of kMsgRecord and calls CompleteMsg after every message so
 * a SendMsg caller is released. With a gate set, threadProc instead waits and returns without
 * reading its queue, which checks that Send and Stop do not hang on a thread that never reads. The
 * tests cover restart, delivery order of posts made right after Start, full-width parameters, and
 * failing posts on a thread that is stopped or was never started.
 */
#include "kit/ThreadBase.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/ThreadMessages.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT kMsgRecord = 0x8001;
constexpr UINT kMsgSlow = 0x8002;
// Handled by neither branch of threadProc, so only CompleteMsg runs for it.
constexpr UINT kMsgUnknown = 0x8fff;

// Records every message; kMsgSlow takes a while. A gate, when given, holds the
// thread before it reads any message; it then returns without reading more.
class CTestThread : public CThreadBase {
 public:
  CTestThread() : CThreadBase("TestThread") {}
  ~CTestThread() override { Stop(); }

  std::mutex mutex;
  std::vector<WPARAM> received;
  std::atomic<bool> slowDone{false};
  platform::Event* gate = nullptr;
  // Set just before threadProc returns on either path, so a test can wait until the thread's work
  // is over.
  platform::Event returned{true, false};

 protected:
  // param is the value given to Start; it is added to each recorded wParam, so Start(1000) records
  // 1000 + i for the post of i.
  DWORD threadProc(uintptr_t param) override {
    if (gate) {
      gate->Wait();
      returned.Set();
      return 7;
    }
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    while (GetMsg(&msg, &wParam, &lParam)) {
      if (msg == kMsgRecord) {
        // The lock is needed because a test may read received while the thread still runs.
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back(wParam + param);
      } else if (msg == kMsgSlow) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        slowDone = true;
      }
      // Runs for every message, known or not, so any SendMsg waiting on it returns.
      CompleteMsg(lParam);
    }
    returned.Set();
    return 0;
  }
};

TEST(CThreadBase, StartStopRestart) {
  CTestThread t;
  EXPECT_EQ(t.GetThreadId(), 0u);
  EXPECT_STREQ(t.GetName(), "TestThread");
  EXPECT_FALSE(t.Stop());
  ASSERT_TRUE(t.Start());
  const DWORD first = t.GetThreadId();
  EXPECT_NE(first, 0u);
  // Start on a running worker ends it first.
  ASSERT_TRUE(t.Start());
  EXPECT_NE(t.GetThreadId(), first);
  // After the restart the first thread has ended and no longer has a message queue.
  EXPECT_FALSE(platform::HasMessageQueue(first));
  EXPECT_TRUE(t.Stop());
  EXPECT_FALSE(t.Stop());
  ASSERT_TRUE(t.Start());
  EXPECT_TRUE(t.PostMsg(kMsgRecord, 1));
  EXPECT_TRUE(t.Stop());
  EXPECT_FALSE(t.PostMsg(kMsgRecord, 2));
}

TEST(CThreadBase, PostsRightAfterStartAreDeliveredInOrder) {
  for (int round = 0; round < 20; ++round) {
    CTestThread t;
    ASSERT_TRUE(t.Start(1000));
    for (WPARAM i = 0; i < 50; ++i) ASSERT_TRUE(t.PostMsg(kMsgRecord, i));
    ASSERT_TRUE(t.Stop());  // WM_QUIT comes after them
    // Read without the mutex because the test treats the thread as finished once Stop has
    // returned.
    ASSERT_EQ(t.received.size(), 50u);
    for (WPARAM i = 0; i < 50; ++i) EXPECT_EQ(t.received[i], 1000 + i);
  }
}

TEST(CThreadBase, ParametersArePointerSized) {
  CTestThread t;
  ASSERT_TRUE(t.Start());
  // On a 32-bit build the cast itself truncates, so the test checks that the parameter keeps the
  // full width of WPARAM.
  const WPARAM big = static_cast<WPARAM>(0xFEDCBA9876543210ull);
  ASSERT_TRUE(t.SendMsg(kMsgRecord, big));
  std::lock_guard<std::mutex> lock(t.mutex);
  ASSERT_EQ(t.received.size(), 1u);
  EXPECT_EQ(t.received[0], big);
}

TEST(CThreadBase, SendReturnsAfterHandlingAlsoForUnknownIds) {
  CTestThread t;
  ASSERT_TRUE(t.Start());
  EXPECT_TRUE(t.SendMsg(kMsgSlow, 0));
  EXPECT_TRUE(t.slowDone);
  EXPECT_TRUE(t.SendMsg(kMsgUnknown, 0));
  t.Stop();
  // Not started or stopped: the post fails and nothing waits.
  CTestThread never;
  const auto t0 = Clock::now();
  EXPECT_FALSE(never.SendMsg(kMsgRecord, 0));
  EXPECT_FALSE(t.SendMsg(kMsgRecord, 0));
  // Both refused sends together must take well under a second, showing neither waited for a reply.
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(1));
}

TEST(CThreadBase, SendReturnsWhenThreadEndsWithMessageQueued) {
  platform::Event gate;
  CTestThread t;
  t.gate = &gate;
  ASSERT_TRUE(t.Start());
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    t.SendMsg(kMsgRecord, 1);
    sent = true;
  });
  // Gives the sender time to block; the gated thread never reads its queue, so the send stays
  // pending.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(sent);
  gate.Set();  // the thread returns without reading its queue
  sender.join();
  EXPECT_TRUE(sent);
  EXPECT_TRUE(t.Stop());
}

TEST(CThreadBase, StopAfterThreadProcReturnedIsImmediate) {
  platform::Event gate(true, true);
  CTestThread t;
  t.gate = &gate;
  ASSERT_TRUE(t.Start());
  // Waiting on returned makes sure threadProc has ended before Stop is timed, so Stop only has to
  // collect a finished thread.
  ASSERT_TRUE(t.returned.Wait(5000));
  const auto t0 = Clock::now();
  EXPECT_TRUE(t.Stop());
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(500));
  EXPECT_FALSE(t.Stop());
}

}  // namespace
