// The renderer's 4 x 4 matrix. Points are row vectors (p' = p x M), so in a
// product the left matrix is applied first: world x view x projection.
#pragma once

namespace qvmath {
// 2 pi rounded to single precision, kept as a double: every angle held in
// degrees becomes radians through it, and the result is rounded to a float.
constexpr double kTwoPi = 6.2831854820251465;
constexpr float kPi = 3.1415927410125732f;

inline float DegreesToRadians(float degrees) {
  return static_cast<float>(static_cast<double>(degrees) / 360.0 * kTwoPi);
}
}  // namespace qvmath

class CMatrix {
 public:
  // Starts as the identity.
  CMatrix();
  CMatrix(const CMatrix&) = default;
  CMatrix& operator=(const CMatrix&) = default;
  virtual ~CMatrix() = default;

  void Identity();
  // Angles in radians; sines and cosines in single precision.
  void RotationX(float angle);
  void RotationY(float angle);
  void Scaling(float sx, float sy, float sz);
  // The offsets go into row 3 (row vectors).
  void Translation(float tx, float ty, float tz);
  // Right-handed perspective with depth 0..1 (zn at 0, zf at 1).
  void PerspectiveFovRH(float fovY, float aspect, float zn, float zf);

  // A x B.
  static CMatrix Multiply(const CMatrix& a, const CMatrix& b);
  // this = this x b.
  void Multiply(const CMatrix& b);

  // Transforms the row vector (x, y, z, w) into out[4].
  void Transform(const float in[4], float out[4]) const;

  // The 16 floats row by row, as handed to the effect.
  const float* Data() const { return &m[0][0]; }

  float m[4][4];
};
