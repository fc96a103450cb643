// The about box's picture. The box draws over it: its title in the top 30 rows, the version and rights
// lines and "For More Information" in the right column (x 135..380) on the plain background, and the
// web link on the footer band. So the decoration keeps to the left column, the product name and the
// footer, and the rest stays the flat background the texts are drawn on.
#include "Pictures.h"
#include "StrokeFont.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/res/Palette.h"

namespace qvgen {
namespace {

// A colour of the scheme with an opacity of its own, for glows and fades.
QColor WithAlpha(QColor c, int alpha) {
  c.setAlpha(alpha);
  return c;
}

void DrawEmblem(QPainter& p, QPointF c, double r) {
  // Soft glow behind the sphere.
  QRadialGradient glow(c, r * 1.45);
  glow.setColorAt(0, WithAlpha(scheme::kAccent, 70));
  glow.setColorAt(1, WithAlpha(scheme::kAccent, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(c, r * 1.45, r * 1.45);

  // Wire sphere: outline, meridians and parallels.
  QRadialGradient body(c - QPointF(r * 0.35, r * 0.4), r * 1.3);
  body.setColorAt(0, QColor(20, 60, 95));
  body.setColorAt(1, QColor(10, 22, 36));
  p.setBrush(body);
  p.setPen(QPen(scheme::kAccent, 1.6));
  p.drawEllipse(c, r, r);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(WithAlpha(scheme::kAccent, 120), 1.0));
  for (double k : {0.35, 0.72}) p.drawEllipse(c, r * k, r);
  for (double lat : {-0.55, 0.0, 0.55}) {
    const double y = c.y() + lat * r;
    const double half = r * std::sqrt(1 - lat * lat);
    p.drawEllipse(QPointF(c.x(), y), half, half * 0.22);
  }

  // A dual-lens camera seen from the side: a slim body with a fisheye dome on each face.
  const double bw = r * 0.34, bh = r * 1.6;
  const QRectF bodyRect(c.x() - bw / 2, c.y() - r * 0.45, bw, bh);
  QLinearGradient metal(bodyRect.left(), 0, bodyRect.right(), 0);
  metal.setColorAt(0, QColor(70, 70, 74));
  metal.setColorAt(0.5, QColor(120, 120, 126));
  metal.setColorAt(1, QColor(58, 58, 62));
  p.setPen(QPen(QColor(30, 30, 30), 1.0));
  p.setBrush(metal);
  p.drawRoundedRect(bodyRect, bw * 0.35, bw * 0.35);
  const double domeR = r * 0.30;
  const double domeY = c.y() - r * 0.10;
  for (int side : {-1, 1}) {
    const QPointF dc(c.x() + side * bw / 2, domeY);
    QRadialGradient glass(dc + QPointF(side * domeR * 0.25, -domeR * 0.35), domeR * 1.2);
    glass.setColorAt(0, QColor(150, 220, 255));
    glass.setColorAt(0.35, QColor(0, 110, 200));
    glass.setColorAt(1, QColor(5, 20, 40));
    p.setPen(QPen(QColor(20, 20, 20), 1.0));
    p.setBrush(glass);
    const double start = side > 0 ? -90 : 90;
    p.drawChord(QRectF(dc.x() - domeR, dc.y() - domeR, 2 * domeR, 2 * domeR), int(start * 16), 180 * 16);
  }
  // Shutter button on the body.
  p.setPen(Qt::NoPen);
  p.setBrush(scheme::kAccent);
  p.drawEllipse(QPointF(c.x(), c.y() + r * 0.55), bw * 0.22, bw * 0.22);
}

}  // namespace

void DrawAboutPicture(QPainter& p, int w, int h) {
  p.fillRect(0, 0, w, h, scheme::kBackDark);

  DrawEmblem(p, QPointF(68, 112), 44);

  // Product name in the right column, "360" in the accent colour.
  const double cap = 21;
  const double left = 140, baseline = 46 + cap;
  double wName = 0, wNum = 0, wRest = 0, wSpace = 0;
  const QPainterPath name = StrokeText("ZEPTIX", cap, wName);
  const QPainterPath num = StrokeText("360", cap, wNum);
  const QPainterPath rest = StrokeText("TALVEN", cap, wRest);
  StrokeText("Z Z", cap, wSpace);
  double wZ = 0;
  StrokeText("Z", cap, wZ);
  const double space = (wSpace - 2 * wZ);
  QPen pen(Qt::white, 3.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
  pen.setMiterLimit(2.5);  // sharp corners on Z and E, bevelled points on A, V and N
  p.setBrush(Qt::NoBrush);
  p.setPen(pen);
  p.drawPath(name.translated(left, baseline - cap));
  QPen accentPen = pen;
  accentPen.setColor(scheme::kAccent);
  p.setPen(accentPen);
  p.drawPath(num.translated(left + wName + space, baseline - cap));
  p.setPen(pen);
  p.drawPath(rest.translated(left + wName + space + wNum + space, baseline - cap));

  // Accent rule under the name, fading to the right.
  QLinearGradient rule(left, 0, w - 15, 0);
  rule.setColorAt(0, scheme::kAccent);
  rule.setColorAt(1, WithAlpha(scheme::kAccent, 0));
  p.fillRect(QRectF(left, baseline + 10, w - 15 - left, 2), rule);

  // Footer band behind the web link (the link paints its text on this colour).
  p.fillRect(QRectF(0, 200, w, h - 200), scheme::kBackPanel);
  p.fillRect(QRectF(0, 199, w, 1), QColor(80, 80, 80));
}

}  // namespace qvgen
