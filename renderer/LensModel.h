// The fisheye lens model: how a direction on the sphere becomes a point of a
// lens picture, and the calibration values each lens carries.
#pragma once

#include <cstdint>

namespace lensmodel {

// The 107-degree lens has its own radius polynomial.
inline bool IsLens107(float halfAngle) { return halfAngle >= 106.0f && halfAngle <= 108.0f; }

// The rim angle H (degrees) in radians, rounded to a float.
float HalfAngleRadians(float halfAngle);

// Distance from the image-circle centre, in units of the circle's radius, of
// the direction at fraction f of the rim angle H (0 on the axis, 1 at the rim);
// clamped to [0, 1].
float LensRadius(float fraction, float halfAngle);

// Longitude lambda and vertical angle beta (radians, beta > 0 towards the
// bottom of the picture) of a direction in the frame of a lens looking along
// +z. Gives the radius r (returned), the point (u, v) = r (cos phi, sin phi) on
// the unit image circle and the angle from the lens axis in degrees. u, v and
// angle may be null.
float ProjectToLens(float lambda, float beta, float halfAngle, float* u, float* v, float* angle);

}  // namespace lensmodel

// Calibration values of one lens, handed to the lens pass.
struct LensParams {
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float radiusCoef = 1.0f;
  float roll = 0.0f;  // radians
  uint8_t lensShading = 1;
};

namespace lensmodel {

// Where the lens pass reads a frameWidth x frameHeight lens picture for the
// point (u, v) of the unit image circle (u right, v down): a continuous pixel
// position (the texel whose centre lies there is (px - 0.5, py - 0.5)). The
// calibration turns the point by roll about the frame centre (from +u
// towards +v, clockwise on the picture), scales its distance from the centre
// by radiusCoef and moves it by offsetX, offsetY of the frame width and
// height. The defaults leave the point where the lens model puts it.
void CalibratedLensPixel(float u, float v, int frameWidth, int frameHeight, const LensParams& params, float* px,
                         float* py);

// Whether the lens pass reads the lens picture at most `limit` (image-circle
// radii) from the circle's centre for every direction up to `angle` degrees
// from the lens axis, wherever the calibration moves the sampling point.
bool SamplesWithin(const LensParams& params, float angle, float halfAngle, float limit);

}  // namespace lensmodel

// The calibration of both lenses. A lens number other than 0 or 1 is ignored.
class CLensCalibration {
 public:
  void SetLensOffset(uint8_t lens, float x, float y);
  void SetRadiusCoef(uint8_t lens, float coef);
  void SetRoll(uint8_t lens, float radians);
  void SetLensShading(uint8_t lens, int32_t flag);

  const LensParams& Params(uint8_t lens) const { return params_[lens & 1]; }

 private:
  LensParams params_[2];
};
