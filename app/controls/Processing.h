// The busy overlay shown while the two recordings are lined up by their sound:
// a black veil at 192/255 opacity over the given rectangle of its parent with
// the busy sprite's current frame in the middle, advancing every 100 ms
// through frames 0..7. It swallows the pointer and the keyboard while it is
// shown. When the rectangle is the parent's whole area it follows the parent's
// size. The owner deletes it when the result arrives; the timer ends with it.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

namespace controls {

class CProcessing : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFrameCount = 8;
  static constexpr int kIntervalMs = 100;
  static constexpr int kOpacity = 192;  // of 255

  explicit CProcessing(QWidget* parent = nullptr);
  // rect in the parent's coordinates. False when the sprite cannot be loaded.
  bool Create(const QRect& rect, QWidget* parent);

  int FrameIndex() const { return frameIndex_; }
  // One timer tick: the next frame (7 wraps to 0); repaints the frame square.
  void AdvanceFrame();
  // The square the sprite's frame occupies, centred in the overlay.
  QRect FrameRect() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool focusNextPrevChild(bool) override { return false; }

 private:
  bool CreateBackBuffer(int width, int height);

  QTimer timer_;
  int frameIndex_ = 0;
  QImage sprite_;
  QImage backBuffer_;
  bool followParent_ = false;
};

}  // namespace controls
