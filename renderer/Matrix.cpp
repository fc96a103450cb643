/*
 * A 4 x 4 row-vector matrix. Each builder overwrites the whole matrix, so calling one replaces any
 * earlier transform rather than composing with it. Transforms are combined through Multiply, where
 * the left operand is applied first.
 */
#include "renderer/Matrix.h"

#include <cmath>
#include <cstring>

CMatrix::CMatrix() { Identity(); }

void CMatrix::Identity() {
  std::memset(m, 0, sizeof(m));
  m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
}

void CMatrix::RotationX(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  // Identity comes first so that row 3 and the other untouched entries hold no earlier values.
  Identity();
  m[1][1] = c;
  m[1][2] = s;
  m[2][1] = -s;
  m[2][2] = c;
}

void CMatrix::RotationY(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  Identity();
  m[0][0] = c;
  m[0][2] = -s;
  m[2][0] = s;
  m[2][2] = c;
}

void CMatrix::Scaling(float sx, float sy, float sz) {
  Identity();
  m[0][0] = sx;
  m[1][1] = sy;
  m[2][2] = sz;
}

void CMatrix::Translation(float tx, float ty, float tz) {
  Identity();
  m[3][0] = tx;
  m[3][1] = ty;
  m[3][2] = tz;
}

void CMatrix::PerspectiveFovRH(float fovY, float aspect, float zn, float zf) {
  const float half = fovY / 2.0f;
  const float ys = 1.0f / std::tan(half);
  const float xs = ys / aspect;
  // The matrix is zeroed rather than set to identity, because m[3][3] must be 0 for w to come out
  // as -z.
  std::memset(m, 0, sizeof(m));
  m[0][0] = xs;
  m[1][1] = ys;
  // With w = -z, a point at z = -zn gets depth 0 and one at z = -zf gets depth 1.
  m[2][2] = -(zf / (zf - zn));
  m[2][3] = -1.0f;
  m[3][2] = -(zf * zn / (zf - zn));
}

CMatrix CMatrix::Multiply(const CMatrix& a, const CMatrix& b) {
  CMatrix c;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      c.m[i][j] = sum;
    }
  }
  return c;
}

// The result goes to a temporary first, so no entry of this matrix is overwritten while it is
// still being read.
void CMatrix::Multiply(const CMatrix& b) { *this = Multiply(*this, b); }

void CMatrix::Transform(const float in[4], float out[4]) const {
  for (int j = 0; j < 4; ++j) {
    float sum = 0.0f;
    for (int k = 0; k < 4; ++k) sum += in[k] * m[k][j];
    out[j] = sum;
  }
}
