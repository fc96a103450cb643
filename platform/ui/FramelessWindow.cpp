/*
 * Resizes a frameless top-level window from presses near its edges, using an application-wide
 * event filter that sees the mouse events of every widget in that window. A left press on an edge
 * first asks the platform to run the resize; if it declines, Press records the press point and the
 * starting geometry, and each later move recomputes the geometry from them until the left button
 * is released. Moves with no button held switch the window's cursor to the matching resize shape.
 */
#include "platform/ui/FramelessWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "platform/ui/WindowState.h"

namespace platform::ui {

// Each moved edge is clamped against the opposite one, so the size never falls below minimum (at
// least 1x1); QRect's right and bottom are inclusive, hence the ±1. E.g. left 0, right 99, minimum
// width 50, LeftEdge with delta.x 70: left = min(70, 50) = 50, leaving width 50.
QRect ResizedGeometry(const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum) {
  int left = start.left(), top = start.top(), right = start.right(), bottom = start.bottom();
  const int minW = std::max(1, minimum.width()), minH = std::max(1, minimum.height());
  if (edges & Qt::LeftEdge) left = std::min(left + delta.x(), right - minW + 1);
  if (edges & Qt::RightEdge) right = std::max(right + delta.x(), left + minW - 1);
  if (edges & Qt::TopEdge) top = std::min(top + delta.y(), bottom - minH + 1);
  if (edges & Qt::BottomEdge) bottom = std::max(bottom + delta.y(), top + minH - 1);
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

Qt::Edges EdgesAt(const QSize& size, const QPoint& pos, int border) {
  Qt::Edges edges;
  // Points outside the window give no edges; a point inside two borders gets both, e.g. (2, 2) on
  // a 200x100 window with border 4 gives LeftEdge|TopEdge.
  if (pos.x() < 0 || pos.y() < 0 || pos.x() >= size.width() || pos.y() >= size.height()) return edges;
  if (pos.x() < border) edges |= Qt::LeftEdge;
  if (pos.x() >= size.width() - border) edges |= Qt::RightEdge;
  if (pos.y() < border) edges |= Qt::TopEdge;
  if (pos.y() >= size.height() - border) edges |= Qt::BottomEdge;
  return edges;
}

namespace {

Qt::CursorShape CursorFor(Qt::Edges e) {
  const bool l = e & Qt::LeftEdge, r = e & Qt::RightEdge, t = e & Qt::TopEdge, b = e & Qt::BottomEdge;
  if ((l && t) || (r && b)) return Qt::SizeFDiagCursor;
  if ((r && t) || (l && b)) return Qt::SizeBDiagCursor;
  if (l || r) return Qt::SizeHorCursor;
  return Qt::SizeVerCursor;
}

}  // namespace

// Parented to the window, so it is deleted with it; window_ is a QPointer and reads null if the
// window goes first.
FramelessWindow::FramelessWindow(QWidget* window, int border) : QObject(window), window_(window), border_(border) {
  // The children cover the edges: every mouse event of the window's widgets
  // passes through here (the application's filters see even those of
  // widgets that do not track the mouse).
  qApp->installEventFilter(this);
}

FramelessWindow::~FramelessWindow() { qApp->removeEventFilter(this); }

void FramelessWindow::SetResizable(bool resizable) {
  resizable_ = resizable;
  // Turning resizing off also ends a resize by hand that is under way.
  if (!resizable) resizing_ = false;
}

Qt::Edges FramelessWindow::EdgesUnder(const QPoint& global) const {
  // Maximised or full-screen windows have no resize edges.
  if (!resizable_ || window_ == nullptr || IsMaximized(window_) || window_->isFullScreen()) return {};
  return EdgesAt(window_->size(), window_->mapFromGlobal(global), border_);
}

bool FramelessWindow::Press(const QPoint& global) {
  edges_ = EdgesUnder(global);
  if (!edges_) return false;
  // When the platform runs the resize itself, nothing is recorded here and the later moves pass
  // through.
  if (QWindow* h = window_->windowHandle(); h != nullptr && h->startSystemResize(edges_)) return true;
  resizing_ = true;
  pressGlobal_ = global;
  startGeometry_ = window_->geometry();
  return true;
}

void FramelessWindow::ShowEdgeCursor(QWidget* under, Qt::Edges edges) {
  QWindow* handle = window_->windowHandle();
  if (handle == nullptr) return;
  // The widget under the pointer sets the window's cursor when the pointer
  // enters it; the edge's cursor stands over it until the pointer leaves the edge.
  if (edges) {
    handle->setCursor(CursorFor(edges));
    edgeCursor_ = true;
  } else if (edgeCursor_) {
    handle->setCursor(under->cursor());
    edgeCursor_ = false;
  }
}

bool FramelessWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (w == nullptr || window_ == nullptr || w->window() != window_) return false;
  auto* me = static_cast<QMouseEvent*>(event);
  const QPoint global = me->globalPosition().toPoint();
  switch (type) {
    // Consuming the press keeps the child under the pointer from seeing it once a resize starts.
    case QEvent::MouseButtonPress: return me->button() == Qt::LeftButton && Press(global);
    case QEvent::MouseMove:
      if (resizing_) {
        // Always computed from the start geometry and the total offset, not step by step.
        window_->setGeometry(ResizedGeometry(startGeometry_, edges_, global - pressGlobal_, window_->minimumSize()));
        return true;
      }
      if (me->buttons() == Qt::NoButton) ShowEdgeCursor(w, EdgesUnder(global));
      return false;
    default:
      if (resizing_ && me->button() == Qt::LeftButton) {
        resizing_ = false;
        return true;
      }
      return false;
  }
}

}  // namespace platform::ui
