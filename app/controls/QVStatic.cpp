#include "app/controls/QVStatic.h"

#include <QPainter>

#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"
#include "app/controls/ControlPicture.h"

namespace controls {

CQVStatic::CQVStatic(QWidget* parent) : QWidget(parent) {}

bool CQVStatic::Create(const QString& text, const QRect& rect, QWidget* parent, int id) {
  setParent(parent);
  setGeometry(rect);
  controlId_ = id;
  text_ = text;
  show();
  return true;
}

void CQVStatic::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

void CQVStatic::PaintPanel(QPainter& p) {
  p.fillRect(QRect(0, 0, width() - 1, height() - 1), PanelGrey());
  if (text_.isEmpty()) return;
  p.setPen(Qt::white);
  DrawTextWithFont(text_, p, rect(), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_WORD_ELLIPSIS, 0, false);
}

void CQVStatic::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintPanel(p);
}

}  // namespace controls
