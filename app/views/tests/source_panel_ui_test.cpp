// The source panel: its commands reach the main window, its layout reaches the
// renderer, its file names and its look.
#include <gtest/gtest.h>

#include <QPainter>

#include "app/AppMessages.h"
#include "app/TextFormat.h"
#include "app/views/LeftView.h"
#include "app/views/tests/support/ViewTestEnv.h"
#include "renderer/RenderCommands.h"

using namespace views::test;

namespace {

// init comes first, so the application exists before main registers itself as the main window.
class SourcePanel : public ::testing::Test {
 protected:
  AppInit init;
  MainWindowRecorder main;
};

TEST_F(SourcePanel, StartsWithAudioSyncGreyedAndNoPanelToggle) {
  CLeftView view;
  EXPECT_FALSE(view.syncButton.isEnabled());
  EXPECT_TRUE(view.maximizeButton.isHidden());
  EXPECT_TRUE(view.restoreButton.isHidden());
  EXPECT_EQ(view.syncButtonWidth, 100);
  EXPECT_EQ(view.syncButtonHeight, 28);
  // textHeight comes from the loaded font, so only a lower bound is checked.
  EXPECT_GT(view.textHeight, 10);
  // Enabling shows only the maximize toggle; restore appears once the panel is maximized, and
  // disabling hides the toggle again.
  view.EnableControls(true);
  EXPECT_TRUE(view.syncButton.isEnabled());
  EXPECT_FALSE(view.maximizeButton.isHidden());
  EXPECT_TRUE(view.restoreButton.isHidden());
  view.EnableControls(false);
  EXPECT_TRUE(view.maximizeButton.isHidden());
}

TEST_F(SourcePanel, AudioSyncClickPostsToTheMainWindow) {
  CLeftView view;
  view.resize(400, 600);
  view.EnableControls(true);
  Click(&view.syncButton);
  const auto posted = main.Take();
  ASSERT_EQ(posted.size(), 1u);
  // The sync click posts its message with both parameters zero.
  EXPECT_EQ(posted[0].id, WM_APP_AUDIO_SYNC);
  EXPECT_EQ(posted[0].wParam, 0u);
  EXPECT_EQ(posted[0].lParam, 0u);
}

TEST_F(SourcePanel, PanelToggleAlternatesAndPostsItsState) {
  CLeftView view;
  view.resize(400, 600);
  view.EnableControls(true);
  // Each click flips panelMaximized and swaps which of the two toggles is visible.
  Click(&view.maximizeButton);
  EXPECT_TRUE(view.panelMaximized);
  EXPECT_TRUE(view.maximizeButton.isHidden());
  EXPECT_FALSE(view.restoreButton.isHidden());
  Click(&view.restoreButton);
  EXPECT_FALSE(view.panelMaximized);
  EXPECT_FALSE(view.maximizeButton.isHidden());
  const auto posted = main.Take();
  // This panel posts with wParam 0, lParam 1 for maximize and 0 for restore, whereas the preview
  // panel posts the same message with wParam 1.
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].id, WM_APP_PANEL_MAXIMIZE);
  EXPECT_EQ(posted[0].wParam, 0u);
  EXPECT_EQ(posted[0].lParam, 1u);
  EXPECT_EQ(posted[1].id, WM_APP_PANEL_MAXIMIZE);
  EXPECT_EQ(posted[1].wParam, 0u);
  EXPECT_EQ(posted[1].lParam, 0u);
}

TEST_F(SourcePanel, OtherNotificationsAndIdsChangeNothing) {
  CLeftView view;
  // HandleCommand reports true even for a double click or an id this panel does not act on, yet
  // nothing changes and nothing is posted.
  EXPECT_TRUE(view.HandleCommand(IDC_PANEL_MAXIMIZE, BN_DOUBLECLICKED));
  EXPECT_TRUE(view.HandleCommand(ID_AUDIO_SYNC, BN_DOUBLECLICKED));
  EXPECT_TRUE(view.HandleCommand(ID_EXPORT, BN_CLICKED));
  EXPECT_FALSE(view.panelMaximized);
  EXPECT_TRUE(main.Take().empty());
}

TEST_F(SourcePanel, ResizeHandsThePreviewWindowsToTheRendererExceptDuringExport) {
  RenderRecorder render;
  CLeftView view;
  view.show();
  view.resize(400, 600);
  QRect preview, label;
  // The view's own CalcPreviewRects gives the geometry lens A's preview window must have after the
  // resize.
  view.CalcPreviewRects(0, preview, label);
  EXPECT_EQ(view.previewA.geometry(), preview);
  auto init = render.Of(RC_INIT_SUB_VIEWS);
  ASSERT_FALSE(init.empty());
  // The renderer receives both preview windows' handles, A then B, which must differ; the command
  // is posted, not sent.
  EXPECT_EQ(init.back().p1, view.previewA.ViewHandle());
  EXPECT_EQ(init.back().p2, view.previewB.ViewHandle());
  EXPECT_NE(init.back().p1, init.back().p2);
  EXPECT_FALSE(init.back().sent);

  views::SetExportRunningQuery([] { return true; });
  render.calls.clear();
  // During an export the init command is skipped, but lens B's window still moves to its new
  // place.
  view.resize(300, 500);
  EXPECT_TRUE(render.Of(RC_INIT_SUB_VIEWS).empty());
  view.CalcPreviewRects(1, preview, label);
  EXPECT_EQ(view.previewB.geometry(), preview) << "the children still move";
}

TEST_F(SourcePanel, FileNamesFromTheDocument) {
  FakeDocument doc;
  doc.project.source[0].path = "/home/u/R&D take 1.MP4";
  doc.project.source[1].path = "noslash.mp4";
  CLeftView view;
  // Before SetDocument an update does nothing. Afterwards only hints 0 and 1 refresh the names,
  // each being the text after the last slash, or the whole path when there is none.
  view.OnUpdate(0);  // no document yet: nothing
  EXPECT_TRUE(view.NameA().isEmpty());
  view.SetDocument(&doc);
  view.OnUpdate(2);
  EXPECT_TRUE(view.NameA().isEmpty()) << "only hints 0 and 1";
  view.OnUpdate(1);
  EXPECT_EQ(view.NameA(), "R&D take 1.MP4");
  EXPECT_EQ(view.NameB(), "noslash.mp4");
}

TEST_F(SourcePanel, GreyFrameAroundABlackPanel) {
  CLeftView view;
  view.resize(400, 600);
  const QImage image = Render(view);
  const QRgb grey = qRgb(120, 120, 120);
  EXPECT_EQ(image.pixel(0, 0), grey);
  // (1, 300) is grey and (2, 300) is black, so the frame is two pixels wide on the left. (397,
  // 300) being black keeps the right frame to at most two pixels.
  EXPECT_EQ(image.pixel(1, 300), grey);
  EXPECT_EQ(image.pixel(399, 599), grey);
  EXPECT_EQ(image.pixel(200, 598), grey);
  EXPECT_EQ(image.pixel(2, 300), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(5, 590), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(397, 300), qRgb(0, 0, 0));
}

TEST_F(SourcePanel, AmpersandInAFileNameIsDrawnAsItIs) {
  FakeDocument doc;
  doc.project.source[0].path = "/m/A&B.MP4";
  CLeftView view;
  view.SetDocument(&doc);
  view.resize(400, 600);
  view.OnUpdate(1);
  QRect preview, label;
  view.CalcPreviewRects(0, preview, label);
  // This crops the label area out of the panel's picture, using the rectangle the view computes
  // for lens A.
  const QImage drawn = Render(view).copy(label);

  // The same text painted plainly, without any mnemonic handling.
  QImage expected(label.size(), QImage::Format_RGB32);
  // The reference is white text on black in the label's size, horizontally centred and top-aligned
  // like the drawn name.
  expected.fill(Qt::black);
  {
    QPainter p(&expected);
    p.setPen(Qt::white);
    p.setFont(*CreateFontPreset(0, false));
    p.drawText(QRect(QPoint(0, 0), label.size()), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, "A&B.MP4");
  }
  // This measures the span between the leftmost and rightmost pixels brighter than gray 128. An
  // image with no such pixel yields -1 - width, so the check below fails when no name is drawn.
  auto inkWidth = [](const QImage& img) {
    int left = img.width(), right = -1;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) > 128) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return right - left;
  };
  const int drawnWidth = inkWidth(drawn);
  EXPECT_GT(drawnWidth, 0);
  // If '&' were taken as a mnemonic marker it would not be drawn, and the name would be narrower
  // than the reference; the 2-pixel tolerance allows for small rendering differences.
  EXPECT_NEAR(drawnWidth, inkWidth(expected), 2) << "the '&' takes its own room";
}

}  // namespace
