/*
 * Builds text as open centre-line strokes from a small set of hand-drawn glyphs, so the result is
 * drawn with a pen rather than filled. StrokeText walks the string and asks AddGlyph to append
 * each known glyph at the running x. AddGlyph reports the glyph's width in cap-height units, and
 * StrokeText adds that width times capHeight plus a fixed gap before every glyph but the first. A
 * character without a glyph adds no path and takes no space.
 */
#include "StrokeFont.h"

namespace qvgen {
namespace {

// Adds one glyph in unit coordinates (height 1, y down) at x offset `x`; returns its width in units.
double AddGlyph(QPainterPath& out, QChar ch, double x, double h) {
  QPainterPath g;
  // Maps unit coordinates to path points: u and v are scaled by h and u is shifted by x, so each
  // glyph lands in place without a painter transform.
  auto P = [&](double u, double v) { return QPointF(x + u * h, v * h); };
  double width = 0.6;
  // toLatin1 gives 0 for characters outside Latin-1, and lower-case letters have no case here
  // either, so both fall to the default and are skipped.
  switch (ch.toLatin1()) {
    case 'Z':
      g.moveTo(P(0, 0));
      g.lineTo(P(0.6, 0));
      g.lineTo(P(0, 1));
      g.lineTo(P(0.6, 1));
      break;
    case 'E':
      width = 0.52;
      g.moveTo(P(0.52, 0));
      g.lineTo(P(0, 0));
      g.lineTo(P(0, 1));
      g.lineTo(P(0.52, 1));
      g.moveTo(P(0, 0.5));
      g.lineTo(P(0.44, 0.5));
      break;
    case 'P':
      width = 0.56;
      g.moveTo(P(0, 1));
      g.lineTo(P(0, 0));
      g.lineTo(P(0.3, 0));
      g.cubicTo(P(0.63, 0), P(0.63, 0.54), P(0.3, 0.54));
      g.lineTo(P(0, 0.54));
      break;
    case 'T':
      g.moveTo(P(0, 0));
      g.lineTo(P(0.6, 0));
      g.moveTo(P(0.3, 0));
      g.lineTo(P(0.3, 1));
      break;
    case 'I':
      // A single stroke with width 0, so only the gap separates it from its neighbours.
      width = 0.0;
      g.moveTo(P(0, 0));
      g.lineTo(P(0, 1));
      break;
    case 'X':
      g.moveTo(P(0, 0));
      g.lineTo(P(0.6, 1));
      g.moveTo(P(0.6, 0));
      g.lineTo(P(0, 1));
      break;
    case 'A':
      width = 0.66;
      g.moveTo(P(0, 1));
      g.lineTo(P(0.33, 0));
      g.lineTo(P(0.66, 1));
      g.moveTo(P(0.13, 0.64));
      g.lineTo(P(0.53, 0.64));
      break;
    case 'L':
      width = 0.5;
      g.moveTo(P(0, 0));
      g.lineTo(P(0, 1));
      g.lineTo(P(0.5, 1));
      break;
    case 'V':
      width = 0.66;
      g.moveTo(P(0, 0));
      g.lineTo(P(0.33, 1));
      g.lineTo(P(0.66, 0));
      break;
    case 'N':
      g.moveTo(P(0, 1));
      g.lineTo(P(0, 0));
      g.lineTo(P(0.6, 1));
      g.lineTo(P(0.6, 0));
      break;
    case '0':
      width = 0.58;
      // The corner radius 0.29 is half the 0.58 width, so the top and bottom are half circles.
      g.addRoundedRect(QRectF(P(0, 0), P(0.58, 1)), 0.29 * h, 0.29 * h);
      break;
    case '3':
      width = 0.58;
      g.moveTo(P(0.04, 0));
      g.lineTo(P(0.54, 0));
      g.lineTo(P(0.25, 0.40));
      // arcTo first joins the current point to the arc's start at 105 degrees with a straight
      // line, then sweeps 275 degrees clockwise (negative in Qt's counter-clockwise convention).
      g.arcTo(QRectF(P(0.0, 0.40), P(0.58, 1.0)), 105, -275);
      break;
    case '6':
      width = 0.58;
      g.moveTo(P(0.44, 0));
      g.lineTo(P(0.07, 0.55));
      g.addEllipse(QRectF(P(0.0, 0.42), P(0.58, 1.0)));
      break;
    // A space only advances; it adds nothing to the path.
    case ' ': return 0.28;
    default: return -1;
  }
  out.addPath(g);
  return width;
}

}  // namespace

QPainterPath StrokeText(const QString& text, double capHeight, double& advance) {
  // Worked example: "ZE" at capHeight 10 has a gap of 2.6. Z spans 0 to 6, E starts at 8.6, and
  // the advance ends at 13.8.
  const double gap = 0.26 * capHeight;
  QPainterPath path;
  double x = 0;
  bool first = true;
  for (QChar ch : text) {
    const double w = AddGlyph(path, ch, x + (first ? 0 : gap), capHeight);
    // A skipped character leaves both x and first unchanged, so it adds no gap either.
    if (w < 0) continue;
    x += (first ? 0 : gap) + w * capHeight;
    first = false;
  }
  advance = x;
  return path;
}

}  // namespace qvgen
