/*
 * Paints the flat panel. PaintPanel holds the drawing so that subclasses can lay their own content
 * over it. Text wider than the panel is cut with an ellipsis.
 */
#include "app/controls/QVStatic.h"

#include <QPainter>

#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"
#include "app/res/Palette.h"

namespace controls {

CQVStatic::CQVStatic(QWidget* parent) : CTextControl(parent) {}

void CQVStatic::PaintPanel(QPainter& p) {
  p.fillRect(QRect(0, 0, width() - 1, height() - 1), scheme::kBackWindow);
  if (Text().isEmpty()) return;
  p.setPen(Qt::white);
  DrawTextWithFont(Text(), p, rect(), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_WORD_ELLIPSIS, 0, false);
}

void CQVStatic::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintPanel(p);
}

}  // namespace controls
