/*
 * Checks the seek-bar geometry against hand-worked numbers for the preview bar. That bar is 220
 * wide, with margins of 10 leaving 200 usable pixels, and a range of 0..100, so each value is two
 * pixels. Each test covers one rule: rows, value to pixel and back, out-of-range values,
 * degenerate bars, or hit edges.
 */
#include <gtest/gtest.h>

#include "app/controls/SeekBarGeometry.h"

using namespace seekbar;

namespace {

// The preview's bar: 6 x 16 marks, a 14 x 14 thumb, a usable width of 200.
Metrics PreviewBar(int width = 220, std::uint16_t max = 100) {
  Metrics m;
  m.clientWidth = width;
  m.rangeMin = 0;
  m.rangeMax = max;
  m.thumb = {14, 14};
  m.marks[0] = {6, 16};
  m.marks[1] = {6, 16};
  m.marksEnabled = true;
  return m;
}

TEST(SeekBarGeometry, ThumbAndTrackRowsWithMarks) {
  const Metrics m = PreviewBar();
  const Rect thumb = ThumbRect(m, 0);
  // The thumb sits below the 16-row marks, on rows 16..29, and the track's three rows centre on
  // its middle row, 23.
  EXPECT_EQ(thumb.top, 16);
  EXPECT_EQ(thumb.bottom - 1, 29);  // rows 16..29
  const Rect track = TrackRect(m);
  EXPECT_EQ(track.top, 22);
  EXPECT_EQ(track.bottom - 1, 24);  // rows 22..24
  EXPECT_EQ(track.left, 10);
  EXPECT_EQ(track.right, 210);
}

TEST(SeekBarGeometry, WithoutMarksTheThumbStartsAtTheTop) {
  Metrics m = PreviewBar();
  m.marksEnabled = false;
  EXPECT_EQ(ThumbRect(m, 0).top, 0);
  // The thumb takes rows 0..13 with middle row 7, so the track takes rows 6..8.
  EXPECT_EQ(TrackRect(m).top, 6);
}

TEST(SeekBarGeometry, ValueToPixel) {
  const Metrics m = PreviewBar();
  struct Case {
    std::uint16_t value;
    int offset;
    int thumbLeft;
  };
  // Offset is value * 200 / 100, and the thumb's left is 10 + offset - 7, so value 1 gives 2 and
  // 5.
  for (const Case& c : {Case{0, 0, 3}, Case{1, 2, 5}, Case{50, 100, 103}, Case{100, 200, 203}}) {
    EXPECT_EQ(Offset(m, c.value), c.offset) << c.value;
    const Rect t = ThumbRect(m, c.value);
    EXPECT_EQ(t.left, c.thumbLeft) << c.value;
    EXPECT_EQ(t.Width(), 14);
    EXPECT_EQ(t.left + 7, 10 + c.offset) << "the thumb's centre sits on the value";
  }
  // A position stored beyond the range stays on the track.
  EXPECT_EQ(Offset(m, 500), 200);
}

TEST(SeekBarGeometry, MarkRectsFlankTheirValue) {
  const Metrics m = PreviewBar();
  // Value 50 sits at x 10 + 100 = 110, and each mark is 6 wide.
  EXPECT_EQ(MarkRect(m, 0, 50), (Rect{104, 0, 110, 16}));  // right edge on the value
  EXPECT_EQ(MarkRect(m, 1, 50), (Rect{110, 0, 116, 16}));  // left edge on the value
}

TEST(SeekBarGeometry, PixelToValue) {
  const Metrics m = PreviewBar();
  struct Case {
    int x;
    std::uint16_t value;
  };
  // x 11 is half a value in and still gives 0; x 12 gives 1, x 110 gives 50, and x 210 and beyond
  // give 100.
  for (const Case& c : {Case{-5, 0}, Case{9, 0}, Case{10, 0}, Case{11, 0}, Case{12, 1}, Case{110, 50}, Case{210, 100},
                        Case{211, 100}, Case{5000, 100}}) {
    EXPECT_EQ(PosFromX(m, c.x), c.value) << c.x;
  }
}

TEST(SeekBarGeometry, FarDragDoesNotWrapAtSixteenBits) {
  const Metrics m = PreviewBar(220, 65000);
  EXPECT_EQ(PosFromX(m, 210), 65000);
  // Far past the end, the result is capped at rangeMax.
  EXPECT_EQ(PosFromX(m, 100000), 65000);
}

TEST(SeekBarGeometry, LeftOfTheTrackGivesTheRangeStart) {
  Metrics m = PreviewBar();
  m.rangeMin = 20;
  EXPECT_EQ(PosFromX(m, 0), 20);
  EXPECT_EQ(PosFromX(m, 10), 20);
}

TEST(SeekBarGeometry, DegenerateBarsMapEverythingToTheStart) {
  // Usable width is the width less 20: 0 here, and -15 for tiny.
  Metrics narrow = PreviewBar(20);     // usable width 0
  Metrics tiny = PreviewBar(5);        // usable width negative
  Metrics empty = PreviewBar(220, 0);  // equal ends
  for (const Metrics* m : {&narrow, &tiny, &empty}) {
    EXPECT_FALSE(IsUsable(*m));
    EXPECT_EQ(Offset(*m, 40), 0);
    EXPECT_EQ(PosFromX(*m, 15), m->rangeMin);
    // 3 is the track's start of 10 less half of the 14-wide thumb.
    EXPECT_EQ(ThumbRect(*m, 40).left, 3);
  }
}

TEST(SeekBarGeometry, EdgesOfHits) {
  const Rect thumb{3, 16, 17, 30};
  EXPECT_TRUE(HitsThumb(thumb, 3, 16));
  // The thumb rect is half-open, yet x 17 and y 30 still hit, while x 18 and row 31 do not.
  EXPECT_TRUE(HitsThumb(thumb, 17, 30)) << "right and bottom edges grab the thumb";
  EXPECT_FALSE(HitsThumb(thumb, 18, 20));
  EXPECT_FALSE(HitsThumb(thumb, 2, 20));
  EXPECT_FALSE(HitsThumbRows(thumb, 15));
  EXPECT_FALSE(HitsThumbRows(thumb, 31));

  const Rect mark{104, 0, 110, 16};
  EXPECT_TRUE(HitsMark(mark, 104, 0));
  EXPECT_TRUE(HitsMark(mark, 109, 15));
  // The mark rect keeps its half-open edges, so x 110 and y 16 miss.
  EXPECT_FALSE(HitsMark(mark, 110, 5)) << "right edge excluded";
  EXPECT_FALSE(HitsMark(mark, 105, 16)) << "bottom edge excluded";
}

}  // namespace
