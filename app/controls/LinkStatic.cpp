#include "app/controls/LinkStatic.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"
#include "app/res/Palette.h"

namespace controls {

CLinkStatic::CLinkStatic(QWidget* parent) : CTextControl(parent) {}

void CLinkStatic::paintEvent(QPaintEvent*) {
  // Only the text's own box is painted; the area around it stays the parent's.
  QPainter p(this);
  p.setBackgroundMode(Qt::OpaqueMode);
  p.setBackground(scheme::kBackPanel);
  p.setPen(scheme::kLink);
  DrawTextWithFont(Text(), p, rect(), DT_CENTER | DT_VCENTER | DT_SINGLELINE, 1, true);
}

void CLinkStatic::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && !url_.isEmpty()) QDesktopServices::openUrl(QUrl(url_));
  QWidget::mousePressEvent(e);
}

}  // namespace controls
