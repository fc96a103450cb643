#include "app/controls/tests/support/ControlsTestEnv.h"

#include <QCoreApplication>
#include <QPainter>

#include "app/res/Resources.h"
#include "platform/ui/tests/support/TestApp.h"

namespace controls::test {

void InitApp() {
  platform::ui::test::TestApp();
  QvInitResources();
}

void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
  const QPointF local(pos);
  QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

void Press(QWidget* w, QPoint pos) { Mouse(w, QEvent::MouseButtonPress, pos); }
void Move(QWidget* w, QPoint pos) { Mouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }
void Release(QWidget* w, QPoint pos) { Mouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton); }

void Click(QWidget* w, QPoint pos) {
  Press(w, pos);
  Release(w, pos);
}

void DoubleClick(QWidget* w, QPoint pos) {
  Click(w, pos);
  Mouse(w, QEvent::MouseButtonDblClick, pos);
  Release(w, pos);
}

QImage Render(QWidget* w) {
  QImage image(w->size(), QImage::Format_RGB32);
  image.fill(Qt::magenta);
  w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

void Pump() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

}  // namespace controls::test
