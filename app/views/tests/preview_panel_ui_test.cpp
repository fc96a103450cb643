// The preview panel: commands and seeks to the main window, render commands
// for resizing, dragging and the wheel, the document's timeline and its look.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QWheelEvent>

#include "app/AppMessages.h"
#include "app/views/QuorvanView.h"
#include "app/views/tests/support/ViewTestEnv.h"
#include "renderer/RenderCommands.h"

using namespace views::test;

namespace {

// init is declared first, so the application exists before the recorders are built. Members are
// destroyed in reverse order, so render's destructor clears the render hook and the export-running
// query before the next test.
class PreviewPanel : public ::testing::Test {
 protected:
  AppInit init;
  MainWindowRecorder main;
  RenderRecorder render;
};

// A new view has controlsEnabled false, so export and the layout radios are greyed, and the first
// layout radio starts checked.
TEST_F(PreviewPanel, StartsWithEveryToolDisabledAndPlaybackHidden) {
  CQuorvanView view;
  EXPECT_EQ(view.toolButtonWidth, 100);
  EXPECT_EQ(view.toolButtonHeight, 28);
  EXPECT_FALSE(view.controlsEnabled);
  EXPECT_FALSE(view.exportButton.isEnabled());
  EXPECT_FALSE(view.layoutRadios[0].isEnabled());
  EXPECT_TRUE(view.uploadButton.isHidden());
  EXPECT_TRUE(view.playButton.isHidden());
  EXPECT_TRUE(view.pauseButton.isHidden());
  EXPECT_TRUE(view.maximizeButton.isHidden());
  EXPECT_TRUE(view.layoutRadios[0].GetCheck());
  EXPECT_FALSE(view.layoutRadios[1].GetCheck());
}

TEST_F(PreviewPanel, ControlsByMode) {
  CQuorvanView view;
  // A true first argument with a false second one enables and shows export and the maximize
  // toggle, while upload and playback stay hidden.
  view.ShowControlsForMode(true, false);
  EXPECT_TRUE(view.exportButton.isEnabled());
  EXPECT_FALSE(view.exportButton.isHidden());
  EXPECT_TRUE(view.uploadButton.isHidden());
  EXPECT_FALSE(view.maximizeButton.isHidden());
  EXPECT_TRUE(view.playButton.isHidden());

  // A true second argument swaps export and the second layout radio for upload, reset and play.
  // Maximize is hidden, and pause stays hidden until playback starts.
  view.ShowControlsForMode(true, true);
  EXPECT_TRUE(view.exportButton.isHidden());
  EXPECT_TRUE(view.layoutRadios[1].isHidden());
  EXPECT_FALSE(view.uploadButton.isHidden());
  EXPECT_FALSE(view.resetButton.isHidden());
  EXPECT_TRUE(view.maximizeButton.isHidden());
  EXPECT_FALSE(view.playButton.isHidden());
  EXPECT_TRUE(view.pauseButton.isHidden());

  // A false first argument keeps this arrangement but greys reset and the seek bar and hides play.
  view.ShowControlsForMode(false, true);
  EXPECT_TRUE(view.playButton.isHidden());
  EXPECT_FALSE(view.resetButton.isEnabled());
  EXPECT_FALSE(view.seekBar.isEnabled());
}

TEST_F(PreviewPanel, CommandsReachTheMainWindow) {
  CQuorvanView view;
  struct Case {
    int id, code;
    uint32_t message;
    uintptr_t wParam, lParam;
  };
  // Text buttons are forwarded as WM_COMMAND with the id packed by MakeCommandParam. The toggles
  // post lParam 1 to maximize and 0 to restore, and play and pause post wParam 0 and 1.
  const Case cases[] = {
      {ID_EXPORT, BN_CLICKED, WM_COMMAND, MakeCommandParam(ID_EXPORT, 0), 0},
      {ID_EFFECT, BN_CLICKED, WM_COMMAND, MakeCommandParam(ID_EFFECT, 0), 0},
      {ID_RESET_VIEW, BN_CLICKED, WM_COMMAND, MakeCommandParam(ID_RESET_VIEW, 0), 0},
      {IDC_PANEL_MAXIMIZE, BN_CLICKED, WM_APP_PANEL_MAXIMIZE, 1, 1},
      {IDC_PANEL_RESTORE, BN_CLICKED, WM_APP_PANEL_MAXIMIZE, 1, 0},
      {IDC_PLAY, BN_DOUBLECLICKED, WM_APP_PLAY_PAUSE, 0, 0},  // any notification
      {IDC_PAUSE, BN_CLICKED, WM_APP_PLAY_PAUSE, 1, 0},
      {ID_LAYOUT_UP_DOWN, BN_CLICKED, WM_COMMAND, MakeCommandParam(ID_LAYOUT_UP_DOWN, 0), 0},
  };
  for (const Case& c : cases) {
    view.HandleCommand(c.id, c.code);
    // Take drains what was recorded, so each case sees only its own single message.
    const auto posted = main.Take();
    ASSERT_EQ(posted.size(), 1u) << c.id;
    EXPECT_EQ(posted[0].id, c.message) << c.id;
    EXPECT_EQ(posted[0].wParam, c.wParam) << c.id;
    EXPECT_EQ(posted[0].lParam, c.lParam) << c.id;
  }
  // The radios change only in the last case, ID_LAYOUT_UP_DOWN, which both posts and moves the
  // check to the second radio.
  EXPECT_FALSE(view.layoutRadios[0].GetCheck());
  EXPECT_TRUE(view.layoutRadios[1].GetCheck());
}

TEST_F(PreviewPanel, NonClickNotificationsOfTextButtonsAndToggleDoNothing) {
  CQuorvanView view;
  // Export and the maximize toggle act only on BN_CLICKED, and ID_AUDIO_SYNC is not one of this
  // panel's commands.
  view.HandleCommand(ID_EXPORT, BN_DOUBLECLICKED);
  view.HandleCommand(IDC_PANEL_MAXIMIZE, BN_DOUBLECLICKED);
  view.HandleCommand(ID_AUDIO_SYNC, BN_CLICKED);
  EXPECT_FALSE(view.panelMaximized);
  EXPECT_TRUE(main.Take().empty());
}

TEST_F(PreviewPanel, PlayAndPauseToggle) {
  CQuorvanView view;
  view.ShowControlsForMode(true, true);
  view.HandleCommand(IDC_PLAY, BN_CLICKED);
  EXPECT_TRUE(view.playing);
  EXPECT_TRUE(view.playButton.isHidden());
  EXPECT_FALSE(view.pauseButton.isHidden());
  view.HandleCommand(IDC_PAUSE, BN_CLICKED);
  EXPECT_FALSE(view.playing);
  EXPECT_FALSE(view.playButton.isHidden());
}

TEST_F(PreviewPanel, SeeksBecomeFrameRequestsAndStopViewModePlayback) {
  FakeDocument doc;
  doc.viewMode = true;
  CQuorvanView view;
  view.SetDocument(&doc);
  view.ShowControlsForMode(true, true);
  view.HandleCommand(IDC_PLAY, BN_CLICKED);
  // This discards the play-pause post from the click, so only the two seek results are counted.
  main.Take();

  // lParam carries 100 in its low 16 bits and 42 in its high 16 bits; both messages pass it on
  // unchanged.
  const uintptr_t packed = 100 | (42u << 16);
  platform::ui::PostWindowMessage(view.Id(), WM_APP_SEEK, IDC_PREVIEW_SEEKBAR, packed);
  platform::ui::PostWindowMessage(view.Id(), WM_APP_SEEK_END_MARK, IDC_PREVIEW_SEEKBAR, packed);
  const auto posted = main.Take();
  ASSERT_EQ(posted.size(), 2u);
  // A seek becomes a frame request with the same parameters, while the end-mark seek keeps its own
  // message id.
  EXPECT_EQ(posted[0].id, WM_APP_REQUEST_FRAME);
  EXPECT_EQ(posted[0].wParam, static_cast<uintptr_t>(IDC_PREVIEW_SEEKBAR));
  EXPECT_EQ(posted[0].lParam, packed);
  EXPECT_EQ(posted[1].id, WM_APP_SEEK_END_MARK);
  EXPECT_EQ(posted[1].lParam, packed);
  // In view mode a seek stops playback and brings the play button back.
  EXPECT_FALSE(view.playing);
  EXPECT_FALSE(view.playButton.isHidden());
}

TEST_F(PreviewPanel, ResizeSetsTheSphereBuffersExceptWhenTinyOrExporting) {
  CQuorvanView view;
  view.show();
  view.resize(700, 570);
  // For 700 by 570 the preview is 680 by 382 (680 * 9 / 16 = 382.5, truncated). The panorama
  // buffer is twice the width by the width, 1360 by 680.
  auto sizes = render.Of(RC_SET_BUFFER_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().p1, 680u);
  EXPECT_EQ(sizes.back().p2, 382u);
  EXPECT_EQ(sizes.back().p3, 1360u);
  EXPECT_EQ(sizes.back().p4, 680u);
  EXPECT_EQ(view.preview.geometry(), QRect(10, 101, 680, 382));
  EXPECT_EQ(view.seekBar.geometry(), QRect(36, 515, 434, 28));

  render.calls.clear();
  // 200 by 100 leaves too small a preview for a buffer, so no size command is sent.
  view.resize(200, 100);
  EXPECT_TRUE(render.Of(RC_SET_BUFFER_SIZE).empty());

  // While an export runs, the buffer is left alone but the children are still placed, as the 600
  // by 500 narrow layout shows.
  views::SetExportRunningQuery([] { return true; });
  view.resize(600, 500);
  EXPECT_TRUE(render.Of(RC_SET_BUFFER_SIZE).empty());
  EXPECT_EQ(view.preview.geometry(), QRect(10, 80, 580, 326));
}

TEST_F(PreviewPanel, DragTurnsTheViewBySignedSteps) {
  CQuorvanView view;
  view.resize(700, 570);
  auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, at, view.mapToGlobal(at), button, buttons, mods);
    QCoreApplication::sendEvent(&view, &e);
  };
  mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  // Each move reports the change since the last point: (90 - 100, 120 - 100) = (-10, 20), then (-5
  // - 90, 130 - 120) = (-95, 10), even outside the view while the button is held.
  mouse(QEvent::MouseMove, {90, 120}, Qt::NoButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, {-5, 130}, Qt::NoButton, Qt::LeftButton);                  // outside, still captured
  mouse(QEvent::MouseMove, {0, 0}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);  // other keys: nothing
  const auto moves = render.Of(RC_MOVE_VIEW);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(ParamSigned(moves[0].p1), -10);
  EXPECT_EQ(ParamSigned(moves[0].p2), 20);
  EXPECT_EQ(moves[0].p3, 1u);
  EXPECT_EQ(ParamSigned(moves[1].p1), -95);
  EXPECT_EQ(ParamSigned(moves[1].p2), 10);
  const auto renders = render.Of(RC_RENDER);
  ASSERT_EQ(renders.size(), 2u);
  // Each accepted move is followed by a render command, and the first of these is sent rather than
  // posted.
  EXPECT_TRUE(renders[0].sent) << "the drag waits for the picture";

  mouse(QEvent::MouseButtonRelease, {-5, 130}, Qt::LeftButton, Qt::NoButton);
  // Releasing the button resets the remembered point to (0, 0).
  EXPECT_EQ(view.lastMouseX, 0);
  EXPECT_EQ(view.lastMouseY, 0);
}

TEST_F(PreviewPanel, WheelDeltasAddUpToWholeSteps) {
  CQuorvanView view;
  view.resize(700, 570);
  auto wheel = [&](int delta) {
    QWheelEvent e(QPointF(300, 200), view.mapToGlobal(QPointF(300, 200)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &e);
  };
  // Deltas accumulate: 40 and then 80 make no step. The third 40 reaches 120 and gives one zoom of
  // +1 with p2 10, plus one render.
  wheel(40);
  wheel(40);
  EXPECT_TRUE(render.Of(RC_ZOOM).empty()) << "two small deltas are not a step yet";
  wheel(40);
  auto zooms = render.Of(RC_ZOOM);
  ASSERT_EQ(zooms.size(), 1u);
  EXPECT_EQ(ParamSigned(zooms[0].p1), 1);
  EXPECT_EQ(zooms[0].p2, 10u);
  EXPECT_EQ(render.Of(RC_RENDER).size(), 1u);

  render.calls.clear();
  // -240 makes two steps of -1, each with its own zoom command, but only a single render for the
  // event.
  wheel(-240);
  zooms = render.Of(RC_ZOOM);
  ASSERT_EQ(zooms.size(), 2u);
  EXPECT_EQ(ParamSigned(zooms[0].p1), -1);
  EXPECT_EQ(render.Of(RC_RENDER).size(), 1u);
}

TEST_F(PreviewPanel, DocumentSetsMarksLengthAndThumb) {
  FakeDocument doc;
  doc.project.source[0].path = "/m/a.mp4";
  doc.project.source[1].path = "/m/b.mp4";
  doc.project.source[0].duration = {200, 1};
  doc.project.source[1].duration = {100, 1};
  doc.project.cutStart = {50, 1};
  doc.project.cutEnd = {90, 1};
  CQuorvanView view;
  view.SetDocument(&doc);
  view.seekBar.SetPos(30);
  view.OnUpdate(0);
  // The start mark is 50 of A's 200 seconds, 25 %, and the end mark is 90 of B's 100, 90 %. The
  // length is the shorter movie's 100 seconds, and the update moves the thumb back from 30 to 0.
  EXPECT_EQ(view.seekBar.GetMarker(true), 25);
  EXPECT_EQ(view.seekBar.GetMarker(false), 90);
  EXPECT_EQ(view.seekBar.GetPos(), 0);
  EXPECT_EQ(view.durationSeconds, 100);
}

TEST_F(PreviewPanel, GreyFrameAroundABlackPanel) {
  FakeDocument doc;
  CQuorvanView view;
  view.SetDocument(&doc);
  view.resize(700, 570);
  const QImage image = Render(view);
  // The outermost columns and the bottom row are grey 120, while the inside, including (400, 60)
  // near the top, is black.
  EXPECT_EQ(image.pixel(0, 0), qRgb(120, 120, 120));
  EXPECT_EQ(image.pixel(699, 300), qRgb(120, 120, 120));
  EXPECT_EQ(image.pixel(350, 569), qRgb(120, 120, 120));
  EXPECT_EQ(image.pixel(2, 300), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(400, 60), qRgb(0, 0, 0));
}

}  // namespace
