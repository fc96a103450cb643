/*
 * Keeps the id and text given to Create and places and shows the widget; SetText repaints only on
 * a change.
 */
#include "app/controls/TextControl.h"

namespace controls {

bool CTextControl::Create(const QString& text, const QRect& rect, QWidget* parent, int id) {
  setParent(parent);
  setGeometry(rect);
  controlId_ = id;
  text_ = text;
  show();
  return true;
}

void CTextControl::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

}  // namespace controls
