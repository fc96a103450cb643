// The size of a PNG resource, for views that lay out picture buttons by their
// pictures' sizes. An empty size when the picture cannot be loaded.
#pragma once

#include <QImage>
#include <QSize>

#include "app/ResourceHelpers.h"

namespace views {

inline QSize PictureSize(int id) {
  QImage image;
  return LoadPngResource(image, id) ? image.size() : QSize();
}

}  // namespace views
