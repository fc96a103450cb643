#pragma once

#include <QImage>

namespace platform::ui {

// PNG picture by resource id from the embedded resources ":/png/<id>.png".
// Null QImage on failure. Pictures keep their format: RGB ones load as
// Format_RGB32, RGBA ones as Format_ARGB32 (not premultiplied).
QImage LoadPng(int id);

}  // namespace platform::ui
