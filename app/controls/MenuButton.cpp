/*
 * A text-only owner-drawn button: Create just places it, and each paint fills the panel colour and
 * centres the caption in white.
 */
#include "app/controls/MenuButton.h"

#include <QPainter>

#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"
#include "app/res/Palette.h"

namespace controls {

CMenuButton::CMenuButton(QWidget* parent) : COwnerButton(parent) {}

bool CMenuButton::Create(const QString& caption, const QRect& rect, QWidget* parent, int id) {
  Place(rect, parent, id, caption);
  return true;
}

void CMenuButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), scheme::kBackPanel);
  p.setPen(Qt::white);
  // Preset 3 is Medium at 14 pixels.
  DrawTextWithFont(Text(), p, rect(), DT_CENTER | DT_VCENTER | DT_SINGLELINE, 3, false);
}

}  // namespace controls
