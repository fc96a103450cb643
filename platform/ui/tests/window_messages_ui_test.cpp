/*
 * Checks window messages posted by id, and who frees each message's attached block. The cases are
 * a refused post, a window destroyed with messages still queued, a block freed after handling or
 * taken by the handler, and a drop hook. Further cases cover posts from another thread arriving in
 * order, and window ids together with the main-window id. liveBlocks counts living CountedBlocks,
 * so any leak or early free shows up as a wrong count. Receiver records each message and, when
 * told to, keeps its block.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ui/WindowMessages.h"
#include "platform/ui/tests/support/UiTestKit.h"

using namespace platform::ui;
using platform::ui::test::Pump;
using platform::ui::test::RecorderWindow;
using platform::ui::test::RunUntil;
using platform::ui::test::TestApp;

namespace {

// Atomic because poster threads create blocks while the test thread reads the count.
std::atomic<int> liveBlocks{0};

struct CountedBlock {
  explicit CountedBlock(int v) : value(v) { ++liveBlocks; }
  ~CountedBlock() { --liveBlocks; }
  int value;
};

MessageBlock Counted(int v) { return MessageBlock::Own(std::make_unique<CountedBlock>(v)); }

// Keeps what reaches it, and the blocks too once told to.
class Receiver : public RecorderWindow<> {
 public:
  bool takeBlocks = false;
  std::vector<std::unique_ptr<CountedBlock>> taken;

 protected:
  // Take moves the block out of the message. A block left in place is gone by the time the
  // handling ends, as the tests below check.
  Posted Record(AppMessage& msg) override {
    if (takeBlocks) taken.push_back(msg.block.Take<CountedBlock>());
    return RecorderWindow::Record(msg);
  }
};

class WindowMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    // Reset for each test, so counts left over from an earlier test do not leak into this one.
    liveBlocks = 0;
  }
};

TEST_F(WindowMessages, PostingToAGoneWindowFailsAndFreesTheBlock) {
  WindowId id;
  {
    Receiver r;
    id = r.Id();
    ASSERT_NE(id, 0);
  }
  // A refused post frees its block at once. The same happens for a destroyed window's id and for
  // id 0.
  EXPECT_FALSE(PostWindowMessage(id, 0x8001, 0, 0, Counted(1)));
  EXPECT_EQ(liveBlocks, 0);
  EXPECT_FALSE(PostWindowMessage(0, 0x8001, 0, 0, Counted(2)));
  EXPECT_EQ(liveBlocks, 0);
}

TEST_F(WindowMessages, QueuedMessagesOfAWindowThatGoesAreFreed) {
  auto r = std::make_unique<Receiver>();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(PostWindowMessage(r->Id(), 0x8002, i, 0, Counted(i)));
  EXPECT_EQ(liveBlocks, 5);
  // Destroying the window frees all five queued blocks without any pump.
  r.reset();
  EXPECT_EQ(liveBlocks, 0);
  Pump();  // nothing left to deliver to the dead window
}

TEST_F(WindowMessages, BlockIsFreedAfterHandlingUnlessTaken) {
  Receiver r;
  ASSERT_TRUE(PostWindowMessage(r.Id(), 0x8006, 7, 9, Counted(1)));
  // Waits for the exact count instead of a single Pump.
  ASSERT_TRUE(RunUntil([&] { return r.posted.size() == 1; }, 5000));
  EXPECT_EQ(r.posted[0].wParam, 7u);
  EXPECT_EQ(liveBlocks, 0);

  r.takeBlocks = true;
  ASSERT_TRUE(PostWindowMessage(r.Id(), 0x8006, 0, 0, Counted(42)));
  ASSERT_TRUE(RunUntil([&] { return r.posted.size() == 2; }, 5000));
  ASSERT_EQ(r.taken.size(), 1u);
  ASSERT_NE(r.taken[0], nullptr);
  EXPECT_EQ(r.taken[0]->value, 42);
  // The taken block lives on in `taken` until that vector is cleared.
  EXPECT_EQ(liveBlocks, 1);
  r.taken.clear();
  EXPECT_EQ(liveBlocks, 0);
}

TEST_F(WindowMessages, TakeWithTheWrongTypeGivesNothingAndKeepsTheBlock) {
  MessageBlock b = Counted(3);
  EXPECT_EQ(b.Take<int>(), nullptr);
  EXPECT_TRUE(b);
  EXPECT_EQ(liveBlocks, 1);
  // Assigning an empty block frees the one it replaces.
  b = MessageBlock();
  EXPECT_EQ(liveBlocks, 0);
}

TEST_F(WindowMessages, GetReadsTheBlockOnlyAsItsOwnType) {
  MessageBlock b = Counted(4);
  EXPECT_EQ(b.Get<int>(), nullptr);
  ASSERT_NE(b.Get<CountedBlock>(), nullptr);
  EXPECT_EQ(b.Get<CountedBlock>()->value, 4);
  EXPECT_EQ(liveBlocks, 1) << "reading does not take";
  EXPECT_EQ(MessageBlock().Get<CountedBlock>(), nullptr);
}

// A sender's drop hook: frees the CountedBlock its lParam names.
void DropCounted(const platform::ThreadMessage& msg) { delete reinterpret_cast<CountedBlock*>(msg.lParam); }

MessageBlock FreedByHook(uint32_t id, uintptr_t wParam, CountedBlock* payload) {
  // The hook receives this {id, wParam, lParam}, and lParam carries the payload's address.
  return MessageBlock::FreedBy(DropCounted, {id, wParam, reinterpret_cast<uintptr_t>(payload)});
}

TEST_F(WindowMessages, ADropHookFreesWhatTheParametersOwnOnceTheMessageGoes) {
  Receiver r;
  auto* handled = new CountedBlock(1);
  ASSERT_TRUE(PostWindowMessage(r.Id(), 0x8006, 5, uintptr_t(handled), FreedByHook(0x8006, 5, handled)));
  EXPECT_EQ(liveBlocks, 1) << "the payload lives while the message is queued";
  ASSERT_TRUE(RunUntil([&] { return r.posted.size() == 1; }, 5000));
  EXPECT_EQ(r.posted[0].wParam, 5u);
  EXPECT_EQ(liveBlocks, 0) << "freed once handled";

  WindowId gone;
  {
    Receiver g;
    gone = g.Id();
  }
  // The hook runs right away when the post is refused.
  EXPECT_FALSE(PostWindowMessage(gone, 0x8006, 0, 0, FreedByHook(0x8006, 0, new CountedBlock(2))));
  EXPECT_EQ(liveBlocks, 0) << "freed at once when the window is gone";

  // With no hook there is nothing to free, and the result is an empty block.
  EXPECT_FALSE(MessageBlock::FreedBy(nullptr, {0x8013, 1, 0})) << "nothing to free, no block";
}

TEST_F(WindowMessages, PostsFromAnotherThreadArriveInOrder) {
  Receiver r;
  constexpr int kCount = 500;
  const WindowId id = r.Id();
  std::thread poster([id] {
    for (int i = 0; i < kCount; ++i) PostWindowMessage(id, 0x8008, i, 0, Counted(i));
  });
  // Joining first means all 500 posts are queued before the wait, so only their order is left to
  // check.
  poster.join();
  ASSERT_TRUE(RunUntil([&] { return r.posted.size() == kCount; }, 5000));
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(r.posted[i].wParam, uintptr_t(i));
  EXPECT_EQ(liveBlocks, 0);
}

TEST_F(WindowMessages, WindowGoingWhileAnotherThreadPostsLeaksNothing) {
  std::atomic<bool> stop{false};
  auto r = std::make_unique<Receiver>();
  const WindowId id = r->Id();
  std::thread poster([&] {
    while (!stop) PostWindowMessage(id, 0x8008, 0, 0, Counted(0));
  });
  // The result is ignored. The window is destroyed even if fewer than 21 messages arrived.
  RunUntil([&] { return r->posted.size() > 20; }, 5000);
  r.reset();
  // Stopping only after the reset makes some posts hit a window that is gone, which must free
  // their blocks.
  stop = true;
  poster.join();
  // Delivers or drops whatever was still queued before counting.
  Pump();
  EXPECT_EQ(liveBlocks, 0);
}

TEST_F(WindowMessages, IdsAreNotReusedAndTheMainWindowIdClearsWithItsWindow) {
  WindowId first;
  {
    Receiver r;
    first = r.Id();
    // r is a Child recorder, whose destructor does not reset the main id. So the 0 checked after
    // this scope comes from the window going, not from RecorderWindow.
    SetMainWindowId(first);
    EXPECT_EQ(MainWindowId(), first);
    EXPECT_EQ(FindWindowObject(first), &r);
  }
  EXPECT_EQ(MainWindowId(), 0);
  EXPECT_EQ(FindWindowObject(first), nullptr);
  Receiver next;
  // The freed id is not handed to the next window.
  EXPECT_NE(next.Id(), first);
}

}  // namespace
