#include "app/controls/LinkStatic.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"

namespace controls {

CLinkStatic::CLinkStatic(QWidget* parent) : QWidget(parent) {}

bool CLinkStatic::Create(const QString& text, const QRect& rect, QWidget* parent, int id) {
  setParent(parent);
  setGeometry(rect);
  controlId_ = id;
  text_ = text;
  show();
  return true;
}

void CLinkStatic::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

void CLinkStatic::paintEvent(QPaintEvent*) {
  // Only the text's own box is painted; the area around it stays the parent's.
  QPainter p(this);
  p.setBackgroundMode(Qt::OpaqueMode);
  p.setBackground(QColor(60, 60, 60));
  p.setPen(QColor(0, 166, 251));
  DrawTextWithFont(text_, p, rect(), DT_CENTER | DT_VCENTER | DT_SINGLELINE, 1, true);
}

void CLinkStatic::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && !url_.isEmpty()) QDesktopServices::openUrl(QUrl(url_));
  QWidget::mousePressEvent(e);
}

}  // namespace controls
