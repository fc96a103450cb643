// A flat caption button (the caption bar's File and Help): an RGB(60, 60, 60)
// box with its caption in white. Disabled, hovered and pressed look the same.
#pragma once

#include "app/controls/OwnerButton.h"

namespace controls {

class CMenuButton : public COwnerButton {
  Q_OBJECT
 public:
  explicit CMenuButton(QWidget* parent = nullptr);
  bool Create(const QString& caption, const QRect& rect, QWidget* parent, int id);

 protected:
  void paintEvent(QPaintEvent* e) override;
};

}  // namespace controls
