// The seek-bar row's view: its creation makes one bar and four labels per
// source and lays them out for its width; the bars keep quiet in it.
#include <gtest/gtest.h>

#include "app/controls/SeekBarView.h"
#include "app/controls/tests/support/ControlsTestEnv.h"
#include "app/res/ResourceIds.h"

using namespace controls;
using namespace controls::test;

namespace {

class SeekBarViewTest : public ControlsTest {
 protected:
  RecordingWindow window;  // would see anything the bars posted past the view
  CSeekBarView* view = new CSeekBarView(&window);
};

TEST_F(SeekBarViewTest, CreationMakesBothRowsAndLaysThemOut) {
  view->resize(800, 50);
  ASSERT_TRUE(view->Create());
  struct Row {
    int barId;
    QRect strip, bar, name, time, frame;
  } rows[] = {
      {IDC_SEEKBAR_A, {160, 10, 620, 30}, {160, 45, 620, 25}, {70, 10, 80, 16}, {70, 31, 80, 16}, {70, 52, 80, 16}},
      {IDC_SEEKBAR_B, {160, 80, 620, 30}, {160, 115, 620, 25}, {70, 78, 80, 16}, {70, 99, 80, 16}, {70, 120, 80, 16}},
  };
  for (int i = 0; i < 2; ++i) {
    CSeekBarView::SourceRow& row = view->Row(i);
    const Row& want = rows[i];
    EXPECT_EQ(row.bar.parentWidget(), view);
    EXPECT_EQ(row.bar.ControlId(), want.barId);
    EXPECT_FALSE(row.bar.MarkersEnabled());
    EXPECT_EQ(row.bar.GetRangeMax(), 100);
    EXPECT_EQ(row.strip.geometry(), want.strip) << i;
    EXPECT_EQ(row.bar.geometry(), want.bar) << i;
    EXPECT_EQ(row.name.geometry(), want.name) << i;
    EXPECT_EQ(row.time.geometry(), want.time) << i;
    EXPECT_EQ(row.frame.geometry(), want.frame) << i;
    EXPECT_TRUE(row.name.text().isEmpty());
    EXPECT_EQ(row.time.text(), " 00:00:00");
    EXPECT_EQ(row.frame.text(), " 0 frame");
  }

  // The layout follows the width.
  window.resize(800, 200);
  window.show();
  view->resize(500, 50);
  EXPECT_EQ(view->Bar(1).geometry(), QRect(160, 115, 320, 25));

  // A click on a bar moves it but reaches no window.
  view->resize(800, 200);
  Click(&view->Bar(0), QPoint(310, 12));
  Pump();
  EXPECT_NE(view->Bar(0).GetPos(), 0);
  EXPECT_TRUE(window.posted.empty());
}

}  // namespace
