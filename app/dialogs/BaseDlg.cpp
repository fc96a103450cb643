/*
 * Gives each dialog a fixed-size frameless QDialog. Keyboard accept and reject pass through
 * OnCommand just as button commands do, and OnCommand ends the dialog through Finish. Presses in
 * the top kTitleHeight pixels arm the title drag helper, and every mouse event still reaches
 * QDialog.
 */
#include "app/dialogs/BaseDlg.h"

#include <QMouseEvent>

CBaseDlg::CBaseDlg(QWidget* parent, int width, int height)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), MessageTarget(this) {
  setFixedSize(width, height);
}

CBaseDlg::~CBaseDlg() = default;

void CBaseDlg::CentreOn(const QWidget* owner) {
  if (!owner) return;
  const QRect r = owner->frameGeometry();
  move(r.left() + (r.width() - width()) / 2, r.top() + (r.height() - height()) / 2);
}

void CBaseDlg::OnAppMessage(platform::ui::AppMessage&) {}

bool CBaseDlg::OnCommand(int id) {
  if (id == kIdOk) Finish(QDialog::Accepted);
  if (id == kIdCancel) Finish(QDialog::Rejected);
  return true;
}

void CBaseDlg::accept() {
  if (!finishing_) OnCommand(kIdOk);
}

void CBaseDlg::reject() {
  if (!finishing_) OnCommand(kIdCancel);
}

void CBaseDlg::Finish(int result) {
  // finishing_ is true only while QDialog::done runs. An accept() or reject() that arrives during
  // that time is ignored instead of re-entering OnCommand.
  finishing_ = true;
  QDialog::done(result);
  finishing_ = false;
}

void CBaseDlg::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && e->position().y() >= 0 && e->position().y() < kTitleHeight) drag_.Arm(this, e);
  QDialog::mousePressEvent(e);
}

void CBaseDlg::mouseMoveEvent(QMouseEvent* e) {
  drag_.Move(e);
  QDialog::mouseMoveEvent(e);
}

void CBaseDlg::mouseReleaseEvent(QMouseEvent* e) {
  drag_.Release(e);
  QDialog::mouseReleaseEvent(e);
}
