/*
 * Builds the source panel's children and keeps them placed. Each resize asks the layout functions
 * for the two lens pictures, the Audio Sync button and the panel toggle, then, unless an export
 * runs, passes the pictures' view handles to PostInitSubViews. Painting reuses the same layout to
 * put each file name over its picture, and OnUpdate refills those names from the document. Clicks
 * arrive through OnCommand or HandleCommand and go to the main window as posted messages. The
 * maximise and restore buttons share one place, and ShowPanelToggle keeps at most one of them
 * visible, chosen by panelMaximized.
 */
#include "app/views/LeftView.h"

#include <QFontMetrics>
#include <QPainter>

#include "app/AppMessages.h"
#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"
#include "app/res/ResourceIds.h"
#include "app/views/ExportRunning.h"
#include "app/views/LeftViewLayout.h"
#include "app/views/PanelPaint.h"
#include "app/views/PanelState.h"
#include "app/views/PictureSize.h"
#include "app/views/ProjectSource.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/WindowMessages.h"
#include "renderer/RenderPosting.h"

CLeftView::CLeftView(QWidget* parent) : QWidget(parent) {
  // Children start at a 10 x 10 placeholder; resizeEvent gives them their real places.
  const QRect small(0, 0, 10, 10);
  previewA.Create(QString(), small, this, IDC_PREVIEW_A);
  previewB.Create(QString(), small, this, IDC_PREVIEW_B);
  // Presses on the pictures belong to nobody; the panel itself ignores them.
  previewA.setAttribute(Qt::WA_TransparentForMouseEvents);
  previewB.setAttribute(Qt::WA_TransparentForMouseEvents);

  syncButton.Create({platform::ui::LoadString(IDS_AUDIO_SYNC), IDB_BUTTON, IDB_BUTTON_HOT, IDB_BUTTON_HOT}, small, this,
                    ID_AUDIO_SYNC);
  const QSize syncSize = views::PictureSize(IDB_BUTTON);
  syncButtonWidth = syncSize.width();
  syncButtonHeight = syncSize.height();
  maximizeButton.Create({QString(), IDB_PANEL_MAXIMIZE, IDB_PANEL_MAXIMIZE_HOT, IDB_PANEL_MAXIMIZE_HOT}, small, this,
                        IDC_PANEL_MAXIMIZE);
  // The restore button takes the maximise picture's size, and resizeEvent gives both buttons the
  // same rectangle.
  const QSize panelSize = views::PictureSize(IDB_PANEL_MAXIMIZE);
  panelButtonWidth = panelSize.width();
  panelButtonHeight = panelSize.height();
  restoreButton.Create({QString(), IDB_PANEL_RESTORE, IDB_PANEL_RESTORE_HOT, IDB_PANEL_RESTORE_HOT}, small, this,
                       IDC_PANEL_RESTORE);
  syncButton.setEnabled(false);
  ShowPanelToggle(false);

  // The height of a file-name label.
  if (const auto font = CreateFontPreset(0, false))
    textHeight = QFontMetrics(*font).size(Qt::TextSingleLine, QStringLiteral("1234567890.MP4")).height();
}

CLeftView::~CLeftView() = default;

// Converts the layout's edge rectangles for this widget's client area; index 0 is lens A and any
// other index is lens B.
void CLeftView::CalcPreviewRects(int index, QRect& preview, QRect& label) const {
  const auto r = views::CalcPreviewRects(index, views::ClientOf(*this), textHeight, syncButtonHeight);
  preview = views::ToQRect(r.preview);
  label = views::ToQRect(r.label);
}

int CLeftView::CalcSourceColumnWidth(int height) const {
  return views::CalcSourceColumnWidth(height, syncButtonHeight, textHeight);
}

// Both pictures and all three buttons are repositioned on every resize, even when an export stops
// the renderer notification below.
void CLeftView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  QRect preview, label;
  CalcPreviewRects(0, preview, label);
  previewA.setGeometry(preview);
  CalcPreviewRects(1, preview, label);
  previewB.setGeometry(preview);

  const auto p = views::CalcLeftViewButtons(width(), height(), syncButtonWidth, syncButtonHeight, panelButtonWidth);
  syncButton.setGeometry(p.syncX, p.syncY, syncButtonWidth, syncButtonHeight);
  maximizeButton.setGeometry(p.panelX, p.panelY, panelButtonWidth, panelButtonHeight);
  restoreButton.setGeometry(p.panelX, p.panelY, panelButtonWidth, panelButtonHeight);

  // During an export the renderer's windows stay as they are.
  if (views::ExportRunning()) return;
  // Posted only after the geometry has changed, so the renderer gets the handles of pictures that
  // already stand in their new places.
  PostInitSubViews(previewA.ViewHandle(), previewB.ViewHandle());
}

// The labels come from the same CalcPreviewRects as the picture windows, so each name sits 10
// pixels above its picture in every layout; a name too wide for its label ends in an ellipsis.
void CLeftView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  views::PaintPanelFrame(p, rect(), IDS_SOURCE_WINDOW);
  QRect preview, label;
  CalcPreviewRects(0, preview, label);
  DrawTextWithFont(nameA, p, label, DT_CENTER | DT_SINGLELINE | DT_WORD_ELLIPSIS, 0, false);
  CalcPreviewRects(1, preview, label);
  DrawTextWithFont(nameB, p, label, DT_CENTER | DT_SINGLELINE | DT_WORD_ELLIPSIS, 0, false);
}

// Only hints 0 and 1 refresh, and only with a document; source[0] feeds lens A's name and
// source[1] lens B's, each cut to its file-name part before the repaint.
void CLeftView::OnUpdate(int hint) {
  if (document_ == nullptr || (hint != 0 && hint != 1)) return;
  const ProjectData& project = document_->Project();
  nameA = QString::fromStdString(views::FileNamePart(project.source[0].path));
  nameB = QString::fromStdString(views::FileNamePart(project.source[1].path));
  update();
}

// With show false both toggles hide; with show true panelMaximized picks restore when maximised
// and maximise otherwise.
void CLeftView::ShowPanelToggle(bool show) {
  maximizeButton.setVisible(show && !panelMaximized);
  restoreButton.setVisible(show && panelMaximized);
}

void CLeftView::EnableControls(bool enable) {
  syncButton.setEnabled(enable);
  ShowPanelToggle(enable);
}

// Any command reaching the panel as a command target is taken as a click.
bool CLeftView::OnCommand(int id) { return HandleCommand(id, BN_CLICKED); }

bool CLeftView::HandleCommand(int id, int code) {
  // Every command of the panel's own controls ends here, handled or not.
  if (code != BN_CLICKED) return true;
  const auto main = platform::ui::MainWindowId();
  switch (id) {
    // The flag changes before ShowPanelToggle so the visible button swaps to the other one; the
    // message's last parameter is 1 for maximise and 0 for restore.
    case IDC_PANEL_MAXIMIZE:
      panelMaximized = true;
      ShowPanelToggle(true);
      platform::ui::PostWindowMessage(main, WM_APP_PANEL_MAXIMIZE, 0, 1);
      break;
    case IDC_PANEL_RESTORE:
      panelMaximized = false;
      ShowPanelToggle(true);
      platform::ui::PostWindowMessage(main, WM_APP_PANEL_MAXIMIZE, 0, 0);
      break;
    // Audio Sync only posts to the main window; the panel keeps no state for it.
    case ID_AUDIO_SYNC: platform::ui::PostWindowMessage(main, WM_APP_AUDIO_SYNC, 0, 0); break;
    default: break;
  }
  return true;
}
