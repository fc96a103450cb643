// A flat static panel: RGB(40, 40, 40) with its text in white, left-aligned
// and vertically centred. The right column and bottom row are left unpainted.
#pragma once

#include <QString>

#include "app/controls/TextControl.h"

namespace controls {

class CQVStatic : public CTextControl {
  Q_OBJECT
 public:
  explicit CQVStatic(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;
  // The panel and its text (what paintEvent draws).
  void PaintPanel(QPainter& p);
};

}  // namespace controls
