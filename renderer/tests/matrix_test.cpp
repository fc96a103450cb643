#include "renderer/Matrix.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

void ExpectMatrix(const CMatrix& m, const float (&want)[4][4], float tol = 1e-6f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(m.m[i][j], want[i][j], tol) << "entry " << i << "," << j;
}

std::array<float, 4> Apply(const CMatrix& m, float x, float y, float z, float w = 1.0f) {
  const float in[4] = {x, y, z, w};
  std::array<float, 4> out{};
  m.Transform(in, out.data());
  return out;
}

TEST(MatrixTest, DegreesBecomeRadiansThroughSinglePrecisionTwoPi) {
  EXPECT_FLOAT_EQ(qvmath::DegreesToRadians(90.0f), 1.5707963705062866f);
  EXPECT_FLOAT_EQ(qvmath::DegreesToRadians(-90.0f), -1.5707964f);
  EXPECT_FLOAT_EQ(qvmath::DegreesToRadians(180.0f), qvmath::kPi);
  EXPECT_EQ(qvmath::DegreesToRadians(0.0f), 0.0f);
}

TEST(MatrixTest, DefaultIsIdentityAndCopiesAreIndependent) {
  CMatrix a;
  const float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  ExpectMatrix(a, id, 0.0f);
  CMatrix b(a);
  b.m[3][0] = 5.0f;
  EXPECT_EQ(a.m[3][0], 0.0f);
}

TEST(MatrixTest, RotationsFollowRowVectorLayout) {
  const float a = 0.5f;
  const float c = std::cos(a), s = std::sin(a);
  CMatrix rx;
  rx.RotationX(a);
  const float wantX[4][4] = {{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}};
  ExpectMatrix(rx, wantX, 0.0f);
  CMatrix ry;
  ry.RotationY(a);
  const float wantY[4][4] = {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}};
  ExpectMatrix(ry, wantY, 0.0f);
  // RotY(90): +x turns to -z (the row vector is applied from the left).
  ry.RotationY(qvmath::DegreesToRadians(90.0f));
  auto p = Apply(ry, 1, 0, 0);
  EXPECT_NEAR(p[0], 0.0f, 1e-6f);
  EXPECT_NEAR(p[2], -1.0f, 1e-6f);
}

TEST(MatrixTest, MultiplyAppliesLeftMatrixFirst) {
  CMatrix s, t;
  s.Scaling(2.0f, 3.0f, 1.0f);
  t.Translation(1.0f, -1.0f, 0.5f);
  const CMatrix st = CMatrix::Multiply(s, t);  // scale, then move
  auto p = Apply(st, 1, 1, 1);
  EXPECT_FLOAT_EQ(p[0], 3.0f);
  EXPECT_FLOAT_EQ(p[1], 2.0f);
  EXPECT_FLOAT_EQ(p[2], 1.5f);
  EXPECT_FLOAT_EQ(p[3], 1.0f);
  const CMatrix ts = CMatrix::Multiply(t, s);  // move, then scale
  p = Apply(ts, 1, 1, 1);
  EXPECT_FLOAT_EQ(p[0], 4.0f);
  EXPECT_FLOAT_EQ(p[1], 0.0f);
  // The in-place form is M = M x B.
  CMatrix m = s;
  m.Multiply(t);
  ExpectMatrix(m, st.m, 0.0f);
}

TEST(MatrixTest, PerspectiveOfTheSphereView) {
  CMatrix p;
  p.PerspectiveFovRH(1.1344640254974365f, 2.0f, 0.1f, 1.0f);
  const float ys = 1.0f / std::tan(0.5672320127487183f);
  const float want[4][4] = {
      {ys / 2.0f, 0, 0, 0}, {0, ys, 0, 0}, {0, 0, -1.1111111640930176f, -1}, {0, 0, -0.1111111119389534f, 0}};
  ExpectMatrix(p, want, 1e-6f);
  // Depth runs 0 at the near plane to 1 at the far plane (camera looks along -z).
  auto n = Apply(p, 0, 0, -0.1f);
  EXPECT_NEAR(n[2] / n[3], 0.0f, 1e-6f);
  auto f = Apply(p, 0, 0, -1.0f);
  EXPECT_NEAR(f[2] / f[3], 1.0f, 1e-6f);
}

TEST(MatrixTest, WorldViewProjectionChainForRowVectors) {
  // world = T(0,0,-0.5), view = RotY(90 deg): the point ahead of the camera
  // after the chain lands at the centre of the picture.
  CMatrix world, view, proj;
  world.Translation(0.5f, 0.0f, 0.0f);
  view.RotationY(qvmath::DegreesToRadians(90.0f));
  proj.PerspectiveFovRH(1.1344640254974365f, 1.0f, 0.1f, 1.0f);
  CMatrix wvp;
  wvp.Multiply(world);
  wvp.Multiply(view);
  wvp.Multiply(proj);
  auto c = Apply(wvp, 0, 0, 0);  // (0.5,0,0) -> RotY -> (0,0,-0.5)
  EXPECT_NEAR(c[0] / c[3], 0.0f, 1e-6f);
  EXPECT_NEAR(c[1] / c[3], 0.0f, 1e-6f);
  EXPECT_NEAR(c[3], 0.5f, 1e-6f);
}

}  // namespace
