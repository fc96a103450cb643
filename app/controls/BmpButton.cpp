/*
 * Draws a picture button through an off-screen RGB32 buffer: Create loads the normal, hover and
 * third pictures, then places the button and sizes the buffer; enter and leave events flip hover_
 * and repaint, and paintEvent composes the picture and caption in the buffer before copying it
 * onto the widget.
 */
#include "app/controls/BmpButton.h"

#include <QPainter>

#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"
#include "app/controls/ControlPicture.h"
#include "app/res/Palette.h"

namespace controls {

CBmpButton::CBmpButton(QWidget* parent) : COwnerButton(parent) {}

bool CBmpButton::Create(const BmpButtonParams& params, const QRect& rect, QWidget* parent, int id) {
  // Loaded into locals so that a failed load leaves the button's current pictures untouched.
  QImage normal, hover, third;
  if (!LoadControlPicture(normal, params.normalId) || !LoadControlPicture(hover, params.hoverId) ||
      !LoadControlPicture(third, params.thirdId))
    return false;
  normalImage_ = std::move(normal);
  hoverImage_ = std::move(hover);
  pressedImage_ = std::move(third);
  Place(rect, parent, id, params.caption);
  return CreateBackBuffer(width(), height());
}

bool CBmpButton::CreateBackBuffer(int w, int h) {
  // At least 1 x 1: a zero width or height would give a null image and a false result.
  backBuffer_ = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  return !backBuffer_.isNull();
}

void CBmpButton::resizeEvent(QResizeEvent*) { CreateBackBuffer(width(), height()); }

void CBmpButton::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}

void CBmpButton::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

void CBmpButton::paintEvent(QPaintEvent*) {
  // Rebuilt whenever the sizes differ, so the picture is never drawn into a buffer of an old size.
  if (backBuffer_.size() != size()) CreateBackBuffer(width(), height());
  {
    QPainter p(&backBuffer_);
    // The picture is copied, not blended: transparent pixels come out black.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(backBuffer_.rect(), Qt::black);
    p.drawImage(0, 0, hover_ ? hoverImage_ : normalImage_);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!Text().isEmpty()) {
      const QColor colour = !isEnabled() ? scheme::kFrame : hover_ ? QColor(Qt::white) : QColor(Qt::black);
      p.setPen(colour);
      DrawTextWithFont(Text(), p, rect(), DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_WORD_ELLIPSIS, 0, false);
    }
  }
  QPainter(this).drawImage(0, 0, backBuffer_);
}

}  // namespace controls
