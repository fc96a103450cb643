/*
 * Tests the per-thread message queues: PostThreadMessage to a thread id, GetMessage, PeekMessage
 * with range filters, EnsureMessageQueue and HasMessageQueue. A post may carry a free function for
 * its lParam. Payload's destructor counts frees, showing each payload is freed once, whether the
 * post fails, the message is still queued at thread end, or the receiver frees it.
 */
#include "platform/os/ThreadMessages.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/os/Event.h"
#include "platform/os/Thread.h"

namespace platform {
namespace {

// A payload that counts its frees, so a leak or a double free shows.
std::atomic<int> g_freed{0};
struct Payload {
  int value;
  // One counter shared by all tests; the tests that read it reset it first.
  ~Payload() { ++g_freed; }
};
// Has the shape of the free function a post takes; it deletes the Payload that lParam points to.
void FreePayload(const ThreadMessage& m) { delete reinterpret_cast<Payload*>(m.lParam); }
LPARAM NewPayload(int v) { return reinterpret_cast<LPARAM>(new Payload{v}); }

TEST(ThreadMessages, PostGetPeekKeepOrderAndFilter) {
  EnsureMessageQueue();
  const DWORD self = GetCurrentThreadId();
  ASSERT_TRUE(PostThreadMessage(self, WM_APP + 1, 10, 0));
  ASSERT_TRUE(PostThreadMessage(self, WM_APP + 2, 20, 0));
  ASSERT_TRUE(PostThreadMessage(self, WM_APP + 3, 30, 0));

  // PeekMessage takes a low and a high message bound, where 0 and 0 admit any message, and whether
  // to remove the match.
  ThreadMessage m;
  // Looking does not remove; a filter skips older messages outside it.
  ASSERT_TRUE(PeekMessage(&m, 0, 0, false));
  EXPECT_EQ(m.message, WM_APP + 1);
  // Removes message 2 out of order, while message 1 stays first.
  ASSERT_TRUE(PeekMessage(&m, WM_APP + 2, WM_APP + 2, true));
  EXPECT_EQ(m.wParam, 20u);
  EXPECT_FALSE(PeekMessage(&m, WM_APP + 2, WM_APP + 2, false));

  // GetMessage returns 1 for a regular message.
  ASSERT_EQ(GetMessage(&m), 1);
  EXPECT_EQ(m.message, WM_APP + 1);
  ASSERT_EQ(GetMessage(&m), 1);
  EXPECT_EQ(m.message, WM_APP + 3);
  EXPECT_FALSE(PeekMessage(&m, 0, 0, false));
}

TEST(ThreadMessages, ParametersArePointerSized) {
  EnsureMessageQueue();
  // All bits set but the lowest few, so any cut to 32 bits would show.
  const WPARAM big = static_cast<WPARAM>(~uintptr_t{0} - 5);
  ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_APP, big, big - 1));
  ThreadMessage m;
  ASSERT_EQ(GetMessage(&m), 1);
  EXPECT_EQ(m.wParam, big);
  EXPECT_EQ(m.lParam, big - 1);
}

TEST(ThreadMessages, QuitEndsGetMessageAndWorkerSeesPostsMadeRightAfterStart) {
  std::atomic<int> sum{0};
  Thread t;
  ASSERT_TRUE(t.Start([&]() -> DWORD {
    ThreadMessage m;
    while (GetMessage(&m) > 0) sum += static_cast<int>(m.wParam);
    // The loop ends on a result not above 0; m then holds the WM_QUIT, whose code becomes the
    // thread's result.
    return static_cast<DWORD>(m.message);
  }));
  // No handshake: the queue exists from Start on.
  for (int i = 1; i <= 100; ++i) ASSERT_TRUE(PostThreadMessage(t.Id(), WM_APP, static_cast<WPARAM>(i), 0));
  ASSERT_TRUE(PostThreadMessage(t.Id(), WM_QUIT, 0, 0));
  EXPECT_EQ(t.Join(), WM_QUIT);
  // 1 + 2 + ... + 100 is 5050, so every post arrived.
  EXPECT_EQ(sum, 5050);
}

TEST(ThreadMessages, FailedPostsAndClosedQueuesFreeTheirPayloads) {
  g_freed = 0;
  // Unknown thread.
  EXPECT_FALSE(PostThreadMessage(0, WM_APP, 0, NewPayload(1), FreePayload));
  // Neither 0 nor this high id names a live thread; each failed post still frees its payload.
  EXPECT_FALSE(PostThreadMessage(0x7FFFFFF0u, WM_APP, 0, NewPayload(2), FreePayload));
  EXPECT_EQ(g_freed, 2);

  // Messages still queued when the thread ends are dropped; a post after the end fails.
  Event release;
  Thread t;
  ASSERT_TRUE(t.Start([&]() -> DWORD {
    release.Wait();
    return 0;
  }));
  const DWORD id = t.Id();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(PostThreadMessage(id, WM_APP, 0, NewPayload(i), FreePayload));
  // Queued payloads are not freed while the thread runs: the count is still 2.
  EXPECT_EQ(g_freed, 2);
  release.Set();
  t.Join();
  // All five queued payloads were freed when the thread ended, bringing the count to 7.
  EXPECT_EQ(g_freed, 7);
  EXPECT_FALSE(HasMessageQueue(id));
  EXPECT_FALSE(PostThreadMessage(id, WM_APP, 0, NewPayload(9), FreePayload));
  // The post to the ended thread fails and frees its payload.
  EXPECT_EQ(g_freed, 8);
}

TEST(ThreadMessages, ForeignThreadGetsQueueLazilyAndLosesItAtExit) {
  g_freed = 0;
  std::atomic<DWORD> id{0};
  Event ready, posted;
  std::thread foreign([&] {
    const DWORD self = GetCurrentThreadId();
    // A thread not started by Thread has no queue until EnsureMessageQueue.
    EXPECT_FALSE(HasMessageQueue(self));
    EnsureMessageQueue();
    id = self;
    ready.Set();
    posted.Wait();
    ThreadMessage m;
    ASSERT_EQ(GetMessage(&m), 1);
    FreePayload(m);  // the receiver owns a delivered payload
  });
  ready.Wait();
  ASSERT_TRUE(PostThreadMessage(id, WM_APP, 0, NewPayload(1), FreePayload));
  ASSERT_TRUE(PostThreadMessage(id, WM_APP, 0, NewPayload(2), FreePayload));  // never read
  posted.Set();
  foreign.join();
  // One payload was freed by the receiver and the unread one when the thread's queue went away at
  // exit.
  EXPECT_EQ(g_freed, 2);
  EXPECT_FALSE(PostThreadMessage(id, WM_APP, 0, NewPayload(3), FreePayload));
  EXPECT_EQ(g_freed, 3);
}

}  // namespace
}  // namespace platform
