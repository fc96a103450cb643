// A picture button: its normal picture, or its hover picture while the pointer
// is over it, with an optional caption centred on it (white while hovering,
// grey when disabled, black otherwise). No pressed or focus look.
#pragma once

#include <QImage>

#include "app/controls/OwnerButton.h"

namespace controls {

struct BmpButtonParams {
  QString caption;  // may be empty
  int normalId = 0;
  int hoverId = 0;
  int thirdId = 0;  // loaded with the others, never drawn
};

class CBmpButton : public COwnerButton {
  Q_OBJECT
 public:
  explicit CBmpButton(QWidget* parent = nullptr);

  // Loads the three pictures (any failure: false, nothing created), then
  // places the button.
  bool Create(const BmpButtonParams& params, const QRect& rect, QWidget* parent, int id);
  bool CreateBackBuffer(int width, int height);
  bool IsHover() const { return hover_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  QImage normalImage_;
  QImage hoverImage_;
  QImage pressedImage_;
  bool hover_ = false;
  QImage backBuffer_;
};

}  // namespace controls
