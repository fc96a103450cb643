#include "app/controls/ControlPicture.h"

#include "app/ResourceHelpers.h"

namespace controls {

bool LoadControlPicture(QImage& image, int id) {
  QImage loaded;
  if (!LoadPngResource(loaded, id)) {
    image = QImage();
    return false;
  }
  if (loaded.format() == QImage::Format_ARGB32) {
    PremultiplyAlpha(loaded);
    // The bytes are premultiplied now; say so without converting them again.
    loaded.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
  }
  image = std::move(loaded);
  return true;
}

}  // namespace controls
