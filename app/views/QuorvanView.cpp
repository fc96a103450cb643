/*
 * Builds and runs the preview panel. The constructor creates every child at a 10x10 placeholder
 * size. resizeEvent moves the children to the places CalcQuorvanViewLayout gives and, unless an
 * export runs, asks for render buffers that match the preview. OnUpdate takes the timeline state
 * from the document, paintEvent draws the frame and the two time labels under the seek bar, and
 * ShowControlsForMode picks which controls show in stitch mode or view mode. Clicks and seek-bar
 * messages go on to the main window through PostToMain; drags and the wheel become PostMoveView,
 * PostZoom and SendRender calls.
 */
#include "app/views/QuorvanView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "app/AppMessages.h"
#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"
#include "app/res/ResourceIds.h"
#include "app/views/ExportRunning.h"
#include "app/views/PanelPaint.h"
#include "app/views/PanelState.h"
#include "app/views/PictureSize.h"
#include "app/views/ProjectSource.h"
#include "app/views/QuorvanViewLayout.h"
#include "platform/ui/StringTable.h"
#include "renderer/RenderPosting.h"

// The seek bar posts its own ids; the program knows them by these names.
static_assert(controls::CSeekBar::kMsgSeek == WM_APP_SEEK);
static_assert(controls::CSeekBar::kMsgSeekStartMark == WM_APP_SEEK_START_MARK);
static_assert(controls::CSeekBar::kMsgSeekEndMark == WM_APP_SEEK_END_MARK);

namespace {
// Every message the panel passes on goes through this one path, addressed to MainWindowId, with
// the caller's parameters unchanged.
void PostToMain(uint32_t id, uintptr_t wParam, uintptr_t lParam) {
  platform::ui::PostWindowMessage(platform::ui::MainWindowId(), id, wParam, lParam);
}
}  // namespace

// Children start at a 10x10 placeholder and get their real places on the first resizeEvent.
CQuorvanView::CQuorvanView(QWidget* parent) : QWidget(parent), MessageTarget(this) {
  using platform::ui::LoadString;
  const QRect small(0, 0, 10, 10);
  preview.Create(QString(), small, this, IDC_PREVIEW);
  // Drags on the picture turn the sphere: the presses belong to the panel.
  preview.setAttribute(Qt::WA_TransparentForMouseEvents);

  // All text buttons share the IDB_BUTTON picture, with IDB_BUTTON_HOT given for both of the other
  // states.
  auto textButton = [&](controls::CBmpButton& b, int caption, int id) {
    b.Create({LoadString(caption), IDB_BUTTON, IDB_BUTTON_HOT, IDB_BUTTON_HOT}, small, this, id);
  };
  textButton(effectButton, IDS_EFFECT, ID_EFFECT);
  textButton(calibrationButton, IDS_CALIBRATION, ID_CALIBRATION);
  textButton(resetButton, IDS_RESET, ID_RESET_VIEW);
  textButton(exportButton, IDS_EXPORT, ID_EXPORT);
  // The tool-button size comes from the picture itself and feeds the layout and MinTrackWidth; it
  // is 0x0 when the picture cannot be loaded.
  const QSize toolSize = views::PictureSize(IDB_BUTTON);
  toolButtonWidth = toolSize.width();
  toolButtonHeight = toolSize.height();
  textButton(uploadButton, IDS_UPLOAD, ID_UPLOAD);

  seekBar.Create({true, true, IDB_SEEK_THUMB, Qt::black, IDB_SEEK_START_MARK, IDB_SEEK_END_MARK}, small, this,
                 IDC_PREVIEW_SEEKBAR);

  layoutRadios[0].Create({LoadString(IDS_FRONT_BACK), Qt::black, IDB_RADIO_ON, IDB_RADIO_OFF}, small, this,
                         ID_LAYOUT_FRONT_BACK);
  // Front-Back starts checked, the same as SetLayoutRadio with a non-zero layout.
  layoutRadios[0].SetCheck(true);
  layoutRadios[1].Create({LoadString(IDS_UP_DOWN), Qt::black, IDB_RADIO_ON, IDB_RADIO_OFF}, small, this,
                         ID_LAYOUT_UP_DOWN);
  layoutRadios[1].SetCheck(false);

  maximizeButton.Create({QString(), IDB_PANEL_MAXIMIZE, IDB_PANEL_MAXIMIZE_HOT, IDB_PANEL_MAXIMIZE_HOT}, small, this,
                        IDC_PANEL_MAXIMIZE);
  const QSize panelSize = views::PictureSize(IDB_PANEL_MAXIMIZE);
  panelButtonWidth = panelSize.width();
  panelButtonHeight = panelSize.height();
  restoreButton.Create({QString(), IDB_PANEL_RESTORE, IDB_PANEL_RESTORE_HOT, IDB_PANEL_RESTORE_HOT}, small, this,
                       IDC_PANEL_RESTORE);
  // panelMaximized is still false, so this shows Maximise; the ShowControlsForMode call below then
  // hides both buttons.
  ShowPanelToggle(true);

  playButton.Create({QString(), IDB_PLAY, IDB_PLAY, IDB_PLAY}, small, this, IDC_PLAY);
  pauseButton.Create({QString(), IDB_PAUSE, IDB_PAUSE, IDB_PAUSE}, small, this, IDC_PAUSE);
  ShowPlayPause(true);

  // Ends in stitch mode with everything disabled: tool buttons and radios visible but greyed,
  // Upload, Play, Pause and the panel toggle hidden, and controlsEnabled false, so no time labels
  // are painted.
  ShowControlsForMode(false, false);
}

CQuorvanView::~CQuorvanView() = default;

// False without a document, so a seek made before SetDocument never stops playback.
bool CQuorvanView::ViewMode() const { return document_ != nullptr && document_->ViewMode(); }

void CQuorvanView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const auto p = views::CalcQuorvanViewLayout(width(), height(), toolButtonWidth, toolButtonHeight, panelButtonWidth,
                                              panelButtonHeight);
  // Buttons that share a slot (Export and Upload, Play and Pause, Maximise and Restore) get the
  // same rectangle; only their visibility decides which one shows.
  exportButton.setGeometry(views::ToQRect(p.exportButton));
  uploadButton.setGeometry(views::ToQRect(p.exportButton));
  effectButton.setGeometry(views::ToQRect(p.effectButton));
  seekBar.setGeometry(views::ToQRect(p.seekBar));
  playButton.setGeometry(views::ToQRect(p.playButton));
  pauseButton.setGeometry(views::ToQRect(p.playButton));
  // A tiny panel gives the picture no room: Qt clamps a negative size to 0.
  preview.setGeometry(views::ToQRect(p.preview));
  resetButton.setGeometry(views::ToQRect(p.resetButton));
  calibrationButton.setGeometry(views::ToQRect(p.calibrationButton));
  layoutRadios[0].setGeometry(views::ToQRect(p.frontBackRadio));
  layoutRadios[1].setGeometry(views::ToQRect(p.upDownRadio));
  maximizeButton.setGeometry(views::ToQRect(p.panelButton));
  restoreButton.setGeometry(views::ToQRect(p.panelButton));

  // During an export the children still move, but the renderer's buffers are left alone.
  if (views::ExportRunning()) return;
  views::SphereBufferSize size;
  // Example: a 650 x 365 preview asks for a 650 x 365 view and a 1300 x 650 panorama. A preview
  // with no width or height asks for nothing.
  if (views::CalcSphereBufferSize(p.preview, size))
    PostSetBufferSize(size.viewWidth, size.viewHeight, size.panoramaWidth, size.panoramaHeight);
}

void CQuorvanView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  views::PaintPanelFrame(p, rect(), IDS_PREVIEW_WINDOW);
  // Only the frame is drawn when there is no document or while the controls are disabled.
  if (document_ == nullptr || !controlsEnabled) return;
  const QRect sb = seekBar.geometry();
  const int bottom = sb.y() + sb.height();
  // The labels sit in a 15-pixel strip just under the seek bar, each 100 pixels wide: the zero
  // time at the left end, the length at the right.
  DrawTextWithFont(QStringLiteral("00:00:00"), p, QRect(sb.x(), bottom, 100, 15), DT_LEFT | DT_SINGLELINE, 1, false);
  // Example: durationSeconds 3725 shows as 01:02:05.
  DrawTextWithFont(QString::fromStdString(views::FormatDuration(durationSeconds)), p,
                   QRect(sb.x() + sb.width() - 100, bottom, 100, 15), DT_RIGHT | DT_SINGLELINE, 1, false);
}

void CQuorvanView::OnUpdate(int hint) {
  // Hints other than 0 and 1 are ignored.
  if (document_ == nullptr || (hint != 0 && hint != 1)) return;
  const auto state = views::CalcTimelineState(document_->Project(), document_->ViewMode());
  seekBar.EnableMarkers(state.marksEnabled);
  // In view mode the markers are disabled and SetMarker is not called. Every accepted update puts
  // the thumb back at 0.
  if (state.marksEnabled) {
    seekBar.SetMarker(true, state.startMark);
    seekBar.SetMarker(false, state.endMark);
  }
  durationSeconds = state.durationSeconds;
  seekBar.SetPos(0);
  update();
}

void CQuorvanView::SetLayoutRadio(int layout) {
  // Any non-zero layout checks Front-Back (index 0); 0 checks Up-Down.
  layoutRadios[0].SetCheck(layout != 0);
  layoutRadios[1].SetCheck(layout == 0);
}

void CQuorvanView::ShowPanelToggle(bool show) {
  // When show is true, panelMaximized picks exactly one of the pair; when false, neither shows.
  maximizeButton.setVisible(show && !panelMaximized);
  restoreButton.setVisible(show && panelMaximized);
}

void CQuorvanView::ShowPlayPause(bool show) {
  playButton.setVisible(show && !playing);
  pauseButton.setVisible(show && playing);
}

void CQuorvanView::ShowPlaying(bool play) {
  // The flag is set before ShowPlayPause reads it. The pair is shown whatever mode
  // ShowControlsForMode last set.
  playing = play;
  ShowPlayPause(true);
}

void CQuorvanView::ShowControlsForMode(bool enable, bool viewMode) {
  controlsEnabled = enable;
  // In stitch mode the tool buttons and radios stay visible and follow enable. In view mode they
  // are hidden and Upload and Reset show instead. Reset follows enable in both modes.
  if (!viewMode) {
    for (QWidget* w : {static_cast<QWidget*>(&effectButton), static_cast<QWidget*>(&calibrationButton),
                       static_cast<QWidget*>(&exportButton), static_cast<QWidget*>(&layoutRadios[0]),
                       static_cast<QWidget*>(&layoutRadios[1])}) {
      w->show();
      w->setEnabled(enable);
    }
    resetButton.setEnabled(enable);
    uploadButton.hide();
    // In stitch mode the panel toggle shows only while enabled, and Play and Pause never show.
    ShowPanelToggle(enable);
    ShowPlayPause(false);
  } else {
    for (QWidget* w : {static_cast<QWidget*>(&effectButton), static_cast<QWidget*>(&calibrationButton),
                       static_cast<QWidget*>(&exportButton), static_cast<QWidget*>(&layoutRadios[0]),
                       static_cast<QWidget*>(&layoutRadios[1])})
      w->hide();
    resetButton.show();
    resetButton.setEnabled(enable);
    uploadButton.show();
    ShowPanelToggle(false);
    // In view mode Play and Pause show only while enabled, and the panel toggle never shows.
    ShowPlayPause(enable);
  }
  seekBar.setEnabled(enable);
  seekBar.update();
  // The time labels stand in the band of the seek bar's height below it.
  const QRect sb = seekBar.geometry();
  // Repaints the label strip so the labels appear or vanish with controlsEnabled; the band is as
  // tall as the seek bar (28 pixels), which covers the 15-pixel labels.
  update(sb.translated(0, sb.height()));
}

// A plain command counts as a click (BN_CLICKED).
bool CQuorvanView::OnCommand(int id) { return HandleCommand(id, BN_CLICKED); }

bool CQuorvanView::HandleCommand(int id, int code) {
  // Returns true for every id, unknown ones included, so the caller treats each command as handled
  // here.
  const uintptr_t command = MakeCommandParam(id, code);
  switch (id) {
    case ID_EFFECT:
    case ID_EXPORT:
    case ID_CALIBRATION:
    case ID_UPLOAD:
    case ID_RESET_VIEW:
      // The five tool commands go on as WM_COMMAND only for a click; other notification codes are
      // dropped.
      if (code == BN_CLICKED) PostToMain(WM_COMMAND, command, 0);
      break;
    case IDC_PANEL_MAXIMIZE:
    case IDC_PANEL_RESTORE:
      if (code != BN_CLICKED) break;
      // Maximise sets the flag and Restore clears it, and the toggle swaps to the other button.
      // The message carries 1 in wParam and the new state in lParam.
      panelMaximized = id == IDC_PANEL_MAXIMIZE;
      ShowPanelToggle(true);
      PostToMain(WM_APP_PANEL_MAXIMIZE, 1, panelMaximized ? 1 : 0);
      break;
    case IDC_PLAY:
    case IDC_PAUSE:
      // Play and Pause toggle on any notification.
      ShowPlaying(id == IDC_PLAY);
      // wParam is 0 when playback now runs and 1 when it has stopped; the buttons change before
      // the main window sees the request.
      PostToMain(WM_APP_PLAY_PAUSE, playing ? 0 : 1, 0);
      break;
    case ID_LAYOUT_FRONT_BACK:
    case ID_LAYOUT_UP_DOWN:
      // Clicking either radio checks it and unchecks the other, and the command is passed on
      // whatever the notification code.
      layoutRadios[0].SetCheck(id == ID_LAYOUT_FRONT_BACK);
      layoutRadios[1].SetCheck(id == ID_LAYOUT_UP_DOWN);
      PostToMain(WM_COMMAND, command, 0);
      break;
    default: break;
  }
  return true;
}

void CQuorvanView::OnAppMessage(platform::ui::AppMessage& msg) {
  switch (msg.id) {
    case WM_APP_SEEK:
      // A seek becomes a frame request that carries the seek bar's parameters unchanged.
      PostToMain(WM_APP_REQUEST_FRAME, msg.wParam, msg.lParam);
      // A seek during view-mode playback stops it.
      if (ViewMode() && playing) ShowPlaying(false);
      break;
    case WM_APP_SEEK_START_MARK:
    // Mark moves go on under their own ids.
    case WM_APP_SEEK_END_MARK: PostToMain(msg.id, msg.wParam, msg.lParam); break;
    default: break;
  }
}

void CQuorvanView::mousePressEvent(QMouseEvent* e) {
  // Only a left press sets the anchor; other buttons go to QWidget.
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  const QPoint pos = e->position().toPoint();
  lastMouseX = pos.x();
  lastMouseY = pos.y();
}

void CQuorvanView::mouseMoveEvent(QMouseEvent* e) {
  // Only a drag with the left button alone and no modifier key turns the view.
  if (e->buttons() != Qt::LeftButton || (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) return;
  // Signed differences: a pointer dragged outside has negative coordinates.
  const QPoint pos = e->position().toPoint();
  const int dx = pos.x() - lastMouseX;
  const int dy = pos.y() - lastMouseY;
  lastMouseX = pos.x();
  lastMouseY = pos.y();
  // Example: a press at (100, 50) and a move to (112, 47) send dx 12 and dy -3; the next step
  // measures from (112, 47).
  PostMoveView(dx, dy, 1);
  SendRender();
}

void CQuorvanView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  // Back to (0, 0); the next press sets a new anchor before any drag step.
  lastMouseX = 0;
  lastMouseY = 0;
}

void CQuorvanView::wheelEvent(QWheelEvent* e) {
  // Small deltas (touchpads, fine wheels) add up to whole steps of 120.
  const int steps = wheel_.Add(e->angleDelta().y());
  e->accept();
  // The event is accepted even when no whole step is reached, so the parent never gets the partial
  // delta.
  if (steps == 0) return;
  const int sign = steps > 0 ? 1 : -1;
  // One zoom command per step, all with the same sign: two steps back posts PostZoom(-1, 10)
  // twice, followed by a single render.
  for (int i = 0; i < steps * sign; ++i) PostZoom(sign, 10);
  SendRender();
}
