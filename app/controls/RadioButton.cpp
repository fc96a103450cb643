/*
 * Draws a two-picture radio or check button. Create loads both pictures before changing any
 * member, so a failed load leaves the button as it was; it then places the button and makes a back
 * buffer. paintEvent redraws the whole button into that buffer and copies it out in one step.
 */
#include "app/controls/RadioButton.h"

#include <QPainter>

#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"
#include "app/controls/ControlPicture.h"
#include "app/res/Palette.h"

namespace controls {

CRadioButton::CRadioButton(QWidget* parent) : COwnerButton(parent) {}

bool CRadioButton::Create(const RadioButtonParams& params, const QRect& rect, QWidget* parent, int id) {
  QImage on, off;
  if (!LoadControlPicture(on, params.checkedId) || !LoadControlPicture(off, params.uncheckedId)) return false;
  checkedImage_ = std::move(on);
  uncheckedImage_ = std::move(off);
  background_ = params.background;
  Place(rect, parent, id, params.caption);
  return CreateBackBuffer(width(), height());
}

bool CRadioButton::CreateBackBuffer(int w, int h) {
  backBuffer_ = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  return !backBuffer_.isNull();
}

void CRadioButton::resizeEvent(QResizeEvent*) { CreateBackBuffer(width(), height()); }

bool CRadioButton::SetCheck(bool value) {
  const bool previous = checked_;
  checked_ = value;
  const QImage& picture = checked_ ? checkedImage_ : uncheckedImage_;
  // Only the picture's area is repainted, since the caption does not change with the state; for
  // example, a 13x13 picture repaints (0, 0, 13, 13).
  update(QRect(QPoint(0, 0), picture.size()));
  return previous;
}

void CRadioButton::paintEvent(QPaintEvent*) {
  if (backBuffer_.size() != size()) CreateBackBuffer(width(), height());
  const QImage& picture = checked_ ? checkedImage_ : uncheckedImage_;
  {
    QPainter p(&backBuffer_);
    p.fillRect(backBuffer_.rect(), background_);
    if (isEnabled()) p.drawImage(0, 0, picture);
    if (!Text().isEmpty()) {
      p.setPen(isEnabled() ? QColor(Qt::white) : scheme::kBackWindow);
      QRect textRect = rect();
      // The caption starts 5 pixels right of the current picture's width, even when the button is
      // disabled and no picture is drawn; a 13-pixel picture puts it at x = 18.
      textRect.setLeft(picture.width() + 5);
      DrawTextWithFont(Text(), p, textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE, 0, false);
    }
  }
  QPainter(this).drawImage(0, 0, backBuffer_);
}

}  // namespace controls
