/*
 * Shows export progress while the frame owns the export. The frame calls SetProgress, which
 * repaints only the bar and the percentage badge. It also turns the button into OK and sets
 * exportDone once 100 is reached. The button posts WM_APP_EXPORT_END with that flag and does
 * nothing else, and close requests are ignored. Painting goes through the memory_ back buffer.
 */
#include "app/dialogs/ExportProgress.h"

#include <QCloseEvent>
#include <QPainter>

#include "app/AppMessages.h"
#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"
#include "app/dialogs/DialogLook.h"
#include "app/res/Palette.h"
#include "app/res/ResourceIds.h"
#include "platform/ui/StringTable.h"

using dialog_look::Ltrb;

CExportProgress::CExportProgress(QWidget* frame, const QString& name)
    : CBaseDlg(frame, kWidth, kHeight), outputFileName(name), memory_(kWidth, kHeight, QImage::Format_RGB32) {
  CentreOn(frame);
  dialog_look::CreateTextButton(button, IDS_CANCEL, Ltrb(290, 160, 390, 188), this, IDC_PROGRESS_BUTTON);
  setModal(false);
  show();
}

CExportProgress::~CExportProgress() = default;

void CExportProgress::SetProgress(int32_t p) {
  // Reaching 100 relabels the button even when the percentage has not changed.
  const bool changed = p != percent;
  if (p == 100) {
    button.SetText(platform::ui::LoadString(IDS_OK));
    exportDone = 1;
  }
  if (changed) {
    percent = p;
    // Only the bar and the badge are repainted.
    update(kBarRect);
    update(kBadgeRect);
  }
}

void CExportProgress::OnClickedButton() {
  // The frame behind the window ends the export; it is the one to tell.
  auto* target = dynamic_cast<platform::ui::MessageTarget*>(parentWidget());
  // This falls back to the main window when the parent cannot take messages.
  const platform::ui::WindowId to = target ? target->Id() : platform::ui::MainWindowId();
  platform::ui::PostWindowMessage(to, WM_APP_EXPORT_END, exportDone ? 1 : 0, 0);
}

bool CExportProgress::OnCommand(int id) {
  // Enter and Escape do nothing: only the button ends the export.
  if (id == IDC_PROGRESS_BUTTON) OnClickedButton();
  return true;
}

// Ignoring the close leaves the title-bar close and the system close without effect.
void CExportProgress::closeEvent(QCloseEvent* e) { e->ignore(); }

void CExportProgress::Draw(QPainter& p) {
  dialog_look::PaintBackground(p, QSize(kWidth, kHeight), platform::ui::LoadString(IDS_EXPORT));
  p.fillRect(Ltrb(15, 40, 405, 42), scheme::kFrame);
  const QRect line = Ltrb(20, 65, 400, 90);
  p.fillRect(line, scheme::kBackWindow);
  p.setPen(scheme::kTextMuted);
  DrawTextWithFont(platform::ui::LoadString(IDS_OUTPUT) + outputFileName, p, line.adjusted(10, 0, 0, 0),
                   dialog_look::SingleLine(DT_LEFT), 0, false);
  p.fillRect(kBarRect, Qt::white);
  const QRect inside = Ltrb(22, 102, 398, 118);
  // FillWidth(50) is 50 * 376 / 100, which is 188 pixels.
  p.fillRect(QRect(inside.left(), inside.top(), FillWidth(percent), inside.height()), scheme::kAccent);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(scheme::kBackWindow);
  // Two circles joined by the rectangle below form the rounded badge behind the percentage.
  p.drawEllipse(Ltrb(355, 130, 376, 151));
  p.drawEllipse(Ltrb(379, 130, 400, 151));
  p.restore();
  p.fillRect(Ltrb(365, 130, 390, 150), scheme::kBackWindow);
  p.setPen(Qt::white);
  DrawTextWithFont(QStringLiteral("%1%").arg(percent), p, kBadgeRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 8, false);
}

void CExportProgress::paintEvent(QPaintEvent*) {
  // Drawn whole into the back buffer, then copied in one piece.
  QPainter back(&memory_);
  Draw(back);
  back.end();
  QPainter p(this);
  p.drawImage(0, 0, memory_);
}
