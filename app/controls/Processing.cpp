/*
 * Shows the animated busy veil over its parent. Create loads the sprite, places the widget and
 * starts the timer, whose ticks call AdvanceFrame, which repaints only the centred frame square.
 * paintEvent first composes black and the current frame into an opaque back buffer, then draws
 * that buffer at kOpacity over the parent. When the rectangle equals the parent's, an event filter
 * on the parent keeps the geometry matched on every resize. The input handlers accept every event
 * and do nothing else.
 */
#include "app/controls/Processing.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "app/controls/ControlPicture.h"
#include "app/res/ResourceIds.h"

namespace controls {

CProcessing::CProcessing(QWidget* parent) : QWidget(parent) {
  timer_.setInterval(kIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &CProcessing::AdvanceFrame);
  setFocusPolicy(Qt::StrongFocus);
}

bool CProcessing::Create(const QRect& rect, QWidget* parent) {
  if (!LoadControlPicture(sprite_, IDB_BUSY)) return false;
  setParent(parent);
  setGeometry(rect);
  // Following needs an exact match with the parent's own rectangle; for example, rect (0, 0, 800,
  // 600) in an 800x600 parent.
  followParent_ = parent != nullptr && rect == parent->rect();
  if (followParent_) parent->installEventFilter(this);
  CreateBackBuffer(width(), height());
  frameIndex_ = 0;
  timer_.start();
  show();
  raise();
  setFocus();
  return true;
}

bool CProcessing::CreateBackBuffer(int w, int h) {
  backBuffer_ = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  return !backBuffer_.isNull();
}

QRect CProcessing::FrameRect() const {
  // The sprite is a vertical strip of square frames as wide as one frame. With s = 32 in a 200x100
  // overlay, the square is (84, 34, 32, 32).
  const int s = sprite_.width();
  return QRect((width() - s) / 2, (height() - s) / 2, s, s);
}

void CProcessing::AdvanceFrame() {
  frameIndex_ = (frameIndex_ + 1) % kFrameCount;
  update(FrameRect());
}

void CProcessing::paintEvent(QPaintEvent*) {
  if (backBuffer_.size() != size()) CreateBackBuffer(width(), height());
  const int s = sprite_.width();
  {
    QPainter p(&backBuffer_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(backBuffer_.rect(), Qt::black);
    // The frame is copied opaquely: its transparent pixels come out black.
    p.drawImage(FrameRect().topLeft(), sprite_, QRect(0, s * frameIndex_, s, s));
  }
  // The buffer is opaque; the parent shows through the whole veil alike.
  QPainter p(this);
  // 192 / 255 is about 0.75 for the whole buffer.
  p.setOpacity(kOpacity / 255.0);
  p.drawImage(0, 0, backBuffer_);
}

void CProcessing::resizeEvent(QResizeEvent*) { CreateBackBuffer(width(), height()); }

bool CProcessing::eventFilter(QObject* watched, QEvent* e) {
  if (followParent_ && watched == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, e);
}

void CProcessing::mousePressEvent(QMouseEvent* e) { e->accept(); }
void CProcessing::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }
void CProcessing::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }
void CProcessing::wheelEvent(QWheelEvent* e) { e->accept(); }
void CProcessing::keyPressEvent(QKeyEvent* e) { e->accept(); }

}  // namespace controls
