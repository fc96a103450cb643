#include <gtest/gtest.h>

#include "app/controls/SeekBar.h"
#include "app/controls/tests/support/ControlsTestEnv.h"
#include "app/res/ResourceIds.h"

using namespace controls;
using namespace controls::test;

namespace {

constexpr int kId = 1061;

// The preview's bar with its marks, 220 pixels wide (usable width 200), range 0..100.
class SeekBarTest : public ControlsTest {
 protected:
  void SetUp() override {
    SeekBarParams params;
    params.marksEnabled = true;
    params.fillPlayed = true;
    params.thumbId = IDB_SEEK_THUMB;
    params.background = QColor(60, 60, 60);
    params.startMarkId = IDB_SEEK_START_MARK;
    params.endMarkId = IDB_SEEK_END_MARK;
    ASSERT_TRUE(bar.Create(params, QRect(10, 10, 220, 30), &window, kId));
    bar.SetRange(0, 100);
  }
  // What was posted since the last call.
  std::vector<RecordingWindow::Posted> Posts() { return window.Take(); }

  RecordingWindow window;
  CSeekBar bar;
};

TEST_F(SeekBarTest, PicturesGiveTheDocumentedRows) {
  const QRect thumb = bar.GetThumbRect();
  EXPECT_EQ(thumb.top(), 16);
  EXPECT_EQ(thumb.bottom(), 29);
  EXPECT_EQ(bar.GetMarkerRect(0).size(), QSize(6, 16));
}

TEST_F(SeekBarTest, PressesInTheThumbRowsJumpAndPostOnce) {
  bar.SetPos(50);
  EXPECT_TRUE(Posts().empty()) << "the program's own changes post nothing";
  struct Case {
    QPoint at;
    int expectPos;
    bool posts;
  } cases[] = {
      {{2, 20}, 0, true},      // left of the track: the range start
      {{2, 20}, 0, false},     // the same position again: nothing posted
      {{219, 29}, 100, true},  // beyond the track's end, last thumb row: the range end
      {{60, 15}, 100, false},  // above the thumb rows: the thumb stays
      {{60, 31}, 100, false},  // below them
  };
  for (const Case& c : cases) {
    Click(&bar, c.at);
    EXPECT_EQ(bar.GetPos(), c.expectPos) << c.at.x() << "," << c.at.y();
    const auto posts = Posts();
    if (!c.posts) {
      EXPECT_TRUE(posts.empty()) << c.at.x() << "," << c.at.y();
      continue;
    }
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].id, CSeekBar::kMsgSeek);
    EXPECT_EQ(posts[0].wParam, static_cast<std::uintptr_t>(kId));
    EXPECT_EQ(posts[0].lParam, CSeekBar::PackValue(100, static_cast<std::uint16_t>(c.expectPos)));
  }
}

TEST_F(SeekBarTest, ThumbEdgesGrabAndADragPostsEachChangeOnce) {
  bar.SetPos(50);          // thumb 103..116 x 16..29
  Press(&bar, {117, 30});  // right and bottom edge: grabbed, not a jump
  EXPECT_EQ(bar.GetPos(), 50);
  Move(&bar, {110, 20});   // same value
  Move(&bar, {130, 20});   // 60
  Move(&bar, {131, 20});   // still 60
  Move(&bar, {5000, 20});  // far outside: the end, not a wrapped value
  Release(&bar, {5000, 20});
  const auto posts = Posts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].lParam, CSeekBar::PackValue(100, 60));
  EXPECT_EQ(posts[1].lParam, CSeekBar::PackValue(100, 100));
  // After the release nothing is dragged, not even by a drag begun elsewhere.
  Press(&window, {300, 200});
  Move(&bar, {20, 20});
  Release(&window, {300, 200});
  EXPECT_TRUE(Posts().empty());
  EXPECT_EQ(bar.GetPos(), 100);
}

TEST_F(SeekBarTest, MarksPostOnlyTheirMessageAndNeverMeet) {
  bar.SetMarker(true, 40);   // start mark 84..89
  bar.SetMarker(false, 60);  // end mark 130..135
  Press(&bar, {85, 5});
  Move(&bar, {150, 5});  // 70: beyond the end mark, refused
  EXPECT_EQ(bar.GetMarker(true), 40);
  Move(&bar, {100, 5});  // 45
  Move(&bar, {129, 5});  // 59
  Move(&bar, {130, 5});  // 60: would meet the end mark
  Release(&bar, {130, 5});
  EXPECT_EQ(bar.GetMarker(true), 59);
  EXPECT_EQ(bar.GetPos(), 59) << "the thumb follows the mark";
  auto posts = Posts();
  ASSERT_EQ(posts.size(), 2u);
  for (const auto& p : posts) EXPECT_EQ(p.id, CSeekBar::kMsgSeekStartMark);
  EXPECT_EQ(posts[1].lParam, CSeekBar::PackValue(100, 59));

  Press(&bar, {130, 0});  // the end mark's left edge
  Move(&bar, {20, 5});    // 5: below the start mark, refused
  Move(&bar, {128, 5});   // 59: equal to the start mark, refused
  Move(&bar, {170, 5});   // 80
  Release(&bar, {170, 5});
  EXPECT_EQ(bar.GetMarker(false), 80);
  EXPECT_LT(bar.GetMarker(true), bar.GetMarker(false));
  posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].id, CSeekBar::kMsgSeekEndMark);
  EXPECT_EQ(posts[0].lParam, CSeekBar::PackValue(100, 80));
}

TEST_F(SeekBarTest, MarkRightAndBottomEdgesDoNotGrab) {
  bar.SetMarker(true, 40);  // 84..89 x 0..15
  // (86, 16) is the thumb's first row: a jump of the thumb, never a mark drag.
  for (QPoint at : {QPoint(90, 5), QPoint(86, 16)}) {
    Press(&bar, at);
    Move(&bar, {100, 5});
    Release(&bar, {100, 5});
    EXPECT_EQ(bar.GetMarker(true), 40);
  }
  for (const auto& p : Posts()) EXPECT_EQ(p.id, CSeekBar::kMsgSeek);
}

TEST_F(SeekBarTest, SetMarkerWhileMarksAreOffDoesNothing) {
  bar.EnableMarkers(false);
  bar.SetMarker(true, 30);
  EXPECT_EQ(bar.GetMarker(true), 0);
}

TEST_F(SeekBarTest, DegenerateBarsIgnoreTheMouse) {
  bar.SetPos(7);
  bar.setGeometry(10, 10, 20, 30);  // usable width 0
  Click(&bar, {10, 20});
  Press(&bar, {15, 20});
  Move(&bar, {18, 20});
  Release(&bar, {18, 20});
  bar.SetRange(5, 5);  // equal ends
  bar.setGeometry(10, 10, 220, 30);
  Click(&bar, {100, 20});
  EXPECT_EQ(bar.GetPos(), 7);
  EXPECT_TRUE(Posts().empty());
  (void)Render(&bar);  // draws without dividing by zero
}

TEST_F(SeekBarTest, DisabledBarDrawsOnlyTheDarkTrack) {
  bar.SetPos(50);
  bar.SetMarker(true, 20);
  bar.SetMarker(false, 80);
  const QColor background(60, 60, 60);

  QImage on = Render(&bar);
  EXPECT_EQ(on.pixelColor(30, 23), QColor(0, 155, 255)) << "played part";
  EXPECT_EQ(on.pixelColor(150, 23), QColor(Qt::white)) << "track";
  EXPECT_NE(on.pixelColor(110, 22), QColor(Qt::white)) << "thumb over the track";

  bar.setEnabled(false);
  const QImage off = Render(&bar);
  for (int x = 10; x < 210; ++x)
    for (int y = 22; y <= 24; ++y) ASSERT_EQ(off.pixelColor(x, y), QColor(40, 40, 40)) << x << "," << y;
  for (int y = 0; y < off.height(); ++y) {
    for (int x = 0; x < off.width(); ++x) {
      if (y >= 22 && y <= 24 && x >= 10 && x < 210) continue;
      ASSERT_EQ(off.pixelColor(x, y), background) << x << "," << y;
    }
  }
}

TEST_F(SeekBarTest, WithoutAParentWindowNothingIsPosted) {
  QWidget plain;
  bar.setParent(&plain);
  Click(&bar, {200, 20});
  EXPECT_EQ(bar.GetPos(), 95);
  EXPECT_TRUE(Posts().empty());
  bar.setParent(nullptr);
}

}  // namespace
