// The test kit's Pump: it returns once what was posted, and what that posted
// in turn, has been delivered, however deep the chain; it fails on events
// that never stop; a running timer does not hold it up.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "platform/ui/WindowMessages.h"
#include "platform/ui/tests/support/UiTestKit.h"

using namespace platform::ui;
using namespace platform::ui::test;

namespace {

constexpr uint32_t kRelay = 0x8101;

// Posts the message again to itself until its count has run out.
class Relay : public RecorderWindow<> {
 protected:
  Posted Record(AppMessage& msg) override {
    if (msg.wParam > 0) PostWindowMessage(Id(), kRelay, msg.wParam - 1, 0);
    return RecorderWindow::Record(msg);
  }
};

class TestKitPump : public ::testing::Test {
 protected:
  void SetUp() override { TestApp(); }
};

TEST_F(TestKitPump, DeliversChainsOfEveryDepth) {
  for (uintptr_t depth : {0u, 1u, 7u, 200u}) {
    Relay relay;
    ASSERT_TRUE(PostWindowMessage(relay.Id(), kRelay, depth, 0));
    EXPECT_TRUE(Pump()) << depth;
    EXPECT_EQ(relay.posted.size(), depth + 1) << depth;
  }
}

TEST_F(TestKitPump, DeliversQueuedCallsThatQueueMore) {
  int calls = 0;
  std::function<void()> step = [&] {
    if (++calls < 50) QMetaObject::invokeMethod(qApp, step, Qt::QueuedConnection);
  };
  QMetaObject::invokeMethod(qApp, step, Qt::QueuedConnection);
  EXPECT_TRUE(Pump());
  EXPECT_EQ(calls, 50);
}

TEST_F(TestKitPump, RunsDeferredDeletions) {
  QPointer<QObject> doomed = new QObject;
  doomed->deleteLater();
  EXPECT_TRUE(Pump());
  EXPECT_TRUE(doomed.isNull());
}

TEST_F(TestKitPump, FailsOnEventsThatNeverStop) {
  bool stop = false;
  std::function<void()> again = [&] {
    if (!stop) QMetaObject::invokeMethod(qApp, again, Qt::QueuedConnection);
  };
  QMetaObject::invokeMethod(qApp, again, Qt::QueuedConnection);
  bool drained = true;
  QElapsedTimer clock;
  clock.start();
  EXPECT_NONFATAL_FAILURE(drained = Pump(300), "kept coming");
  EXPECT_FALSE(drained);
  EXPECT_LT(clock.elapsed(), 5000) << "bounded by its time-out";
  stop = true;
  EXPECT_TRUE(Pump());
}

TEST_F(TestKitPump, ARunningTimerDoesNotHoldItUp) {
  QWidget animated;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, &animated, [&] { animated.update(); });
  animated.show();
  timer.start();
  ASSERT_TRUE(RunUntil([&] { return timer.isActive(); }, 1000));
  EXPECT_TRUE(Pump());
}

TEST_F(TestKitPump, RunUntilSeesAConditionThatATimerMakesTrue) {
  bool fired = false;
  QTimer::singleShot(50, [&] { fired = true; });
  EXPECT_FALSE(RunUntil([&] { return fired; }, 10));
  EXPECT_TRUE(RunUntil([&] { return fired; }, 5000));
}

}  // namespace
