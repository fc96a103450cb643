// Moving a frameless top-level window by a band of one of its widgets. A press
// in the band arms the drag; a move with the button held starts it once the
// pointer is `startDistance` pixels (Manhattan) from the press: the window
// system's move loop where there is one, else the window follows the pointer
// until the button goes up. A press and release without such a move (a click,
// a double-click) moves nothing; a maximised window never moves.
#pragma once

#include <QPoint>
#include <QPointer>

class QMouseEvent;
class QWidget;

namespace views {

class TitleDrag {
 public:
  explicit TitleDrag(int startDistance = 0) : startDistance_(startDistance) {}
  // From the widget's press handler, for a left press in the band.
  void Arm(QWidget* widget, QMouseEvent* e);
  // From the move and release handlers; true when the event belonged to a drag.
  bool Move(QMouseEvent* e);
  bool Release(QMouseEvent* e);
  bool Armed() const { return !window_.isNull(); }
  QPoint PressPoint() const { return pressGlobal_; }  // screen coordinates

 private:
  int startDistance_;
  QPointer<QWidget> window_;
  bool manual_ = false;  // moving by hand, no system move loop
  QPoint pressGlobal_;
  QPoint startPos_;
};

}  // namespace views
