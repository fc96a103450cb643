#include "renderer/LensModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using lensmodel::LensRadius;
using lensmodel::ProjectToLens;

constexpr double kPi = 3.14159265358979323846;

struct RadiusCase {
  float halfAngle;
  float fraction;
  float want;
};

// Values of the two lens polynomials evaluated independently; H in 106..108
// selects the 107-degree polynomial, everything else the 117.5-degree one.
TEST(LensModelTest, RadiusPolynomialsAndTheirSelection) {
  const RadiusCase cases[] = {
      {117.5f, 1.0f, 0.99957409f},  // rim of the 117.5-degree lens
      {107.0f, 1.0f, 0.99863223f},  // rim of the 107-degree lens
      {117.5f, 0.5f, 0.48971318f},  {107.0f, 0.5f, 0.39998820f},
      {117.5f, 0.25f, 0.21567425f}, {106.0f, 1.0f, 0.98780119f},  // still the first polynomial
      {105.9f, 1.0f, 0.93308028f},                                // second polynomial
      {108.1f, 1.0f, 0.94862326f},                                // second polynomial
      {108.0f, 1.0f, 1.0f},                                       // first polynomial, 1.009 clamped to 1
      {90.0f, 1.0f, 0.79749415f},   {117.5f, 0.0f, 0.0f},
      {117.5f, -0.1f, 0.0f},  // negative polynomial values give 0
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(LensRadius(c.fraction, c.halfAngle), c.want, 2e-7f) << "H " << c.halfAngle << " f " << c.fraction;
  }
  for (float f = 1.0f; f < 3.0f; f += 0.05f) EXPECT_LE(LensRadius(f, 107.0f), 1.0f);
}

TEST(LensModelTest, RadiusRisesFromAxisToRim) {
  for (float h : {107.0f, 117.5f}) {
    float last = -1.0f;
    for (int i = 0; i <= 64; ++i) {
      const float r = LensRadius(i / 64.0f, h);
      EXPECT_GT(r, last) << "H " << h << " step " << i;
      last = r;
    }
  }
}

TEST(LensModelTest, ProjectToLensKeyDirections) {
  float u = 9, v = 9, angle = 9;
  EXPECT_EQ(ProjectToLens(0.0f, 0.0f, 117.5f, &u, &v, &angle), 0.0f);
  EXPECT_EQ(u, 0.0f);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(angle, 0.0f);

  const float r90 = LensRadius(90.0f / 117.5f, 117.5f);
  float r = ProjectToLens(static_cast<float>(kPi / 2), 0.0f, 117.5f, &u, &v, &angle);
  EXPECT_NEAR(angle, 90.0f, 1e-4f);
  EXPECT_NEAR(r, r90, 1e-6f);
  EXPECT_NEAR(u, r, 1e-6f);  // phi 0: to the right
  EXPECT_NEAR(v, 0.0f, 1e-6f);

  r = ProjectToLens(0.0f, static_cast<float>(kPi / 2), 117.5f, &u, &v, &angle);
  EXPECT_NEAR(angle, 90.0f, 1e-4f);
  EXPECT_NEAR(u, 0.0f, 1e-6f);
  EXPECT_NEAR(v, r, 1e-6f);  // phi 90: below the centre

  // Straight behind: beyond the rim, radius clamped, angle 180.
  r = ProjectToLens(static_cast<float>(kPi), 0.0f, 117.5f, nullptr, nullptr, &angle);
  EXPECT_NEAR(angle, 180.0f, 1e-4f);
  EXPECT_LE(r, 1.0f);
  // u and v may be null.
  EXPECT_NEAR(ProjectToLens(0.3f, 0.2f, 107.0f, nullptr, nullptr, nullptr),
              ProjectToLens(0.3f, 0.2f, 107.0f, &u, &v, &angle), 0.0f);
}

// Against the direction written as angle from the axis (acos of its z) and
// azimuth in the picture plane.
TEST(LensModelTest, ProjectToLensTableAgainstSphericalGeometry) {
  const double dirs[][2] = {{30, 20}, {-45, 10}, {60, -50}, {-120, -30}, {10, 80}, {170, 5}, {0, -45}};
  for (float h : {107.0f, 117.5f}) {
    for (const auto& d : dirs) {
      const double l = d[0] * kPi / 180, b = d[1] * kPi / 180;
      const double theta = std::acos(std::cos(l) * std::cos(b)) * 180 / kPi;
      const double phi = std::atan2(std::sin(b), std::sin(l) * std::cos(b));
      float u, v, angle;
      const float r = ProjectToLens(static_cast<float>(l), static_cast<float>(b), h, &u, &v, &angle);
      EXPECT_NEAR(angle, theta, 1e-3) << d[0] << "," << d[1];
      EXPECT_NEAR(r, LensRadius(static_cast<float>(theta / h), h), 2e-6f);
      EXPECT_NEAR(u, r * std::cos(phi), 2e-6);
      EXPECT_NEAR(v, r * std::sin(phi), 2e-6);
    }
  }
}

TEST(LensModelTest, CalibrationStoresPerLensAndIgnoresOtherLenses) {
  CLensCalibration cal;
  for (uint8_t lens : {0, 1}) {
    const LensParams& p = cal.Params(lens);
    EXPECT_EQ(p.offsetX, 0.0f);
    EXPECT_EQ(p.offsetY, 0.0f);
    EXPECT_EQ(p.radiusCoef, 1.0f);
    EXPECT_EQ(p.roll, 0.0f);
    EXPECT_EQ(p.lensShading, 1);
  }
  cal.SetLensOffset(1, 0.05f, -0.1f);
  cal.SetRadiusCoef(0, 1.25f);
  cal.SetRoll(1, -1.5707964f);
  cal.SetLensShading(0, 0x100);  // only the low byte counts
  cal.SetLensOffset(2, 9.0f, 9.0f);
  cal.SetRadiusCoef(3, 9.0f);
  cal.SetRoll(255, 9.0f);
  cal.SetLensShading(2, 0);
  EXPECT_EQ(cal.Params(0).offsetX, 0.0f);
  EXPECT_EQ(cal.Params(1).offsetX, 0.05f);
  EXPECT_EQ(cal.Params(1).offsetY, -0.1f);
  EXPECT_EQ(cal.Params(0).radiusCoef, 1.25f);
  EXPECT_EQ(cal.Params(1).radiusCoef, 1.0f);
  EXPECT_EQ(cal.Params(1).roll, -1.5707964f);
  EXPECT_EQ(cal.Params(0).roll, 0.0f);
  EXPECT_EQ(cal.Params(0).lensShading, 0);
  EXPECT_EQ(cal.Params(1).lensShading, 1);
}

// The calibration as the lens pass applies it: affine in the sampling point,
// the identity at the defaults.
TEST(LensModelTest, CalibratedLensPixel) {
  const LensParams none;
  float px, py;
  struct Case {
    float u, v, wantX, wantY;  // 200 x 200 picture: (0.5 + 0.5 u) * 199
  } cases[] = {{0, 0, 99.5f, 99.5f}, {1, 0, 199.0f, 99.5f}, {0, -1, 99.5f, 0.0f}, {-0.5f, 0.5f, 49.75f, 149.25f}};
  for (const auto& c : cases) {
    lensmodel::CalibratedLensPixel(c.u, c.v, 200, 200, none, &px, &py);
    EXPECT_NEAR(px, c.wantX, 1e-4f);
    EXPECT_NEAR(py, c.wantY, 1e-4f);
  }
  LensParams p;
  p.offsetX = 0.1f;
  p.offsetY = -0.05f;
  lensmodel::CalibratedLensPixel(0, 0, 200, 200, p, &px, &py);
  EXPECT_NEAR(px, 99.5f + 20.0f, 1e-4f);  // a tenth of the width to the right
  EXPECT_NEAR(py, 99.5f - 10.0f, 1e-4f);
  // Roll of 90 degrees turns right into down (rows run down: clockwise).
  LensParams r;
  r.roll = static_cast<float>(kPi / 2);
  lensmodel::CalibratedLensPixel(1, 0, 200, 200, r, &px, &py);
  EXPECT_NEAR(px, 100.5f, 0.01f);  // about the frame centre (100, 100)
  EXPECT_NEAR(py, 199.0f, 0.01f);
  // radiusCoef scales the distance from the frame centre.
  LensParams k;
  k.radiusCoef = 0.5f;
  lensmodel::CalibratedLensPixel(1, 0, 200, 200, k, &px, &py);
  EXPECT_NEAR(px, 100.0f + 0.5f * 99.0f, 1e-3f);
  EXPECT_NEAR(py, 100.0f - 0.5f * 0.5f, 1e-3f);
}

// SamplesWithin bounds every sampling point the calibration can reach: where
// it says yes, no direction up to the angle (the radius grows with it) is
// sampled beyond the limit.
TEST(LensModelTest, SamplesWithinBoundsEverySamplingPoint) {
  struct Case {
    float offsetX, offsetY, radiusCoef, roll;
    bool within;  // up to 85.5 degrees of a 117.5-degree lens, limit 0.9
  } cases[] = {{0, 0, 1.0f, 0, true},  {0.02f, -0.01f, 1.05f, 0.3f, true}, {0.05f, 0, 1.1f, 0, false},
               {0, 0, 1.2f, 0, false}, {0, 0.08f, 1.0f, 0, false},         {-0.1f, 0.1f, 0.5f, -1.0f, true}};
  const float r = lensmodel::LensRadius(85.5f / 117.5f, 117.5f);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offsetX << " " << c.offsetY << " " << c.radiusCoef << " " << c.roll);
    LensParams p;
    p.offsetX = c.offsetX;
    p.offsetY = c.offsetY;
    p.radiusCoef = c.radiusCoef;
    p.roll = c.roll;
    EXPECT_EQ(lensmodel::SamplesWithin(p, 85.5f, 117.5f, 0.9f), c.within);
    double reach = 0;
    for (int deg = 0; deg < 360; deg += 2) {
      float px, py;
      lensmodel::CalibratedLensPixel(static_cast<float>(r * std::cos(deg * kPi / 180)),
                                     static_cast<float>(r * std::sin(deg * kPi / 180)), 256, 256, p, &px, &py);
      reach = std::max(reach, std::hypot(px / 256.0 * 2 - 1, py / 256.0 * 2 - 1));
    }
    if (c.within) {
      EXPECT_LE(reach, 0.9);
    } else {
      EXPECT_GT(reach, 0.85);
    }
  }
}

}  // namespace
