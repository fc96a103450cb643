// The source panel's placement of its two lens previews, labels and buttons.
#include <gtest/gtest.h>

#include "app/views/LeftViewLayout.h"

using views::CalcPreviewRects;
using views::CalcSourceColumnWidth;
using views::LayoutRect;

namespace {

// With a 400 by 600 client, text height 20 and button height 28, the column is 380 wide and 600 -
// 25 - 10 - 28 = 537 high, so the squares stack. Each lens gets half, 268 rows: label at 25,
// square 10 below it with side 268 - 20 - 20 = 228, centred at 10 + (380 - 228) / 2 = 86. Lens B's
// label starts on the middle row, 25 + 268 = 293.
TEST(LeftViewLayout, StackedExampleOf400By600) {
  const LayoutRect client{0, 0, 400, 600};
  const auto a = CalcPreviewRects(0, client, 20, 28);
  const auto b = CalcPreviewRects(1, client, 20, 28);
  EXPECT_EQ(a.label, (LayoutRect{10, 25, 390, 45}));
  EXPECT_EQ(a.preview, (LayoutRect{86, 55, 314, 283}));
  EXPECT_EQ(b.label, (LayoutRect{10, 293, 390, 313}));
  EXPECT_EQ(b.preview, (LayoutRect{86, 323, 314, 551}));
}

TEST(LeftViewLayout, EqualWidthAndHeightIsStacked) {
  // W = 380 and H = 420 - 25 - 10 - 5 = 380.
  const LayoutRect client{0, 0, 400, 420};
  const auto a = CalcPreviewRects(0, client, 20, 5);
  const auto b = CalcPreviewRects(1, client, 20, 5);
  EXPECT_EQ(a.label.left, 10);
  EXPECT_EQ(a.label.right, 390);
  // A tie keeps the stacked order, so side by side needs the width to exceed the height.
  EXPECT_LT(a.preview.bottom, b.preview.top) << "stacked, lens A above lens B";
  EXPECT_EQ(a.preview.left, b.preview.left);
}

TEST(LeftViewLayout, WiderThanHighIsSideBySide) {
  // W = 780, H = 600 - 25 - 10 - 28 = 537: S = 385, top = 25 + 76 + 15 = 116.
  const LayoutRect client{0, 0, 800, 600};
  const auto a = CalcPreviewRects(0, client, 20, 28);
  const auto b = CalcPreviewRects(1, client, 20, 28);
  EXPECT_EQ(a.preview, (LayoutRect{10, 116, 395, 501}));
  EXPECT_EQ(b.preview, (LayoutRect{405, 116, 790, 501}));
  // Each label sits 30 rows above its square (20 of text, 10 of gap), at 116 - 30 = 86.
  EXPECT_EQ(a.label, (LayoutRect{10, 86, 395, 106}));
  EXPECT_EQ(b.label, (LayoutRect{405, 86, 790, 106}));
}

TEST(LeftViewLayout, SideBySideSquaresMayReachBelowTheContentArea) {
  // Very wide and low: the side follows from the width alone.
  const LayoutRect client{0, 0, 1000, 200};
  const auto a = CalcPreviewRects(0, client, 20, 28);
  EXPECT_EQ(a.preview.Width(), (980 - 10) / 2);
  // 200 - 10 - 28 = 162 is the bottom of the content area, and the 485-pixel side is far more than
  // the 137 rows available there.
  EXPECT_GT(a.preview.bottom, 200 - 10 - 28);
}

TEST(LeftViewLayout, NarrowColumnShrinksSquaresToMeetAtTheMiddle) {
  // W = 100, H = 537, half = 268, S would be 228 > W: S = 80.
  const LayoutRect client{0, 0, 120, 600};
  const auto a = CalcPreviewRects(0, client, 20, 28);
  const auto b = CalcPreviewRects(1, client, 20, 28);
  const int middle = 25 + 268;
  // The middle row is 293: lens A's square ends 10 above it at 283 and starts at 203, with its
  // label 30 higher. Lens B's label starts on the middle row and its square 30 below it.
  EXPECT_EQ(a.preview, (LayoutRect{20, middle - 10 - 80, 100, middle - 10}));
  EXPECT_EQ(a.label, (LayoutRect{10, middle - 10 - 80 - 10 - 20, 110, middle - 10 - 80 - 10}));
  EXPECT_EQ(b.label, (LayoutRect{10, middle, 110, middle + 20}));
  EXPECT_EQ(b.preview, (LayoutRect{20, middle + 30, 100, middle + 110}));
}

TEST(LeftViewLayout, ColumnNarrowerThanTwentyKeepsASideOfTwenty) {
  // W = 30 - 20 = 10; W - 20 < 0 gives a side of 20, centred: pl = 10 + (10 - 20) / 2 = 5.
  const LayoutRect client{0, 0, 30, 600};
  for (int i : {0, 1}) {
    const auto r = CalcPreviewRects(i, client, 20, 28);
    EXPECT_EQ(r.preview.Width(), 20) << i;
    EXPECT_EQ(r.preview.Height(), 20) << i;
    EXPECT_EQ(r.preview.left, 5) << i;
  }
}

TEST(LeftViewLayout, ColumnWidthFitsTwoStackedSquaresExactly) {
  for (int height : {300, 550, 551, 1000}) {
    const int width = CalcSourceColumnWidth(height, 28, 20);
    const LayoutRect client{0, 0, width, height};
    const auto a = CalcPreviewRects(0, client, 20, 28);
    // The width minus the two 10-pixel margins equals the side, so the square fills the column
    // with no centring offset.
    EXPECT_EQ(a.preview.Width(), width - 20) << height;
    EXPECT_EQ(a.preview.left, 10) << height;
  }
}

TEST(LeftViewLayout, ColumnWidthIsNeverBelowOne) {
  // For 550: (550 - 28 - 35) / 2 - 20 = 243 - 20 = 223. For 100 the formula gives 18 - 20 = -2,
  // which is raised to 1, as are zero and negative heights.
  EXPECT_EQ(CalcSourceColumnWidth(550, 28, 20), (550 - 28 - 35) / 2 - 20);
  EXPECT_EQ(CalcSourceColumnWidth(100, 28, 20), 1);
  EXPECT_EQ(CalcSourceColumnWidth(0, 28, 20), 1);
  EXPECT_EQ(CalcSourceColumnWidth(-500, 28, 20), 1);
}

TEST(LeftViewLayout, ButtonsCentreOrFallBackToTwo) {
  // Sync is centred at (400 - 100) / 2 = 150 and 10 above the bottom at 600 - 28 - 10 = 562. The
  // panel toggle is at 400 - 20 - 2 = 378, 2 rows from the top.
  auto p = views::CalcLeftViewButtons(400, 600, 100, 28, 20);
  EXPECT_EQ(p.syncX, 150);
  EXPECT_EQ(p.syncY, 562);
  EXPECT_EQ(p.panelX, 378);
  EXPECT_EQ(p.panelY, 2);
  // A 100-wide button in a 100-wide view would centre at 0, and the toggle would land at 100 - 100
  // - 2 = -2; both are replaced by 2.
  p = views::CalcLeftViewButtons(100, 600, 100, 28, 100);
  EXPECT_EQ(p.syncX, 2);
  EXPECT_EQ(p.panelX, 2);
}

}  // namespace
