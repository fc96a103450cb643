// The main window's client area: the caption row 50 pixels high, the middle
// row the rest, and the seek-bar row created with its view but given no
// height, at the start and after every resize.
#include <gtest/gtest.h>

#include "app/controls/FlatSplitterWnd.h"
#include "app/controls/SeekBarView.h"
#include "app/tests/program/support/ProgramSession.h"

namespace {

TEST(MainFrameRows, TheSeekBarRowIsCreatedButNeverGivenHeight) {
  qvtest::ProgramSession s;
  ASSERT_TRUE(s.Start());
  controls::CSeekBarView* row = s.frame->SeekBarRow();
  ASSERT_NE(row, nullptr);
  auto* outer = qobject_cast<controls::CFlatSplitterWnd*>(row->parentWidget());
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->GetPane(2, 0), row);
  EXPECT_EQ(outer->GetPane(0, 0), s.frame->MenuView());
  // Its view was created: the bars stand where its layout puts them.
  EXPECT_EQ(row->Bar(0).ControlId(), IDC_SEEKBAR_A);
  EXPECT_EQ(row->Bar(1).ControlId(), IDC_SEEKBAR_B);
  EXPECT_EQ(row->Bar(1).geometry(), QRect(160, 115, row->width() - 180, 25));

  for (const QSize size : {QSize(800, 600), QSize(1000, 700), QSize(640, 480)}) {
    s.frame->resize(size);
    qvtest::RunUntil([&] { return outer->size() == size; }, 2000);
    int caption = 0, middle = 0, seek = 0, min = 0;
    outer->GetRowInfo(0, caption, min);
    outer->GetRowInfo(1, middle, min);
    outer->GetRowInfo(2, seek, min);
    EXPECT_EQ(caption, 50) << size.height();
    EXPECT_EQ(middle, size.height() - 50 - 7) << "the rest, less the bar between the rows";
    EXPECT_EQ(seek, 0);
    EXPECT_FALSE(row->isVisible());
    EXPECT_EQ(s.frame->MenuView()->height(), 50);
  }
  s.Stop();
}

}  // namespace
