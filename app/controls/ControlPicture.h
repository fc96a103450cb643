// Pictures and colours shared by the owner-drawn controls.
#pragma once

#include <QColor>
#include <QImage>

namespace controls {

// The panel grey most controls fill with, RGB(40, 40, 40).
inline QColor PanelGrey() { return QColor(40, 40, 40); }

// Loads a PNG resource for drawing: pictures with alpha come back
// premultiplied (Format_ARGB32_Premultiplied, so QPainter blends them per
// pixel); RGB pictures are unchanged. False, and a null image, on failure
// (logged by the loader).
bool LoadControlPicture(QImage& image, int id);

}  // namespace controls
