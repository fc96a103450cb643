/*
 * Builds the resource path from the id; a failed load gives a null QImage.
 */
#include "platform/ui/Images.h"

#include <QString>

namespace platform::ui {

QImage LoadPng(int id) {
  QImage image;
  if (!image.load(QStringLiteral(":/png/%1.png").arg(id), "PNG")) return {};
  return image;
}

}  // namespace platform::ui
