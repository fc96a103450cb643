/*
 * Maps a direction on the sphere to a point of a fisheye lens picture and holds each lens's
 * calibration. ProjectToLens turns longitude and vertical angle into a unit vector and measures
 * its angle from the +z axis. LensRadius gives that angle's distance from the image-circle centre.
 * CalibratedLensPixel turns, scales and shifts the resulting (u, v) into a frame pixel, and
 * SamplesWithin bounds how far that shift can reach. CLensCalibration keeps LensParams for lenses
 * 0 and 1.
 */
#include "renderer/LensModel.h"

#include <cmath>

#include "renderer/Matrix.h"

namespace lensmodel {

float HalfAngleRadians(float halfAngle) { return qvmath::DegreesToRadians(halfAngle); }

float LensRadius(float fraction, float halfAngle) {
  const float t = HalfAngleRadians(halfAngle);
  // th is the direction's angle from the axis in radians, so both polynomials are in that angle,
  // not in the fraction.
  const double th = static_cast<double>(fraction) * static_cast<double>(t);
  const double th2 = th * th;
  const double th3 = th2 * th;
  const double th4 = th3 * th;
  const double th5 = th4 * th;
  double r;
  // The 107-degree lens uses a fifth-degree polynomial; every other rim angle uses a sixth-degree
  // one.
  if (IsLens107(halfAngle)) {
    r = 0.379304210704049 * th + 0.0126343541596725 * th2 - 0.00163057541794842 * th3 + 0.0739231778879912 * th4 -
        0.0282768400561508 * th5;
  } else {
    const double th6 = th5 * th;
    r = 0.37676829844 * th - 0.004885705144 * th2 + 0.306492652948 * th3 - 0.319517577533 * th4 + 0.14192666141 * th5 -
        0.025442705099 * th6;
  }
  // A polynomial can leave [0, 1] near or past the rim, so the result is clamped.
  if (r < 0.0) r = 0.0;
  if (r > 1.0) r = 1.0;
  return static_cast<float>(r);
}

float ProjectToLens(float lambda, float beta, float halfAngle, float* u, float* v, float* angle) {
  const double l = lambda;
  const double b = beta;
  const double x = std::sin(l) * std::cos(b);
  const double y = std::sin(b);
  const double z = std::cos(l) * std::cos(b);
  // The angle from +z lies in 0..pi; for lambda = beta = 0 the vector is (0, 0, 1), theta is 0 and
  // r is 0.
  const double theta = std::atan2(std::sqrt(x * x + y * y), z);
  const double phi = std::atan2(y, x);
  if (angle != nullptr) *angle = static_cast<float>(theta / qvmath::kTwoPi * 360.0);
  const double t = HalfAngleRadians(halfAngle);
  // A direction at the rim angle gives fraction 1, so r reaches the circle's edge.
  const float r = LensRadius(static_cast<float>(theta / t), halfAngle);
  if (u != nullptr) *u = static_cast<float>(r * std::cos(phi));
  if (v != nullptr) *v = static_cast<float>(r * std::sin(phi));
  return r;
}

void CalibratedLensPixel(float u, float v, int frameWidth, int frameHeight, const LensParams& params, float* px,
                         float* py) {
  // The meshes place the point at (0.5 + 0.5 u) (size - 1) pixels; the lens
  // pass reads that back as a point q of the frame (centre 0, edges +-1),
  // turns and scales q about the frame centre and adds the offsets.
  const double w = frameWidth, h = frameHeight;
  // For u = 1 and w = 1920 this gives 2 x 1919 / 1920 - 1 = 1918 / 1920, about 0.99896, not 1.
  const double qx = (0.5 + 0.5 * u) * (w - 1.0) / w * 2.0 - 1.0;
  const double qy = (0.5 + 0.5 * v) * (h - 1.0) / h * 2.0 - 1.0;
  const double c = std::cos(static_cast<double>(params.roll));
  const double s = std::sin(static_cast<double>(params.roll));
  const double k = params.radiusCoef;
  // Rotation comes before scaling, and both act about the frame centre, where q is 0.
  const double rx = (qx * c - qy * s) * k;
  const double ry = (qx * s + qy * c) * k;
  *px = static_cast<float>((rx * 0.5 + 0.5 + params.offsetX) * w);
  *py = static_cast<float>((ry * 0.5 + 0.5 + params.offsetY) * h);
}

bool SamplesWithin(const LensParams& params, float angle, float halfAngle, float limit) {
  // 0.02 covers the meshes' (size - 1) / size placement of the point.
  const double reach = std::fabs(params.radiusCoef) * (LensRadius(angle / halfAngle, halfAngle) + 0.02) +
                       2.0 * std::hypot(params.offsetX, params.offsetY);
  // Rotation keeps the distance from the centre, so only the scale and the offsets enter. The
  // offsets are fractions of the frame and are doubled to match the -1..1 range of q.
  return reach <= limit;
}

}  // namespace lensmodel

void CLensCalibration::SetLensOffset(uint8_t lens, float x, float y) {
  if (lens > 1) return;
  params_[lens].offsetX = x;
  params_[lens].offsetY = y;
}

void CLensCalibration::SetRadiusCoef(uint8_t lens, float coef) {
  if (lens > 1) return;
  params_[lens].radiusCoef = coef;
}

void CLensCalibration::SetRoll(uint8_t lens, float radians) {
  if (lens > 1) return;
  params_[lens].roll = radians;
}

void CLensCalibration::SetLensShading(uint8_t lens, int32_t flag) {
  if (lens > 1) return;
  // Only the low 8 bits are kept, so a flag of 0x101 is stored as 1.
  params_[lens].lensShading = static_cast<uint8_t>(flag & 0xFF);
}
