// Moving and resizing a frameless top-level window: dragging a given area moves
// it, pressing within `border` pixels of its edges resizes it. The system does
// the move or resize where the platform offers it; elsewhere the geometry is
// changed by hand. Give the window contents margins of at least `border`, so
// its edges are not covered by children.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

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

  // Pressing the left button on `area` (a child of the window, or the window
  // itself) and dragging moves the window. Several areas may be added.
  void AddDragArea(QWidget* area);
  // Off for a maximised window, which neither moves nor resizes.
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Drag { None, Move, Resize };
  bool Press(QWidget* w, const QPoint& global, bool onDragArea);

  QPointer<QWidget> window_;
  int border_;
  bool enabled_ = true;
  Drag drag_ = Drag::None;
  Qt::Edges edges_;
  QPoint pressGlobal_;
  QRect startGeometry_;
};

}  // namespace platform::ui
