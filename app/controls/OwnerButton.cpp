#include "app/controls/OwnerButton.h"

#include <QMouseEvent>
#include <QPointer>

#include "platform/ui/Command.h"

namespace controls {

COwnerButton::COwnerButton(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void COwnerButton::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

void COwnerButton::Place(const QRect& rect, QWidget* parent, int id, const QString& text) {
  setParent(parent);
  setGeometry(rect);
  controlId_ = id;
  text_ = text;
  show();
}

void COwnerButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    down_ = true;
    update();
  }
  e->accept();
}

void COwnerButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return e->accept();
  const bool wasDown = down_;
  down_ = false;
  update();
  e->accept();
  if (wasDown && rect().contains(e->position().toPoint())) Click();
}

void COwnerButton::mouseDoubleClickEvent(QMouseEvent* e) {
  // The first press and release already clicked; this one must not press again.
  e->accept();
}

void COwnerButton::Click() {
  // The handler may destroy this button (a dialog closing); touch nothing after it.
  QPointer<COwnerButton> self(this);
  const int id = controlId_;
  platform::ui::SendCommand(this, id);
  if (self) emit clicked(id);
}

}  // namespace controls
