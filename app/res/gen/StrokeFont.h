#pragma once
// A small geometric stroke alphabet for the product name in the about picture, so the picture does not
// depend on the fonts installed where it is built.
#include <QPainterPath>
#include <QString>

namespace qvgen {

// Centre lines of `text` with capitals `capHeight` high, starting at x 0 with the baseline at y capHeight.
// Letters outside the alphabet (A E I L N P T V X Z 0 3 6 and space) are skipped. `advance` receives the width.
QPainterPath StrokeText(const QString& text, double capHeight, double& advance);

}  // namespace qvgen
