/*
 * Checks the busy overlay's eight-frame cycle, its timer, and that it covers and darkens its
 * parent; each test makes its own window and overlay.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "app/controls/Processing.h"
#include "app/controls/tests/support/ControlsTestEnv.h"

using namespace controls;
using namespace controls::test;

namespace {

TEST(BusyOverlay, FramesCycleZeroToSevenAndBack) {
  InitApp();
  RecordingWindow window;
  CProcessing overlay;
  ASSERT_TRUE(overlay.Create(window.rect(), &window));
  EXPECT_EQ(overlay.FrameIndex(), 0);
  std::vector<int> seen;
  for (int i = 0; i < 9; ++i) {
    overlay.AdvanceFrame();
    seen.push_back(overlay.FrameIndex());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
  // A 61 x 61 frame centred in the window's 400 x 300 rect.
  EXPECT_EQ(overlay.FrameRect(), QRect((400 - 61) / 2, (300 - 61) / 2, 61, 61));
}

TEST(BusyOverlay, TimerAdvancesEveryHundredMilliseconds) {
  InitApp();
  RecordingWindow window;
  CProcessing overlay;
  ASSERT_TRUE(overlay.Create(window.rect(), &window));
  QElapsedTimer clock;
  clock.start();
  RunUntil([&] { return overlay.FrameIndex() >= 2; }, 5000);
  EXPECT_GE(overlay.FrameIndex(), 2);
  // Two steps take 200 ms nominally; 150 leaves room for timer slack.
  EXPECT_GE(clock.elapsed(), 150);
}

TEST(BusyOverlay, VeilsItsParentAndFollowsItsSize) {
  InitApp();
  RecordingWindow window;
  CProcessing overlay;
  ASSERT_TRUE(overlay.Create(window.rect(), &window));
  window.show();
  window.resize(500, 320);
  // Resizing the parent after it is shown resizes the overlay to cover it.
  EXPECT_EQ(overlay.geometry(), QRect(0, 0, 500, 320));
  // The veil is black at 192/255 over what lies below it.
  QImage below(overlay.size(), QImage::Format_RGB32);
  below.fill(Qt::white);
  overlay.render(&below, QPoint(), QRegion(), QWidget::DrawChildren);
  const int expected = 255 - 192;
  // White under black at 192/255 keeps 255 - 192 = 63 in each channel, give or take rounding.
  EXPECT_NEAR(qRed(below.pixel(5, 5)), expected, 2);
}

}  // namespace
