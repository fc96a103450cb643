/*
 * Wraps Qt application fonts in handles where 0 means failure. The Qt id, which starts at 0 and is
 * negative on failure, is shifted up by one.
 */
#include "platform/ui/Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace platform::ui {

FontHandle AddPrivateFont(const QString& fileName) {
  if (QGuiApplication::instance() == nullptr) return 0;  // the font database needs the application
  const int id = QFontDatabase::addApplicationFont(fileName);
  return id < 0 ? 0 : id + 1;
}

void RemovePrivateFont(FontHandle handle) {
  // Undoes the shift; handles of 0 or less are ignored.
  if (handle > 0 && QGuiApplication::instance() != nullptr) QFontDatabase::removeApplicationFont(handle - 1);
}

}  // namespace platform::ui
