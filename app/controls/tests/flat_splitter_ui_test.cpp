/*
 * Drives a one-row, two-column flat splitter in an 800 x 600 host. SetUp sets the left column to
 * 300 and lays the splitter out again. Drag presses 3 pixels into the 7-pixel bar, so a drop at x
 * leaves the left column x - 3 wide.
 */
#include <gtest/gtest.h>

#include "app/controls/FlatSplitterWnd.h"
#include "app/controls/tests/support/ControlsTestEnv.h"

using namespace controls;
using namespace controls::test;

namespace {

class FlatSplitterTest : public ControlsTest {
 protected:
  void SetUp() override {
    host.resize(800, 600);
    ASSERT_TRUE(split.CreateStatic(&host, 1, 2));
    split.SetPane(0, 0, new QWidget);
    split.SetPane(0, 1, new QWidget);
    split.SetColumnInfo(0, 300, 0);
    split.RecalcLayout();
  }
  int LeftWidth() {
    int cur = 0, min = 0;
    split.GetColumnInfo(0, cur, min);
    return cur;
  }
  // Drags the bar from its middle to x.
  void Drag(int x) { platform::ui::test::Drag(&split, {LeftWidth() + 3, 100}, {x, 100}, 1); }

  QWidget host;
  CFlatSplitterWnd split;
};

TEST_F(FlatSplitterTest, PanesSitExactlyWhereTheSizesSay) {
  EXPECT_EQ(split.GetPane(0, 0)->geometry(), QRect(0, 0, 300, 600));
  // 300 pixels for the left pane, 7 for the bar, and the remaining 493 for the right pane.
  EXPECT_EQ(split.GetPane(0, 1)->geometry(), QRect(307, 0, 493, 600));
  split.SetColumnInfo(0, 0, 0);
  split.RecalcLayout();
  // A left column of 0 hides its pane and its bar, so the right pane fills the width.
  EXPECT_FALSE(split.GetPane(0, 0)->isVisibleTo(&split));
  EXPECT_EQ(split.GetPane(0, 1)->geometry(), QRect(0, 0, 800, 600));
  split.SetColumnInfo(0, 800, 0);
  split.RecalcLayout();
  EXPECT_EQ(split.GetPane(0, 0)->geometry(), QRect(0, 0, 800, 600));
  EXPECT_FALSE(split.GetPane(0, 1)->isVisibleTo(&split));
}

TEST_F(FlatSplitterTest, DraggingStopsAtTheTrackLimits) {
  split.SetTrackLimits(200, 130);  // left limit 203, right limit 137
  EXPECT_EQ(split.LeftLimit(), 203);
  EXPECT_EQ(split.RightLimit(), 137);
  Drag(400);
  EXPECT_EQ(LeftWidth(), 400 - 3);
  Drag(10);
  // The pointer stops at the left limit of 203, so the column is 200.
  EXPECT_EQ(LeftWidth(), 200) << "stops at the left limit";
  Drag(2000);
  // 800 - 137 = 663 is the farthest pointer position, which leaves 660.
  EXPECT_EQ(LeftWidth(), 800 - 137 - 3) << "stops at the client width minus the right limit";
}

TEST_F(FlatSplitterTest, WithoutTrackingTheBarDoesNotMove) {
  split.EnableTracking(false);
  Drag(500);
  EXPECT_EQ(LeftWidth(), 300);
  EXPECT_FALSE(split.IsTracking());
  split.EnableTracking(true);
  Drag(500);
  EXPECT_EQ(LeftWidth(), 497);
}

TEST_F(FlatSplitterTest, PressOffTheBarStartsNothing) {
  // x 100 lies inside the left pane, well before the bar at 300..306.
  platform::ui::test::Drag(&split, {100, 100}, {500, 100}, 1);
  EXPECT_EQ(LeftWidth(), 300);
}

}  // namespace
