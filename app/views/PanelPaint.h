// What the panels share in drawing and placing: the grey-framed black panel
// with its title, and the layout rectangles as widget rectangles.
#pragma once

#include <QRect>
#include <QWidget>

#include "app/views/LayoutRect.h"

class QPainter;

namespace views {

inline LayoutRect ClientOf(const QWidget& w) { return {0, 0, w.width(), w.height()}; }
inline QRect ToQRect(const LayoutRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// A 2-pixel RGB(120, 120, 120) frame around a black panel, the title string
// centred at its top in white; leaves the pen white and returns the panel
// inside the frame.
QRect PaintPanelFrame(QPainter& p, const QRect& client, int titleStringId);

}  // namespace views
