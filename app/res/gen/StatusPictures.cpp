// Status badges, the busy spinner, the video-site logo and the program icon.
#include "Pictures.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/res/Palette.h"

namespace qvgen {
namespace {
// Round caps and joins make line ends and corners come out rounded rather than square.
QPen BoldPen(const QColor& c, double width) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }
}  // namespace

void DrawStatus(QPainter& p, int w, int h, Status status) {
  const QPointF c(w / 2.0, h / 2.0);
  // Leaves a 3 px margin: in a 58x56 picture, c is (29, 28) and r is 25.
  const double r = std::min(w, h) / 2.0 - 3.0;
  if (status == Status::Warning) {
    // Equilateral, kept inside the picture together with its rounded outline.
    const double top = 6, bottom = h - 6.0, half = (bottom - top) / std::sqrt(3.0);
    // With h 56: top is 6, bottom is 50 and half is 44/√3 ≈ 25.4. The sides are therefore about
    // 50.8 long, and the 5 px outline reaches 2.5 px beyond them.
    QPainterPath tri;
    tri.moveTo(c.x(), top);
    tri.lineTo(c.x() + half, bottom);
    tri.lineTo(c.x() - half, bottom);
    tri.closeSubpath();
    // The outline has the fill's colour, so its round joins only soften the triangle's corners.
    p.setPen(QPen(QColor(245, 175, 20), 5.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(245, 175, 20));
    p.drawPath(tri);
    p.setPen(BoldPen(QColor(30, 30, 30), 5.0));
    p.drawLine(QPointF(c.x(), top + 16), QPointF(c.x(), bottom - 14));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QPointF(c.x(), bottom - 6.5), 3.0, 3.0);
    return;
  }
  QRadialGradient fill(c - QPointF(r * 0.3, r * 0.35), r * 1.4);
  // Warning has already returned, so any status other than Ok here is Invalid and gets red.
  const QColor base = status == Status::Ok ? QColor(46, 170, 80) : QColor(214, 52, 52);
  fill.setColorAt(0, base.lighter(118));
  fill.setColorAt(1, base.darker(112));
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawEllipse(c, r, r);
  p.setPen(BoldPen(Qt::white, 5.0));
  p.setBrush(Qt::NoBrush);
  if (status == Status::Ok) {
    QPainterPath tick;
    tick.moveTo(c.x() - r * 0.45, c.y() + r * 0.02);
    tick.lineTo(c.x() - r * 0.10, c.y() + r * 0.38);
    tick.lineTo(c.x() + r * 0.48, c.y() - r * 0.34);
    p.drawPath(tick);
  } else {
    // Half the length of each cross arm: with r 25, the arms span ±9.5 px around the centre.
    const double k = r * 0.38;
    p.drawLine(c + QPointF(-k, -k), c + QPointF(k, k));
    p.drawLine(c + QPointF(-k, k), c + QPointF(k, -k));
  }
}

void DrawBusySprite(QPainter& p, int w, int h) {
  // Eight square frames stacked vertically; in frame i the brightest spoke is spoke i, the ones
  // behind it fade, so playing the frames in order turns the spinner clockwise.
  const int frames = 8;
  const int s = w;
  // The frame size is the picture width, and a frame that would not fit inside h is skipped. For
  // 61x488 all eight frames fit exactly (8 × 61 = 488).
  for (int f = 0; f < frames && (f + 1) * s <= h; ++f) {
    const QPointF c(s / 2.0, f * s + s / 2.0);
    for (int k = 0; k < frames; ++k) {
      // k grows clockwise on screen, so the spokes just behind the leader are the youngest: in
      // frame 2, spoke 1 has age 1 and spoke 3 has age 7.
      const int age = (f - k + frames) % frames;  // 0 = the leading spoke
      const double angle = (-90.0 + 45.0 * k) * M_PI / 180.0;
      const QPointF dir(std::cos(angle), std::sin(angle));
      QColor col = age == 0 ? QColor(Qt::white) : scheme::kAccent;
      // The trailing spokes fade from alpha 208 at age 1 to 46 at age 7.
      col.setAlpha(age == 0 ? 255 : 235 - age * 27);
      p.setPen(BoldPen(col, 6.0));
      // Each spoke runs from radius 13 to 23.5; the round caps add 3 px at each end.
      p.drawLine(c + dir * 13.0, c + dir * 23.5);
    }
  }
}

void DrawVideoSiteLogo(QPainter& p, int w, int h) {
  const double bw = 36, bh = h - 1.0;
  const QRectF badge((w - bw) / 2.0, 0.5, bw, bh);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(210, 34, 34));
  p.drawRoundedRect(badge, 7, 7);
  const QPointF c = badge.center();
  QPainterPath tri;
  tri.moveTo(c.x() - 4.0, c.y() - 5.5);
  tri.lineTo(c.x() + 6.0, c.y());
  tri.lineTo(c.x() - 4.0, c.y() + 5.5);
  tri.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(tri);
}

void DrawAppIcon(QPainter& p, int size) {
  // A blue sphere with its equator and one meridian.
  const double s = size;
  const QPointF c(s / 2.0, s / 2.0);
  // Half a pixel in from the edge, for example 15.5 at size 32.
  const double r = s / 2.0 - 0.5;
  QRadialGradient fill(c - QPointF(r * 0.35, r * 0.4), r * 1.5);
  fill.setColorAt(0, QColor(90, 200, 255));
  fill.setColorAt(0.55, scheme::kAccent);
  fill.setColorAt(1, QColor(0, 60, 130));
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawEllipse(c, r, r);
  const double line = size >= 32 ? 1.6 : 1.0;
  p.setPen(QPen(QColor(255, 255, 255, 230), line));
  p.setBrush(Qt::NoBrush);
  // Radii are reduced by half the pen width, so the outer edge of each stroke meets the sphere's
  // edge instead of crossing it.
  p.drawEllipse(c, r - line / 2, r * 0.36);
  p.drawEllipse(c, r * 0.40, r - line / 2);
}

}  // namespace qvgen
