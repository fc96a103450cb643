#include "renderer/EqRectMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "renderer/EqRectView.h"
#include "renderer/LensModel.h"
#include "renderer/Matrix.h"

namespace {

using eqrmesh::kMeshVertices;

constexpr double kPi = 3.14159265358979323846;

size_t Index(uint32_t band, uint32_t column, bool inner) { return (band * 129 + column) * 2 + (inner ? 1 : 0); }

// Direction of a texture coordinate from the picture centre, in degrees 0..360.
double UvAzimuth(const ExpanderVertex& v, float uS, float vS) {
  double a = std::atan2(v.uv[1] - 0.5 * vS, v.uv[0] - 0.5 * uS) * 180.0 / kPi;
  return a < 0 ? a + 360.0 : a;
}

double AngleDiff(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d < -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}

std::array<float, 4> Apply(const CMatrix& m, float x, float y, float z) {
  const float in[4] = {x, y, z, 1.0f};
  std::array<float, 4> out{};
  m.Transform(in, out.data());
  return out;
}

TEST(EqRectMeshTest, PictureScaleInsideItsTexture) {
  EXPECT_EQ(eqrmesh::PictureScale(1440, 2048), 0.70263671875f);
  EXPECT_EQ(eqrmesh::PictureScale(2048, 2048), 2047.0f / 2048.0f);
  EXPECT_EQ(eqrmesh::PictureScale(0, 2048), 0.0f);
  EXPECT_EQ(eqrmesh::PictureScale(1440, 0), 0.0f);  // no texture yet: no infinities
}

TEST(EqRectMeshTest, UpDownMeshRowsAnglesAndLongitudes) {
  const float uS = 1439.0f / 2048.0f, vS = 1439.0f / 2048.0f;
  for (float h : {117.5f, 107.0f}) {
    SCOPED_TRACE(h);
    const auto m0 = eqrmesh::UpDownLensMesh(0, h, 1.0f, uS, vS);
    const auto m1 = eqrmesh::UpDownLensMesh(1, h, 1.0f, uS, vS);
    ASSERT_EQ(m0.size(), kMeshVertices);
    ASSERT_EQ(m1.size(), kMeshVertices);
    // First outer row: the rim at y = -1; last inner row: the axis at y = +1.
    EXPECT_EQ(m0[0].position[0], 2.0f);
    EXPECT_EQ(m0[0].position[1], -1.0f);
    EXPECT_EQ(m0[0].angle, h);
    EXPECT_NEAR(m0[0].uv[0], (lensmodel::LensRadius(1.0f, h) * 0.5f + 0.5f) * uS, 1e-6f);
    EXPECT_NEAR(m0[0].uv[1], 0.5f * vS, 1e-6f);
    const ExpanderVertex& last = m0[kMeshVertices - 1];
    EXPECT_EQ(last.position[1], 1.0f);
    EXPECT_EQ(last.angle, 0.0f);
    EXPECT_NEAR(last.uv[0], 0.5f * uS, 1e-6f);
    EXPECT_NEAR(last.uv[1], 0.5f * vS, 1e-6f);
    for (uint32_t k = 0; k < 32; ++k) {
      EXPECT_FLOAT_EQ(m0[Index(k, 0, false)].position[1], -1.0f + k / 16.0f);
      EXPECT_FLOAT_EQ(m0[Index(k, 0, false)].angle, h * (1.0f - k / 32.0f));
      EXPECT_FLOAT_EQ(m0[Index(k, 0, true)].angle, h * (1.0f - (k + 1) / 32.0f));
      // Bands alternate direction and join at x = +-2 on the same longitude.
      EXPECT_EQ(m0[Index(k, 0, false)].position[0], k % 2 == 0 ? 2.0f : -2.0f);
      if (k < 31) {
        const auto& end = m0[Index(k, 128, true)];
        const auto& next = m0[Index(k + 1, 0, false)];
        EXPECT_EQ(end.position[0], next.position[0]);
        EXPECT_NEAR(end.uv[0], next.uv[0], 1e-5f);
        EXPECT_NEAR(end.uv[1], next.uv[1], 1e-5f);
      }
    }
    for (size_t i = 0; i < kMeshVertices; ++i) {
      const ExpanderVertex &a = m0[i], &b = m1[i];
      // Lens 1 differs only by the 180 degree longitude base.
      EXPECT_EQ(a.position[0], b.position[0]);
      EXPECT_EQ(a.position[1], b.position[1]);
      EXPECT_EQ(a.angle, b.angle);
      EXPECT_NEAR(a.uv[0] + b.uv[0], uS, 1e-5f);
      EXPECT_NEAR(a.uv[1] + b.uv[1], vS, 1e-5f);
      // Longitude phi = phi0 - 180 x.
      if (a.angle > 1.0f) {
        EXPECT_NEAR(AngleDiff(UvAzimuth(a, uS, vS), -180.0 * a.position[0]), 0.0, 0.01) << i;
        EXPECT_NEAR(AngleDiff(UvAzimuth(b, uS, vS), 180.0 - 180.0 * b.position[0]), 0.0, 0.01) << i;
      }
    }
  }
}

TEST(EqRectMeshTest, FrontBackMeshKeyVerticesAndOrientation) {
  const float h = 117.5f;
  const float r90 = lensmodel::LensRadius(90.0f / h, h);
  const float uS = 0.5f, vS = 0.75f;
  const auto m = eqrmesh::FrontBackLensMesh(h, uS, vS);
  ASSERT_EQ(m.size(), kMeshVertices);
  // Band 16 starts at y = 0; column 64 is x = 0, the lens axis.
  const auto& axis = m[Index(16, 64, false)];
  EXPECT_EQ(axis.position[0], 0.0f);
  EXPECT_EQ(axis.position[1], 0.0f);
  EXPECT_NEAR(axis.angle, 0.0f, 1e-4f);
  EXPECT_NEAR(axis.uv[0], 0.5f * uS, 1e-6f);
  EXPECT_NEAR(axis.uv[1], 0.5f * vS, 1e-6f);
  // x = +0.5: 90 degrees to the right of the axis, right in the picture.
  const auto& right = m[Index(16, 32, false)];
  EXPECT_EQ(right.position[0], 0.5f);
  EXPECT_NEAR(right.angle, 90.0f, 1e-3f);
  EXPECT_NEAR(right.uv[0], (r90 * 0.5f + 0.5f) * uS, 1e-5f);
  EXPECT_NEAR(right.uv[1], 0.5f * vS, 1e-5f);
  // y = -1 (the bottom of the target) is straight down: the bottom of the picture.
  const auto& down = m[Index(0, 64, false)];
  EXPECT_EQ(down.position[1], -1.0f);
  EXPECT_NEAR(down.angle, 90.0f, 1e-3f);
  EXPECT_NEAR(down.uv[1], (r90 * 0.5f + 0.5f) * vS, 1e-5f);
  // Up in the target (larger y) is up in the picture (smaller v).
  const auto& up = m[Index(20, 64, false)];
  EXPECT_GT(up.position[1], 0.0f);
  EXPECT_LT(up.uv[1], 0.5f * vS);
  // Straight behind (x = +-1): beyond the rim, angle 180.
  EXPECT_NEAR(m[Index(16, 0, false)].angle, 180.0f, 1e-3f);
  // The two lenses' meshes differ only by their picture scale.
  const auto other = eqrmesh::FrontBackLensMesh(h, 0.25f, 1.0f);
  for (size_t i = 0; i < kMeshVertices; i += 7) {
    EXPECT_EQ(other[i].position[0], m[i].position[0]);
    EXPECT_EQ(other[i].angle, m[i].angle);
    EXPECT_NEAR(other[i].uv[0] / 0.25f, m[i].uv[0] / uS, 1e-5f);
    EXPECT_NEAR(other[i].uv[1] / 1.0f, m[i].uv[1] / vS, 1e-5f);
  }
}

TEST(EqRectMeshTest, SphereAndQuad) {
  const auto s = eqrmesh::SphereMesh(1.0f, 1.0f);
  ASSERT_EQ(s.size(), kMeshVertices);
  EXPECT_NEAR(s[0].position[1], 1.0f, 1e-6f);  // top pole
  EXPECT_EQ(s[0].uv[0], 0.0f);
  EXPECT_EQ(s[0].uv[1], 0.0f);
  // Ring 16 starts at the horizon; azimuth 180 is -x, the middle of the picture.
  const auto& mid = s[Index(16, 64, false)];
  EXPECT_NEAR(mid.position[0], -1.0f, 1e-6f);
  EXPECT_NEAR(mid.position[1], 0.0f, 1e-6f);
  EXPECT_NEAR(mid.position[2], 0.0f, 1e-6f);
  EXPECT_EQ(mid.uv[0], 0.5f);
  EXPECT_EQ(mid.uv[1], 0.5f);
  const auto& bottom = s[kMeshVertices - 1];
  EXPECT_NEAR(bottom.position[1], -1.0f, 1e-6f);
  EXPECT_EQ(bottom.uv[0], 1.0f);
  EXPECT_EQ(bottom.uv[1], 1.0f);
  for (const auto& v : s) {
    EXPECT_NEAR(v.position[0] * v.position[0] + v.position[1] * v.position[1] + v.position[2] * v.position[2], 1.0f,
                1e-5f);
    EXPECT_EQ(v.angle, 0.0f);
  }
  // The single-input sphere covers only the picture inside its texture.
  const auto t = eqrmesh::SphereMesh(0.5f, 0.25f);
  EXPECT_EQ(t[kMeshVertices - 1].uv[0], 0.5f);
  EXPECT_EQ(t[kMeshVertices - 1].uv[1], 0.25f);
  EXPECT_EQ(t[Index(16, 64, false)].uv[0], 0.25f);

  const auto q = eqrmesh::CompositionQuad();
  ASSERT_EQ(q.size(), 4u);
  const float want[4][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, -1, 1, 1}, {1, 1, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(q[i].position[0], want[i][0]);
    EXPECT_EQ(q[i].position[1], want[i][1]);
    EXPECT_EQ(q[i].uv[0], want[i][2]);
    EXPECT_EQ(q[i].uv[1], want[i][3]);
    EXPECT_EQ(q[i].colour[3], 1.0f);
  }
}

TEST(EqRectMeshTest, UpDownPlacementCoversHDegreesFromEachPole) {
  const CMatrix z = sphereview::CompositionDepth();
  struct Case {
    int top;
    float x, y;  // quad corner
    float wantX, wantY;
  } cases[] = {
      {1, -1, -1, -1, -0.30555558f},
      {1, 1, 1, 1, 1},  // top lens: axis at the top
      {0, -1, -1, 1, 0.30555558f},
      {0, 1, 1, -1, -1},  // bottom: turned, axis at the bottom
  };
  for (const auto& c : cases) {
    CMatrix world, view;
    sphereview::UdPlacement(c.top, 117.5f, &world, &view);
    CMatrix wvp = world;
    wvp.Multiply(view);
    wvp.Multiply(z);
    const auto p = Apply(wvp, c.x, c.y, 0.0f);
    EXPECT_NEAR(p[0], c.wantX, 1e-6f) << c.top;
    EXPECT_NEAR(p[1], c.wantY, 1e-6f) << c.top;
    EXPECT_NEAR(p[2], 0.5f, 1e-6f);
    EXPECT_EQ(p[3], 1.0f);
  }
  EXPECT_NEAR(Apply(z, 0, 0, 1)[2], 0.45f, 1e-7f);
}

// Which panorama u the centre of the sphere view shows.
double CentreU(const CMatrix& vp) {
  const auto sphere = eqrmesh::SphereMesh(1.0f, 1.0f);
  double best = 1e9, u = -1;
  for (const auto& v : sphere) {
    const auto p = Apply(vp, v.position[0], v.position[1], v.position[2]);
    if (p[3] <= 0) continue;
    const double d = std::hypot(p[0] / p[3], p[1] / p[3]);
    if (d < best) {
      best = d;
      u = v.uv[0];
    }
  }
  return u;
}

TEST(EqRectMeshTest, SphereViewCentre) {
  // Up-down: yaw = pan; front-back and single input: yaw = pan - 90.
  EXPECT_NEAR(CentreU(sphereview::ViewProjection(0.0f, 0.0f, 1.0f, 1920, 1080)), 0.75, 1e-6);
  EXPECT_NEAR(CentreU(sphereview::ViewProjection(-90.0f, 0.0f, 1.0f, 1920, 1080)), 0.5, 1e-6);
  EXPECT_NEAR(CentreU(sphereview::ViewProjection(-90.0f + 45.0f, 0.0f, 2.0f, 640, 480)), 0.625, 1e-6);
  const CMatrix vp = sphereview::ViewProjection(0.0f, 0.0f, 1.0f, 1920, 1080);
  EXPECT_NEAR(vp.m[1][1], 1.0f / std::tan(0.5672320127487183f), 1e-5f);
  EXPECT_NEAR(vp.m[0][0], vp.m[1][1] * 1080.0f / 1920.0f, 1e-5f);
  EXPECT_NEAR(vp.m[2][3], -1.0f, 1e-7f);
  EXPECT_EQ(vp.m[3][3], 0.0f);
}

TEST(EqRectMeshTest, MoveViewWrapsOnce) {
  struct Case {
    float pan, tilt, zoom, dx, dy;
    float wantPan, wantTilt;
  } cases[] = {
      {0, 0, 1, -900, 0, 90, 0},          // half a view width: 90 degrees; tilt 0 + 0 wraps to 360
      {10, 20, 1, 100, -540, 360, 110},   // ending exactly at 0 stores 360
      {350, 10, 1, -100, 0, 0, 10},       // ending at 360 stores 0
      {100, 100, 2, -1800, 0, 190, 100},  // zoom 2: a whole width turns 90
      {10, 10, 1, 14400, 0, -1070, 10},   // more than a turn: corrected once only
  };
  for (const auto& c : cases) {
    float pan = c.pan, tilt = c.tilt;
    sphereview::MoveView(&pan, &tilt, c.zoom, c.dx, c.dy, 1800, 1080);
    EXPECT_FLOAT_EQ(pan, c.wantPan) << c.pan << " " << c.dx;
    EXPECT_FLOAT_EQ(tilt, c.dy == 0 ? (c.tilt <= 0 ? c.tilt + 360 : c.tilt) : c.wantTilt) << c.tilt << " " << c.dy;
  }
  // An empty view or a step that is not a number leaves the angle alone.
  float pan = 30, tilt = 40;
  sphereview::MoveView(&pan, &tilt, 1.0f, 50, 50, 0, 0);
  EXPECT_EQ(pan, 30.0f);
  EXPECT_EQ(tilt, 40.0f);
  sphereview::MoveView(&pan, &tilt, 1.0f, std::numeric_limits<float>::infinity(), NAN, 100, 100);
  EXPECT_EQ(pan, 30.0f);
  EXPECT_EQ(tilt, 40.0f);
}

TEST(EqRectMeshTest, ZoomStepsStayWithinHalfAndTwo) {
  struct Case {
    float zoom, step, want;
  } cases[] = {{1.0f, 0.1f, 1.1f},
               {2.0f, 0.1f, 2.0f},
               {0.5f, -0.1f, 0.5f},
               {1.0f, -5.0f, 0.5f},
               {1.0f, std::numeric_limits<float>::infinity(), 2.0f},
               {1.0f, NAN, 1.0f}};
  for (const auto& c : cases) {
    float z = c.zoom;
    sphereview::StepZoom(&z, c.step);
    EXPECT_FLOAT_EQ(z, c.want) << c.zoom << " " << c.step;
  }
}

}  // namespace

// The cells of the front-back panorama drawn straight from both lenses: lens
// 0's cells and lens 1's opaque ones cover every panorama cell exactly once;
// lens 1 draws every cell where it can show (a corner short of the far end of
// its seam), opaquely only where every corner lies before the seam's start;
// each half of lens 1's mesh keeps to its side. Runs are whole cells on even
// vertices inside one band. Without the split lens 0 is drawn whole and every
// cell of lens 1 is blended.
TEST(EqRectMeshTest, FrontBackDirectRunsCoverEachPixelOnceOutsideTheSeam) {
  constexpr uint32_t kCells = 128;
  // The cells (band * 128 + column, column 0 at x = -1) of a run list, counted.
  auto cellsOf = [](const std::vector<eqrmesh::StripRange>& runs, std::vector<int>* count) {
    for (const auto& r : runs) {
      EXPECT_EQ(r.first % 2, 0u);
      EXPECT_EQ(r.count % 2, 0u);
      EXPECT_GE(r.count, 4u);
      ASSERT_LE(r.first + r.count, kMeshVertices);
      const uint32_t band = r.first / (2 * eqrmesh::kColumns);
      EXPECT_EQ(band, (r.first + r.count - 1) / (2 * eqrmesh::kColumns));
      for (uint32_t j = (r.first % (2 * eqrmesh::kColumns)) / 2; j < (r.first % (2 * eqrmesh::kColumns)) / 2 + r.count / 2 - 1;
           ++j) {
        const uint32_t column = band % 2 == 0 ? kCells - 1 - j : j;
        ++(*count)[band * kCells + column];
      }
    }
  };
  auto cornerAngles = [](const std::vector<ExpanderVertex>& mesh, uint32_t band, uint32_t column) {
    // Strip cell j of the band spans strip columns j and j + 1.
    const uint32_t j = band % 2 == 0 ? kCells - 1 - column : column;
    std::array<float, 4> a{};
    for (uint32_t k = 0; k < 4; ++k) a[k] = mesh[band * 2 * eqrmesh::kColumns + 2 * (j + k / 2) + k % 2].angle;
    return a;
  };
  for (const float halfAngle : {117.5f, 107.0f}) {
    for (const float h : {1.0f, 4.0f}) {
      SCOPED_TRACE(::testing::Message() << "H " << halfAngle << " h " << h);
      const auto mesh = eqrmesh::FrontBackLensMesh(halfAngle, 0.7f, 0.7f);
      const auto runs = eqrmesh::FrontBackDirectRuns(mesh, h, true);
      std::vector<int> lens0(eqrmesh::kBands * kCells, 0), opaque[2], seam[2];
      cellsOf(runs.lens0, &lens0);
      for (int half = 0; half < 2; ++half) {
        opaque[half].assign(lens0.size(), 0);
        seam[half].assign(lens0.size(), 0);
        cellsOf(runs.lens1Opaque[half], &opaque[half]);
        cellsOf(runs.lens1Seam[half], &seam[half]);
      }
      int lens0Cells = 0, seamCells = 0;
      for (uint32_t band = 0; band < eqrmesh::kBands; ++band) {
        for (uint32_t column = 0; column < kCells; ++column) {
          const uint32_t cell = band * kCells + column;
          const int half = column < kCells / 2 ? 0 : 1;
          EXPECT_EQ(opaque[1 - half][cell] + seam[1 - half][cell], 0) << "wrong half, cell " << cell;
          const int drawn1 = opaque[half][cell] + seam[half][cell];
          EXPECT_LE(drawn1, 1);
          const auto a = cornerAngles(mesh, band, column);
          const float lo = *std::min_element(a.begin(), a.end());
          const float hi = *std::max_element(a.begin(), a.end());
          if (lo < 90.0f + h) {
            EXPECT_EQ(drawn1, 1) << "lens 1 can show in cell " << cell;
          }
          if (opaque[half][cell] != 0) {
            EXPECT_LE(hi, 90.0f - h) << "cell " << cell;
          }
          // Lens 1's cell lands half a turn away, where it covers lens 0's.
          const uint32_t shown = band * kCells + (column + kCells / 2) % kCells;
          EXPECT_EQ(lens0[shown] + opaque[half][cell], 1) << "panorama cell " << shown;
          lens0Cells += lens0[shown];
          seamCells += seam[half][cell];
        }
      }
      EXPECT_LT(lens0Cells, static_cast<int>(lens0.size() * 3 / 4));
      EXPECT_GT(lens0Cells, static_cast<int>(lens0.size() / 4));
      EXPECT_LT(seamCells, static_cast<int>(lens0.size() / 4));
      // Without the split: lens 0 whole, lens 1 blended everywhere.
      const auto whole = eqrmesh::FrontBackDirectRuns(mesh, h, false);
      std::vector<int> all0(lens0.size(), 0), all1(lens0.size(), 0), none(lens0.size(), 0);
      cellsOf(whole.lens0, &all0);
      cellsOf(whole.lens1Seam[0], &all1);
      cellsOf(whole.lens1Seam[1], &all1);
      cellsOf(whole.lens1Opaque[0], &none);
      cellsOf(whole.lens1Opaque[1], &none);
      EXPECT_EQ(all0, std::vector<int>(lens0.size(), 1));
      EXPECT_EQ(all1, std::vector<int>(lens0.size(), 1));
      EXPECT_EQ(none, std::vector<int>(lens0.size(), 0));
    }
  }
  // Anything but the front-back mesh is drawn whole by lens 0.
  const std::vector<ExpanderVertex> few(10);
  const auto whole = eqrmesh::FrontBackDirectRuns(few, 4.0f, true);
  ASSERT_EQ(whole.lens0.size(), 1u);
  EXPECT_EQ(whole.lens0[0].count, 10u);
}
