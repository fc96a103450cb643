// Pictures shared by the owner-drawn controls (their colours: app/res/Palette.h).
#pragma once

#include <QImage>

namespace controls {

// Loads a PNG resource for drawing: pictures with alpha come back
// premultiplied (Format_ARGB32_Premultiplied, so QPainter blends them per
// pixel); RGB pictures are unchanged. False, and a null image, on failure
// (logged by the loader).
bool LoadControlPicture(QImage& image, int id);

}  // namespace controls
