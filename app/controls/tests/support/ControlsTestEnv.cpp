/*
 * Creates the test application with the program's embedded pictures registered, and paints a
 * widget with its children into an image.
 */
#include "app/controls/tests/support/ControlsTestEnv.h"

#include <QPainter>

#include "app/res/Resources.h"

namespace controls::test {

void InitApp() {
  platform::ui::test::TestApp();
  QvInitResources();
}

QImage Render(QWidget* w) {
  QImage image(w->size(), QImage::Format_RGB32);
  // Pixels the widget leaves unpainted stay magenta.
  image.fill(Qt::magenta);
  w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

}  // namespace controls::test
