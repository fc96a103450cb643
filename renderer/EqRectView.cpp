/*
 * Turns drag and zoom input into the sphere view's pan, tilt and zoom, and builds that view's
 * view-projection matrix. It also builds the matrices that place up-down lens images and set
 * composition depth. The angle and zoom helpers change their values in place and leave them
 * untouched on unusable input.
 */
#include "renderer/EqRectView.h"

#include <cmath>

namespace sphereview {

namespace {

float wrapOnce(float a) {
  // Wraps by a single turn only: 370 gives 10, -10 gives 350, and 0 gives 360.
  if (a >= 360.0f) return a - 360.0f;
  if (a <= 0.0f) return a + 360.0f;
  return a;
}

void turn(float* angle, float delta, uint16_t side, float zoom) {
  if (side == 0) return;
  // For example, dx 100 over 800 pixels at zoom 1 turns the view by -22.5 degrees; zoom 0 gives an
  // infinite result, which is dropped.
  const float next = *angle + -delta / static_cast<float>(side) / zoom * 180.0f;
  if (!std::isfinite(next)) return;
  *angle = wrapOnce(next);
}

}  // namespace

void MoveView(float* pan, float* tilt, float zoom, float dx, float dy, uint16_t viewWidth, uint16_t viewHeight) {
  turn(pan, dx, viewWidth, zoom);
  turn(tilt, dy, viewHeight, zoom);
}

void StepZoom(float* zoom, float d) {
  float z = *zoom + d;
  if (std::isnan(z)) return;
  if (z < kMinZoom) z = kMinZoom;
  if (z > kMaxZoom) z = kMaxZoom;
  *zoom = z;
}

CMatrix ViewProjection(float yawDegrees, float tiltDegrees, float zoom, uint16_t viewWidth, uint16_t viewHeight) {
  CMatrix yaw, tilt, scale, proj;
  yaw.RotationY(qvmath::DegreesToRadians(yawDegrees));
  tilt.RotationX(qvmath::DegreesToRadians(tiltDegrees));
  scale.Scaling(zoom, zoom, 1.0f);
  const float aspect =
      viewHeight == 0 || viewWidth == 0 ? 1.0f : static_cast<float>(viewWidth) / static_cast<float>(viewHeight);
  proj.PerspectiveFovRH(kFieldOfView, aspect, kNear, kFar);
  CMatrix m = yaw;
  m.Multiply(tilt);
  m.Multiply(scale);
  m.Multiply(proj);
  return m;
}

void UdPlacement(int top, float halfAngle, CMatrix* world, CMatrix* view) {
  const float h = halfAngle / 180.0f;
  CMatrix s, t;
  s.Scaling(1.0f, h, 1.0f);
  // For example, halfAngle 90 gives h = 0.5, so the top lens's y range of -1..1 shrinks to
  // -0.5..0.5 and moves up to 0..1.
  if (top) {
    world->Identity();
    t.Translation(0.0f, 1.0f - h, 0.0f);
  } else {
    CMatrix rx, ry;
    rx.RotationX(qvmath::kPi);
    ry.RotationY(qvmath::kPi);
    *world = CMatrix::Multiply(rx, ry);
    t.Translation(0.0f, h - 1.0f, 0.0f);
  }
  *view = CMatrix::Multiply(s, t);
}

CMatrix CompositionDepth() {
  CMatrix z;
  z.m[2][2] = -0.05f;
  z.m[3][2] = 0.5f;
  return z;
}

}  // namespace sphereview
