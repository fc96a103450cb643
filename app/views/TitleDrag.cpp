/*
 * Arm records the top-level window, the press point and the window's position. Move waits until
 * the pointer passes the start distance, then either hands the drag to the system move or moves
 * the window itself by the pointer's offset from the press. Release ends the drag. A cleared
 * window_ pointer means no drag is running.
 */
#include "app/views/TitleDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "platform/ui/WindowState.h"

namespace views {

void TitleDrag::Arm(QWidget* widget, QMouseEvent* e) {
  QWidget* window = widget->window();
  if (e->button() != Qt::LeftButton || window == nullptr) return;
  window_ = window;
  manual_ = false;
  pressGlobal_ = e->globalPosition().toPoint();
  startPos_ = window->pos();
}

bool TitleDrag::Move(QMouseEvent* e) {
  if (window_.isNull()) return false;
  if (!(e->buttons() & Qt::LeftButton)) {
    window_.clear();
    return false;
  }
  const QPoint global = e->globalPosition().toPoint();
  if (!manual_) {
    // Below the start distance the event still counts as part of the drag, so callers do not treat
    // it as their own.
    if ((global - pressGlobal_).manhattanLength() < startDistance_) return true;
    // A maximised window stays where it is.
    if (platform::ui::IsMaximized(window_)) {
      window_.clear();
      return true;
    }
    QWindow* handle = window_->windowHandle();
    if (handle != nullptr && handle->startSystemMove()) {
      window_.clear();  // the window system runs the move from here
      return true;
    }
    manual_ = true;
  }
  // Example: a press at (500, 300) with the window at (100, 100) and the pointer now at (560, 340)
  // puts the window at (160, 140).
  window_->move(startPos_ + (global - pressGlobal_));
  return true;
}

bool TitleDrag::Release(QMouseEvent* e) {
  if (window_.isNull() || e->button() != Qt::LeftButton) return false;
  window_.clear();
  return true;
}

}  // namespace views
