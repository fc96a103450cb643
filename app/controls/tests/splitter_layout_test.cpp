/*
 * Checks the pure layout helpers. LayoutAxis splits a length among panes given as {size, minimum},
 * with 7-unit bars between shown panes. The track limits clamp a dragged splitter's x.
 * WheelAccumulator turns wheel deltas into whole steps of 120.
 */
#include <gtest/gtest.h>

#include "app/controls/SplitterLayout.h"
#include "app/controls/WheelAccumulator.h"

using namespace splitter;

namespace {

TEST(SplitterLayout, MainWindowRows) {
  // Caption row 50, middle row h - 50: the bar after the caption row comes off
  // the middle row, and the last row is left with nothing.
  const auto spans = LayoutAxis({{50, 0}, {550, 0}, {50, 0}}, 600);
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0].start, 0);
  EXPECT_EQ(spans[0].size, 50);
  // 57 = 50 + a 7-wide bar, and 543 = 600 - 57 although 550 was asked for.
  EXPECT_EQ(spans[1].start, 57);
  EXPECT_EQ(spans[1].size, 543);
  EXPECT_EQ(spans[2].size, 0);
}

TEST(SplitterLayout, LastPaneTakesTheRest) {
  const auto spans = LayoutAxis({{100, 0}, {0, 0}}, 800);
  EXPECT_EQ(spans[0].size, 100);
  EXPECT_EQ(spans[1].start, 107);
  EXPECT_EQ(spans[1].size, 693);
}

TEST(SplitterLayout, PaneBelowItsMinimumIsHiddenAndGetsNoBar) {
  const auto spans = LayoutAxis({{50, 100}, {0, 0}}, 800);
  EXPECT_EQ(spans[0].size, 0);
  EXPECT_EQ(spans[1].start, 0);
  EXPECT_EQ(spans[1].size, 800);
}

TEST(SplitterLayout, NothingRunsPastTheEnd) {
  // Totals below zero, at zero, and around the first pane plus its bar (50 + 7 = 57).
  for (int total : {-5, 0, 3, 50, 54, 57, 58}) {
    const auto spans = LayoutAxis({{50, 0}, {800, 0}, {10, 0}}, total);
    int end = 0;
    for (const Span& s : spans) {
      EXPECT_GE(s.size, 0);
      EXPECT_GE(s.start, end) << total;
      if (s.size > 0) end = s.start + s.size;
    }
    EXPECT_LE(end, std::max(total, 0)) << total;
  }
}

TEST(SplitterLayout, TrackLimits) {
  // With a width of 800, x may run from left (203) up to 800 - right = 800 - 137 = 663.
  const TrackLimits limits = MakeTrackLimits(200, 130);
  EXPECT_EQ(limits.left, 203);
  EXPECT_EQ(limits.right, 137);
  struct Case {
    int x;
    int clamped;
  };
  for (const Case& c : {Case{0, 203}, Case{202, 203}, Case{203, 203}, Case{500, 500}, Case{663, 663}, Case{664, 663},
                        Case{2000, 663}}) {
    EXPECT_EQ(ClampTrackX(limits, c.x, 800), c.clamped) << c.x;
  }
  // No right limit: only the left one holds.
  EXPECT_EQ(ClampTrackX(TrackLimits{3, 0}, 2000, 800), 2000);
}

TEST(WheelAccumulator, SmallDeltasAddUpToWholeSteps) {
  controls::WheelAccumulator acc;
  int steps = 0;
  for (int i = 0; i < 11; ++i) steps += acc.Add(12);  // 132 units
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(acc.Pending(), 12);
  // 12 pending + 240 = 252: two steps of 120, with 12 kept.
  EXPECT_EQ(acc.Add(240), 2);
  EXPECT_EQ(acc.Add(-360), -3) << "a reversal drops what was gathered the other way";
  EXPECT_EQ(acc.Add(-100), 0);
  // -100 - 20 = -120 reaches one whole step backwards.
  EXPECT_EQ(acc.Add(-20), -1);
  acc.Add(60);
  acc.Reset();
  // Without Reset, this second 60 would have made 120 and so a full step.
  EXPECT_EQ(acc.Add(60), 0);
}

}  // namespace
