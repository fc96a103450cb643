// Pictures of the buttons, boxes and slider parts.
#include "Pictures.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/res/Palette.h"

namespace qvgen {
namespace {

// Round caps and joins keep the ends and bends of the small glyph strokes soft at these sizes.
QPen GlyphPen(const QColor& c, double width) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A filled arrow head whose tip lies `length` ahead of `base` along `dir` (unit vector).
void ArrowHead(QPainter& p, QPointF base, QPointF dir, double length, double halfWidth, const QColor& c) {
  // The normal is dir turned by 90 degrees, so the base spans halfWidth on each side of `base`
  // across the arrow's direction.
  const QPointF normal(-dir.y(), dir.x());
  QPainterPath head;
  head.moveTo(base + dir * length);
  head.lineTo(base + normal * halfWidth);
  head.lineTo(base - normal * halfWidth);
  head.closeSubpath();
  p.fillPath(head, c);
}

// A straight arrow from `from` towards `to`, the head ending at `to`.
void StraightArrow(QPainter& p, QPointF from, QPointF to, const QColor& c) {
  // Normalising d lets 4.5 and 5.0 be lengths in pixels; e.g. from (7,14) to (21,14) gives d =
  // (1,0), a shaft ending at (16.5,14), a head base at (16,14) and a tip at (21,14). The 0.5
  // overlap leaves no gap between shaft and head, and stopping the shaft short keeps its round cap
  // behind the tip.
  QPointF d = to - from;
  const double len = std::hypot(d.x(), d.y());
  d /= len;
  p.setPen(GlyphPen(c, 2.0));
  p.drawLine(from, to - d * 4.5);
  p.setPen(Qt::NoPen);
  ArrowHead(p, to - d * 5.0, d, 5.0, 4.0, c);
}

// A clockwise circular arrow around the centre of a 28 x 28 button.
void ClockwiseArrow(QPainter& p, const QColor& c) {
  const QPointF centre(14, 14);
  const double r = 6.5;
  // Qt measures arc angles counter-clockwise in sixteenths of a degree, so the negative sweep runs
  // clockwise from 140 degrees to -115 degrees.
  const double startDeg = 140, sweepDeg = -255;
  p.setPen(GlyphPen(c, 2.0));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), int(startDeg * 16), int(sweepDeg * 16));
  const double endRad = (startDeg + sweepDeg) * M_PI / 180.0;
  // Screen y grows downwards, hence the minus; at -115 degrees the end is about (11.25, 19.89),
  // low on the left.
  const QPointF end(centre.x() + r * std::cos(endRad), centre.y() - r * std::sin(endRad));
  // Clockwise tangent on screen at that angle.
  const QPointF dir(std::sin(endRad), std::cos(endRad));
  p.setPen(Qt::NoPen);
  // The base is pulled back 1 pixel along the tangent so the head overlaps the arc's end instead
  // of starting exactly at it.
  ArrowHead(p, end - dir * 1.0, dir, 5.0, 4.0, c);
}

// The horizontal bar is always drawn; the vertical one only for the plus, so the same code gives
// the minus sign.
void PlusSign(QPainter& p, const QColor& c, bool withVertical) {
  p.setPen(GlyphPen(c, 2.2));
  p.drawLine(QPointF(8.5, 14), QPointF(19.5, 14));
  if (withVertical) p.drawLine(QPointF(14, 8.5), QPointF(14, 19.5));
}

// One chain link: a stadium of the given length and width, centred on `centre`, turned by `angleDeg`.
void ChainLink(QPainter& p, QPointF centre, double length, double width, double angleDeg, const QColor& c) {
  // save and restore keep the translation and rotation from leaking into later drawing on the same
  // painter; a radius of width / 2 makes both ends half-circles.
  p.save();
  p.translate(centre);
  p.rotate(angleDeg);
  p.setPen(GlyphPen(c, 2.0));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(-length / 2, -width / 2, length, width), width / 2, width / 2);
  p.restore();
}

}  // namespace

void DrawTextButton(QPainter& p, int w, int h, bool hot) {
  // Normal: light grey under the black caption; hover: accent under the white caption.
  const QRectF r(0.5, 0.5, w - 1.0, h - 1.0);
  QLinearGradient fill(0, 0, 0, h);
  if (hot) {
    fill.setColorAt(0, QColor(20, 150, 240));
    fill.setColorAt(1, scheme::kAccentDeep);
  } else {
    fill.setColorAt(0, QColor(160, 160, 160));
    fill.setColorAt(1, QColor(130, 130, 130));
  }
  p.setPen(QPen(hot ? scheme::kAccentEdge : QColor(175, 175, 175), 1.0));
  p.setBrush(fill);
  p.drawRoundedRect(r, 3, 3);
}

// The close button turns red on hover with a white cross; both strokes span 8 by 8 pixels around
// the centre.
void DrawCaptionClose(QPainter& p, int w, int h, bool hot) {
  p.fillRect(0, 0, w, h, hot ? scheme::kCloseHot : scheme::kBackWindow);
  const QPointF c(w / 2.0, h / 2.0);
  p.setPen(GlyphPen(hot ? Qt::white : scheme::kGlyph, 1.4));
  p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
  p.drawLine(c + QPointF(-4, 4), c + QPointF(4, -4));
}

void DrawCaptionMaximize(QPainter& p, int w, int h, bool hot) {
  p.fillRect(0, 0, w, h, hot ? scheme::kCaptionHot : scheme::kBackWindow);
  p.setPen(QPen(hot ? Qt::white : scheme::kGlyph, 1.2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(w / 2.0 - 4.5, h / 2.0 - 4.0, 9, 8));
  p.drawLine(QPointF(w / 2.0 - 4.5, h / 2.0 - 3.0), QPointF(w / 2.0 + 4.5, h / 2.0 - 3.0));
}

void DrawCaptionMinimize(QPainter& p, int w, int h, bool hot) {
  p.fillRect(0, 0, w, h, hot ? scheme::kCaptionHot : scheme::kBackWindow);
  p.setPen(QPen(hot ? Qt::white : scheme::kGlyph, 1.4));
  p.drawLine(QPointF(w / 2.0 - 5, h / 2.0 + 3), QPointF(w / 2.0 + 5, h / 2.0 + 3));
}

void DrawStepButton(QPainter& p, int w, int h, StepGlyph glyph, bool hot) {
  // A rounded square filling the whole picture: the buttons are copied without blending, so only
  // the small corners show the panel behind them as black.
  p.setPen(QPen(hot ? scheme::kAccentEdge : QColor(100, 100, 100), 1.0));
  p.setBrush(hot ? scheme::kAccentDeep : QColor(72, 72, 72));
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1.0, h - 1.0), 4, 4);

  const QColor c = hot ? QColor(Qt::white) : scheme::kGlyph;
  p.save();
  // Roll-minus reuses the clockwise arrow mirrored horizontally (x becomes w - x), which makes it
  // counter-clockwise.
  const bool mirror = glyph == StepGlyph::RollMinus;
  if (mirror) {
    p.translate(w, 0);
    p.scale(-1, 1);
  }
  switch (glyph) {
    case StepGlyph::RollPlus:
    case StepGlyph::RollMinus: ClockwiseArrow(p, c); break;
    case StepGlyph::PanPlus: StraightArrow(p, {7, 14}, {21, 14}, c); break;
    case StepGlyph::PanMinus: StraightArrow(p, {21, 14}, {7, 14}, c); break;
    case StepGlyph::TiltPlus: StraightArrow(p, {14, 21}, {14, 7}, c); break;
    case StepGlyph::TiltMinus: StraightArrow(p, {14, 7}, {14, 21}, c); break;
    case StepGlyph::DistancePlus: PlusSign(p, c, true); break;
    case StepGlyph::DistanceMinus: PlusSign(p, c, false); break;
    // Two overlapping links on the diagonal; in the normal state they use the accent colour
    // instead of the glyph grey.
    case StepGlyph::Linked:
      ChainLink(p, {10.5, 17.5}, 11, 6, -45, hot ? QColor(Qt::white) : scheme::kAccent);
      ChainLink(p, {17.5, 10.5}, 11, 6, -45, hot ? QColor(Qt::white) : scheme::kAccent);
      break;
    // Shorter links set farther apart, with four short strokes in the gap between them.
    case StepGlyph::Unlinked:
      ChainLink(p, {9.0, 19.0}, 9, 6, -45, c);
      ChainLink(p, {19.0, 9.0}, 9, 6, -45, c);
      p.setPen(GlyphPen(c, 1.4));
      p.drawLine(QPointF(12.5, 9.0), QPointF(12.5, 6.0));
      p.drawLine(QPointF(15.5, 19.0), QPointF(15.5, 22.0));
      p.drawLine(QPointF(19.0, 15.5), QPointF(22.0, 15.5));
      p.drawLine(QPointF(9.0, 12.5), QPointF(6.0, 12.5));
      break;
  }
  p.restore();
}

void DrawCheckBox(QPainter& p, int w, int h, bool checked) {
  const QRectF box(2.5, 2.5, w - 5.0, h - 5.0);
  if (checked) {
    p.setPen(QPen(scheme::kAccent, 1.2));
    p.setBrush(scheme::kAccentDeep);
    p.drawRoundedRect(box, 3, 3);
    p.setPen(GlyphPen(Qt::white, 2.2));
    QPainterPath tick;
    // The tick's points are fixed pixel positions and do not scale with w and h.
    tick.moveTo(5.8, 10.2);
    tick.lineTo(8.8, 13.2);
    tick.lineTo(14.4, 6.8);
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
  } else {
    p.setPen(QPen(scheme::kGlyphDim, 1.4));
    // A semi-transparent dark fill lets a little of the panel behind the empty box show through.
    p.setBrush(QColor(20, 20, 20, 200));
    p.drawRoundedRect(box, 3, 3);
  }
}

void DrawRadio(QPainter& p, int w, int h, bool checked) {
  const QPointF c(w / 2.0, h / 2.0);
  p.setPen(QPen(checked ? scheme::kAccent : scheme::kGlyphDim, 1.4));
  p.setBrush(QColor(20, 20, 20, 200));
  p.drawEllipse(c, 6.3, 6.3);
  if (checked) {
    p.setPen(Qt::NoPen);
    p.setBrush(scheme::kAccent);
    p.drawEllipse(c, 3.4, 3.4);
  }
}

// A horizontal gradient from almost white to light grey, with a grip line down the middle that
// stops 5 pixels from each end.
void DrawSliderThumb(QPainter& p, int w, int h) {
  QLinearGradient fill(0, 0, w, 0);
  fill.setColorAt(0, QColor(250, 250, 250));
  fill.setColorAt(1, QColor(205, 205, 205));
  p.setPen(QPen(scheme::kFrame, 1.0));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1.0, h - 1.0), 3, 3);
  p.setPen(QPen(QColor(140, 140, 140), 1.0));
  p.drawLine(QPointF(w / 2.0, 5), QPointF(w / 2.0, h - 5));
}

// A white disc with a faint dark rim and an accent dot in the middle.
void DrawSeekThumb(QPainter& p, int w, int h) {
  const QPointF c(w / 2.0, h / 2.0);
  p.setPen(QPen(QColor(0, 0, 0, 110), 1.0));
  p.setBrush(Qt::white);
  p.drawEllipse(c, w / 2.0 - 0.5, h / 2.0 - 0.5);
  p.setPen(Qt::NoPen);
  p.setBrush(scheme::kAccent);
  p.drawEllipse(c, 3.6, 3.6);
}

void DrawCutMark(QPainter& p, int w, int h, bool start) {
  // The start mark stands left of its position (pole on its right edge), the end mark right of it:
  // mirror images, each flag pointing away from the kept part.
  p.save();
  // The end mark flips the drawing horizontally, so the pole comes out on its left edge.
  if (!start) {
    p.translate(w, 0);
    p.scale(-1, 1);
  }
  // Antialiasing is off for the pole so its 2 pixels fill whole pixel columns; it is turned back
  // on for the flag.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(QRect(w - 2, 0, 2, h), scheme::kCutMark);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath flag;
  flag.moveTo(w - 2, 0);
  flag.lineTo(0, 0);
  flag.lineTo(0, 7);
  flag.lineTo(w - 2, 7);
  flag.closeSubpath();
  p.fillPath(flag, scheme::kCutMark);
  p.restore();
}

// On hover a rounded dark square is drawn behind the brackets; otherwise the picture stays
// transparent.
void DrawPanelToggle(QPainter& p, int w, int h, bool maximize, bool hot) {
  if (hot) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 70));
    p.drawRoundedRect(QRectF(0, 0, w, h), 3, 3);
  }
  const QColor c = hot ? QColor(Qt::white) : scheme::kGlyphDim;
  p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(Qt::NoBrush);
  // Four corner brackets: pointing outwards to maximise, inwards to restore.
  const double lo = 4.5, hi = w - 4.5, arm = maximize ? 4.0 : 3.5, inset = 3.0;
  const QPointF corners[4] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
  for (const QPointF& k : corners) {
    // sx and sy are +1 or -1, pointing from this corner towards the centre.
    const double sx = k.x() < w / 2.0 ? 1 : -1;  // towards the centre
    const double sy = k.y() < h / 2.0 ? 1 : -1;
    QPointF corner = k;
    // For maximise, the top-left bracket has its vertex at (4.5,4.5) and arms reaching (8.5,4.5)
    // and (4.5,8.5). For restore, the vertex moves in to (7.5,7.5) and the arms point back out to
    // (4,7.5) and (7.5,4).
    if (!maximize) corner = k + QPointF(sx * inset, sy * inset);
    const double ax = maximize ? sx : -sx;
    const double ay = maximize ? sy : -sy;
    QPainterPath path;
    path.moveTo(corner + QPointF(ax * arm, 0));
    path.lineTo(corner);
    path.lineTo(corner + QPointF(0, ay * arm));
    p.drawPath(path);
  }
}

// The triangle runs from a left edge at x 3.5 to its tip 1.5 from the right; the 1-pixel pen in
// the same colour rounds its corners.
void DrawPlay(QPainter& p, int w, int h) {
  QPainterPath tri;
  tri.moveTo(3.5, 2.5);
  tri.lineTo(w - 1.5, h / 2.0);
  tri.lineTo(3.5, h - 2.5);
  tri.closeSubpath();
  p.setPen(GlyphPen(scheme::kGlyphBright, 1.0));
  p.setBrush(scheme::kGlyphBright);
  p.drawPath(tri);
}

// Two 4-pixel bars, one 3 pixels in from the left and one ending 3 pixels in from the right, so
// the pair is centred.
void DrawPause(QPainter& p, int w, int h) {
  p.setPen(Qt::NoPen);
  p.setBrush(scheme::kGlyphBright);
  p.drawRoundedRect(QRectF(3, 2.5, 4, h - 5.0), 1, 1);
  p.drawRoundedRect(QRectF(w - 7.0, 2.5, 4, h - 5.0), 1, 1);
}

}  // namespace qvgen
