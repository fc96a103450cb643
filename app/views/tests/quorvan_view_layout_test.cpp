// The preview panel's placement of the sphere view, tool buttons, radios and seek bar.
#include <gtest/gtest.h>

#include "app/views/QuorvanViewLayout.h"

using views::CalcQuorvanViewLayout;
using views::LayoutRect;
using views::RectAt;

namespace {

// Tool buttons are 100 by 28 and the panel toggle is 20 by 20; the expected rectangles below are
// built from these sizes.
constexpr int kBw = 100, kBh = 28, kPw = 20, kPh = 20;

TEST(QuorvanViewLayout, WideExampleOf700By570) {
  const auto p = CalcQuorvanViewLayout(700, 570, kBw, kBh, kPw, kPh);
  EXPECT_FALSE(p.narrow);
  // Export sits 10 in from the bottom-right corner: 700 - 10 - 100 = 590 and 570 - 10 - 28 = 532.
  // Effect is 10 further left at 480.
  EXPECT_EQ(p.exportButton, RectAt(590, 532, 100, 28));
  EXPECT_EQ(p.effectButton, RectAt(480, 532, 100, 28));
  // The seek bar starts after the 16-wide play button at 10, plus a 10 gap (36), and ends 10
  // before effect: 480 - 10 - 36 = 434.
  EXPECT_EQ(p.seekBar, RectAt(36, 515, 434, 28));
  EXPECT_EQ(p.playButton, RectAt(10, 520, 16, 18));
  // The picture area starts at 28 + 51 = 79 and keeps 65 rows free at the bottom, which leaves 570
  // - 79 - 65 = 426 rows. That is more than 680 * 9 / 16 = 382, so the picture is centred at 79 +
  // 22 = 101.
  EXPECT_EQ(p.preview, RectAt(10, 101, 680, 382));
  EXPECT_EQ(p.resetButton, RectAt(590, 40, 100, 28));
  EXPECT_EQ(p.calibrationButton, RectAt(480, 40, 100, 28));
  EXPECT_EQ(p.frontBackRadio, RectAt(10, 20, 100, 16));
  EXPECT_EQ(p.upDownRadio, RectAt(120, 20, 100, 16));
  EXPECT_EQ(p.panelButton, RectAt(678, 2, 20, 20));

  views::SphereBufferSize size;
  ASSERT_TRUE(views::CalcSphereBufferSize(p.preview, size));
  EXPECT_EQ(size.viewWidth, 680);
  EXPECT_EQ(size.viewHeight, 382);
  // The panorama buffer is twice the picture width by the picture width.
  EXPECT_EQ(size.panoramaWidth, 1360);
  EXPECT_EQ(size.panoramaHeight, 680);
}

TEST(QuorvanViewLayout, NarrowExampleOf600By500) {
  const auto p = CalcQuorvanViewLayout(600, 500, kBw, kBh, kPw, kPh);
  EXPECT_TRUE(p.narrow);
  // In the narrow layout the seek bar runs to 10 from the right edge (600 - 10 - 36 = 554). The
  // reserved band grows to 28 + 65 = 93, which leaves 500 - 79 - 93 = 328 rows for the 326-row
  // picture, centred at 80.
  EXPECT_EQ(p.seekBar, RectAt(36, 407, 554, 28));
  EXPECT_EQ(p.preview, RectAt(10, 80, 580, 326));
  EXPECT_EQ(p.reservedBand, kBh + 65);
}

TEST(QuorvanViewLayout, NarrowThresholdIsTwoButtonsPlus440) {
  // 2 * 100 + 440 = 640 is the smallest width that is not narrow.
  EXPECT_FALSE(CalcQuorvanViewLayout(640, 570, kBw, kBh, kPw, kPh).narrow);
  EXPECT_TRUE(CalcQuorvanViewLayout(639, 570, kBw, kBh, kPw, kPh).narrow);
}

TEST(QuorvanViewLayout, PreviewKeeps16By9) {
  // Taller than needed: centred vertically at x 10.
  auto p = CalcQuorvanViewLayout(700, 900, kBw, kBh, kPw, kPh);
  EXPECT_EQ(p.preview.left, 10);
  EXPECT_EQ(p.preview.Width(), 680);
  EXPECT_EQ(p.preview.Height(), 382);
  EXPECT_GT(p.preview.top, kBh + 51);
  // Wider than needed: full available height, centred horizontally at y = bh + 51.
  p = CalcQuorvanViewLayout(1600, 400, kBw, kBh, kPw, kPh);
  const int available = 400 - (kBh + 51) - 65;
  EXPECT_EQ(p.preview.top, kBh + 51);
  EXPECT_EQ(p.preview.Height(), available);
  EXPECT_EQ(p.preview.Width(), 16 * available / 9);
  EXPECT_EQ(p.preview.left, (1600 - 16 * available / 9) / 2);
}

TEST(QuorvanViewLayout, TinySizesGiveNoBufferSize) {
  struct Case {
    int cx, cy;
  };
  for (const Case c : {Case{0, 0}, Case{10, 10}, Case{30, 172}, Case{200, 100}, Case{700, 144}}) {
    const auto p = CalcQuorvanViewLayout(c.cx, c.cy, kBw, kBh, kPw, kPh);
    views::SphereBufferSize size;
    // On failure the message shows the size and the preview rectangle it produced.
    EXPECT_FALSE(views::CalcSphereBufferSize(p.preview, size)) << c.cx << " x " << c.cy << " " << p.preview;
  }
  // The smallest width still gives a 20-pixel-wide picture when there is height for it.
  const auto p = CalcQuorvanViewLayout(5, 600, kBw, kBh, kPw, kPh);
  EXPECT_EQ(p.preview.Width(), 20);
  views::SphereBufferSize size;
  EXPECT_TRUE(views::CalcSphereBufferSize(p.preview, size));
}

TEST(QuorvanViewLayout, UpDownRadioMovesBelowAtNarrowWidths) {
  EXPECT_EQ(CalcQuorvanViewLayout(226, 570, kBw, kBh, kPw, kPh).upDownRadio, RectAt(120, 20, 100, 16));
  // Between 226 and 225 the up-down radio moves from beside the front-back radio to the row below
  // it, at y 41.
  EXPECT_EQ(CalcQuorvanViewLayout(225, 570, kBw, kBh, kPw, kPh).upDownRadio, RectAt(10, 41, 100, 16));
}

TEST(QuorvanViewLayout, PanelToggleFallsBackToTwo) {
  // The toggle sits 2 from the right. 21 - 20 - 2 = -1 is kept, while 20 - 20 - 2 = -2 is replaced
  // by 2.
  EXPECT_EQ(CalcQuorvanViewLayout(21, 570, kBw, kBh, kPw, kPh).panelButton, RectAt(-1, 2, 20, 20));
  EXPECT_EQ(CalcQuorvanViewLayout(20, 570, kBw, kBh, kPw, kPh).panelButton, RectAt(2, 2, 20, 20));
}

}  // namespace
