#include "platform/ui/FramelessWindow.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace platform::ui {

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
  if (t || b) return Qt::SizeVerCursor;
  return Qt::ArrowCursor;
}

}  // namespace

FramelessWindow::FramelessWindow(QWidget* window, int border) : QObject(window), window_(window), border_(border) {
  window->setMouseTracking(true);
  window->installEventFilter(this);
}

FramelessWindow::~FramelessWindow() = default;

void FramelessWindow::AddDragArea(QWidget* area) {
  area->setProperty("qvDragArea", true);
  if (area != window_) area->installEventFilter(this);
}

bool FramelessWindow::Press(QWidget* w, const QPoint& global, bool onDragArea) {
  if (!enabled_ || window_ == nullptr || window_->isMaximized() || window_->isFullScreen()) return false;
  edges_ = w == window_ ? EdgesAt(window_->size(), window_->mapFromGlobal(global), border_) : Qt::Edges();
  if (edges_) {
    if (QWindow* h = window_->windowHandle(); h != nullptr && h->startSystemResize(edges_)) return true;
    drag_ = Drag::Resize;
  } else if (onDragArea) {
    if (QWindow* h = window_->windowHandle(); h != nullptr && h->startSystemMove()) return true;
    drag_ = Drag::Move;
  } else {
    return false;
  }
  pressGlobal_ = global;
  startGeometry_ = window_->geometry();
  return true;
}

bool FramelessWindow::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (w == nullptr || window_ == nullptr) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() != Qt::LeftButton) return false;
      return Press(w, me->globalPosition().toPoint(), w->property("qvDragArea").toBool());
    }
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(event);
      const QPoint global = me->globalPosition().toPoint();
      if (drag_ == Drag::Move) {
        window_->move(startGeometry_.topLeft() + (global - pressGlobal_));
        return true;
      }
      if (drag_ == Drag::Resize) {
        window_->setGeometry(ResizedGeometry(startGeometry_, edges_, global - pressGlobal_, window_->minimumSize()));
        return true;
      }
      if (w == window_ && enabled_ && !window_->isMaximized()) {
        const Qt::Edges e = EdgesAt(window_->size(), me->position().toPoint(), border_);
        if (e) {
          window_->setCursor(CursorFor(e));
        } else {
          window_->unsetCursor();
        }
      }
      return false;
    }
    case QEvent::MouseButtonRelease:
      if (drag_ != Drag::None && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        drag_ = Drag::None;
        return true;
      }
      return false;
    default: return false;
  }
}

}  // namespace platform::ui
