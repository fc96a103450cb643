// Resizing a frameless top-level window by its edges: a press within `border`
// pixels of an edge resizes it, wherever in the window it lands (the window's
// children cover its edges, so the presses are watched for the whole window).
// The system runs the resize where the platform offers it; elsewhere the
// geometry follows the pointer by hand. Never below the window's minimum size.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QMouseEvent;
class QWidget;

namespace platform::ui {

// The geometry after dragging `edges` of `start` by `delta`, never below `minimum`
// (the opposite edges stay where they are).
QRect ResizedGeometry(const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum);
// The edges of a window of `size` that the point `pos` (window coordinates) is on.
Qt::Edges EdgesAt(const QSize& size, const QPoint& pos, int border);

class FramelessWindow : public QObject {
 public:
  explicit FramelessWindow(QWidget* window, int border = 4);
  ~FramelessWindow() override;

  // While off, the edges do nothing; a maximised window never resizes by them.
  void SetResizable(bool resizable);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The edges under a point of the screen, none where resizing is off.
  Qt::Edges EdgesUnder(const QPoint& global) const;
  bool Press(const QPoint& global);
  void ShowEdgeCursor(QWidget* under, Qt::Edges edges);

  QPointer<QWidget> window_;
  int border_;
  bool resizable_ = true;
  bool resizing_ = false;  // a resize by hand is running
  Qt::Edges edges_;
  QPoint pressGlobal_;
  QRect startGeometry_;
  bool edgeCursor_ = false;  // the window shows a resize cursor
};

}  // namespace platform::ui
