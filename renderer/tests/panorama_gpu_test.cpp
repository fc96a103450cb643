// The whole two-lens drawing on the software rasteriser: lens pictures whose
// pixels name their own position (byte 0 = x, byte 1 = y, byte 2 = the lens)
// go through the lens pass and the composition, and each panorama pixel must
// come from the point of the lens picture that the lens model predicts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gpu/Gpu.h"
#include "renderer/ColourMatch.h"
#include "renderer/EqRectExpander.h"
#include "renderer/LensModel.h"
#include "renderer/QuorvanD3D.h"
#include "renderer/SingleEqrExpander.h"
#include "renderer/tests/support/RendererTestKit.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kLens = 200;                 // lens pictures kLens x kLens
constexpr int kPanoW = 360, kPanoH = 180;  // one degree a pixel
constexpr int kViewW = 64, kViewH = 48;
constexpr uint8_t kTag[2] = {50, 200};  // byte 2 of each lens picture

using rendertest::PositionPicture;

// A renderer with its main view, sized for the tests, on the software driver.
class Rig {
 public:
  bool Init(int32_t mode, uint16_t fieldCode, FrameSize16 lensSize = {kLens, kLens}) {
    view_ = platform::RegisterView(kViewW, kViewH,
                                   [](platform::ViewId, std::shared_ptr<const platform::PresentedPicture>) {});
    d3d_ = std::make_unique<CQuorvanD3D>();
    d3d_->SetDrivers(platform::GpuDriver::Software, false);
    if (FAILED(d3d_->Initialize(view_))) return false;
    d3d_->SetBufferSize(kViewW, kViewH, kPanoW, kPanoH);
    const LensFieldCode code{fieldCode, 10};
    d3d_->SetInputs(lensSize, lensSize, code, code);
    return SetMode(mode);
  }
  bool SetMode(int32_t mode) {
    if (!d3d_->SetExpMode(mode) || d3d_->Expander() == nullptr) return false;
    // Lens shading would scale the position bytes.
    d3d_->Expander()->SetLensShading(0, 0);
    d3d_->Expander()->SetLensShading(1, 0);
    return true;
  }
  ~Rig() {
    d3d_.reset();
    if (view_ != 0) platform::UnregisterView(view_);
  }
  CQuorvanD3D& D3d() { return *d3d_; }

  void Feed(const std::vector<uint8_t>& lens0, const std::vector<uint8_t>* lens1, int pitch) {
    d3d_->SetBuffer(0, lens0.data(), pitch);
    if (lens1 != nullptr) d3d_->SetBuffer(1, lens1->data(), pitch);
    // Colour matching would scale the position bytes too.
    CColourMatch::Process().InitColourMatching();
  }

  std::vector<uint8_t> Panorama() {
    std::vector<uint8_t> out(static_cast<size_t>(kPanoW) * kPanoH * 4, 0);
    EXPECT_EQ(d3d_->Render(out.data(), out.size()), S_OK);
    return out;
  }

  std::vector<uint8_t> MainView() {
    std::vector<uint8_t> out(static_cast<size_t>(kViewW) * kViewH * 4, 0);
    const auto& rv = d3d_->View(0).renderView;
    EXPECT_TRUE(rv);
    if (!rv) return out;
    platform::Rect box{0, 0, kViewW, kViewH};
    EXPECT_EQ(d3d_->Device()->ReadPixels(rv->GetResource(), box, out.data(), kViewW * 4, out.size()), S_OK);
    return out;
  }

 private:
  platform::ViewId view_ = 0;
  std::unique_ptr<CQuorvanD3D> d3d_;
};

struct Expect {
  int lens;
  float x, y;  // byte values: texel position of the sample
};

// Which lens and which point of its picture the panorama pixel at NDC (X, Y)
// shows, or nothing inside the seam's transition (plus a margin).
std::optional<Expect> Predict(bool fb, double X, double Y, float halfAngle, double hta, const LensParams params[2]) {
  const double lat = 90.0 * Y;
  int lens;
  float u, v;
  if (!fb) {
    double theta, phi;
    if (lat > hta + 1.0) {
      lens = 0;
      theta = 90.0 - lat;
      phi = -180.0 * X;
    } else if (lat < -(hta + 1.0)) {
      lens = 1;
      theta = 90.0 + lat;
      phi = 180.0 + 180.0 * X;
    } else {
      return std::nullopt;
    }
    const float r = lensmodel::LensRadius(static_cast<float>(theta / halfAngle), halfAngle);
    u = static_cast<float>(r * std::cos(phi * kPi / 180.0));
    v = static_cast<float>(r * std::sin(phi * kPi / 180.0));
  } else {
    const auto beta = static_cast<float>(-Y * kPi / 2);
    const double lambda1 = X > 0 ? kPi * (X - 1) : kPi * (X + 1);
    float u1, v1, angle1;
    lensmodel::ProjectToLens(static_cast<float>(lambda1), beta, halfAngle, &u1, &v1, &angle1);
    if (angle1 < 90.0 - hta - 1.0) {
      lens = 1;
      u = u1;
      v = v1;
    } else if (angle1 > 90.0 + hta + 1.0) {
      lens = 0;
      lensmodel::ProjectToLens(static_cast<float>(kPi * X), beta, halfAngle, &u, &v, nullptr);
    } else {
      return std::nullopt;
    }
  }
  float px, py;
  lensmodel::CalibratedLensPixel(u, v, kLens, kLens, params[lens], &px, &py);
  return Expect{lens, px - 0.5f, py - 0.5f};
}

struct LonLat {
  double lon, lat;
};
const LonLat kPoints[] = {{-150, -70}, {-90, -40}, {-30, -15}, {0, -60},  {45, -25}, {120, -50}, {170, -10},
                          {-160, 65},  {-100, 20}, {-20, 40},  {10, 80},  {60, 12},  {135, 50},  {175, 30},
                          {90, -35},   {-60, 35},  {0, 10},    {178, -3}, {-178, 5}};

// Panorama pixel (column, row) nearest to a longitude and latitude.
void PixelOf(const LonLat& p, int* col, int* row) {
  *col = std::min(kPanoW - 1, static_cast<int>((p.lon + 180.0) / 360.0 * kPanoW));
  *row = std::min(kPanoH - 1, static_cast<int>((90.0 - p.lat) / 180.0 * kPanoH));
}

void CheckPositions(const std::vector<uint8_t>& pano, bool fb, float halfAngle, double hta,
                    const LensParams params[2]) {
  int checked = 0;
  for (const auto& p : kPoints) {
    int col, row;
    PixelOf(p, &col, &row);
    const double X = (col + 0.5) / kPanoW * 2.0 - 1.0;
    const double Y = 1.0 - (row + 0.5) / kPanoH * 2.0;
    const auto want = Predict(fb, X, Y, halfAngle, hta, params);
    if (!want) continue;
    const uint8_t* px = &pano[(static_cast<size_t>(row) * kPanoW + col) * 4];
    SCOPED_TRACE(testing::Message() << "lon " << p.lon << " lat " << p.lat << " lens " << want->lens);
    EXPECT_EQ(px[2], kTag[want->lens]);
    EXPECT_NEAR(px[0], want->x, 2.0);
    EXPECT_NEAR(px[1], want->y, 2.0);
    ++checked;
  }
  EXPECT_GE(checked, 12);
}

class PanoramaGpuTest : public rendertest::FreshExpanderTest {
 protected:
  void SetUp() override {
    FreshExpanderTest::SetUp();
    lens0_ = PositionPicture(kLens, kLens, kTag[0]);
    lens1_ = PositionPicture(kLens, kLens, kTag[1]);
  }
  std::vector<uint8_t> lens0_, lens1_;
  const LensParams defaults_[2] = {LensParams{}, LensParams{}};
};

TEST_F(PanoramaGpuTest, EveryModePlacesTheLensPointsTheModelPredicts) {
  struct Case {
    int32_t mode;
    uint16_t fieldCode;  // 0: none (117.5 degrees); 1070: the 107-degree lens
    float halfAngle;
  } cases[] = {{EQRECT_BLEND_UD, 0, 117.5f},
               {EQRECT_SHARP_UD, 1070, 107.0f},
               {EQRECT_BLEND_FB, 1175, 117.5f},
               {EQRECT_SHARP_FB, 1070, 107.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ExpansionModeName(c.mode));
    Rig rig;
    ASSERT_TRUE(rig.Init(c.mode, c.fieldCode));
    EXPECT_EQ(CBaseExpander::lensHalfAngle, c.halfAngle);
    rig.Feed(lens0_, &lens1_, kLens * 4);
    const auto pano = rig.Panorama();
    const bool fb = c.mode == EQRECT_BLEND_FB || c.mode == EQRECT_SHARP_FB;
    const bool sharp = c.mode == EQRECT_SHARP_UD || c.mode == EQRECT_SHARP_FB;
    CheckPositions(pano, fb, c.halfAngle, sharp ? 1.0 : 4.0, defaults_);
  }
}

TEST_F(PanoramaGpuTest, CalibrationMovesTheSamplingPoint) {
  for (int32_t mode : {EQRECT_BLEND_UD, EQRECT_BLEND_FB}) {
    SCOPED_TRACE(ExpansionModeName(mode));
    Rig rig;
    ASSERT_TRUE(rig.Init(mode, 0));
    LensParams params[2];
    params[0].offsetX = 0.03f;
    params[0].offsetY = -0.02f;
    params[0].radiusCoef = 0.9f;
    params[1].roll = 0.2f;
    params[1].radiusCoef = 1.05f;
    params[1].offsetY = 0.01f;
    CBaseExpander* e = rig.D3d().Expander();
    for (uint8_t lens = 0; lens < 2; ++lens) {
      e->SetLensOffset(lens, params[lens].offsetX, params[lens].offsetY);
      e->SetRadiusCoef(lens, params[lens].radiusCoef);
      e->SetRoll(lens, params[lens].roll);
      params[lens].lensShading = 0;
    }
    rig.Feed(lens0_, &lens1_, kLens * 4);
    CheckPositions(rig.Panorama(), mode == EQRECT_BLEND_FB, 117.5f, 4.0, params);
  }
}

// Across the seam the lens byte goes from lens 0 to lens 1 over 2 x the half
// transition angle: 8 degrees when blended, 2 when sharp.
TEST_F(PanoramaGpuTest, SeamBlendsOverItsWidth) {
  struct Case {
    int32_t mode;
    double hta;
  } cases[] = {{EQRECT_BLEND_UD, 4.0}, {EQRECT_SHARP_UD, 1.0}, {EQRECT_BLEND_FB, 4.0}, {EQRECT_SHARP_FB, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ExpansionModeName(c.mode));
    Rig rig;
    ASSERT_TRUE(rig.Init(c.mode, 0));
    rig.Feed(lens0_, &lens1_, kLens * 4);
    const auto pano = rig.Panorama();
    const bool fb = c.mode == EQRECT_BLEND_FB || c.mode == EQRECT_SHARP_FB;
    int mixed = 0;
    if (!fb) {
      // Down a column: latitude +10 .. -10; lens 1's angle from its axis is 90 + lat.
      const int col = 250;
      for (int row = 80; row < 100; ++row) {
        const double lat = 90.0 - (row + 0.5);
        const double alpha = std::clamp((c.hta - lat) / (2 * c.hta), 0.0, 1.0);
        const uint8_t tag = pano[(static_cast<size_t>(row) * kPanoW + col) * 4 + 2];
        EXPECT_NEAR(tag, kTag[0] + (kTag[1] - kTag[0]) * alpha, 10.0) << "lat " << lat;
        if (tag > kTag[0] + 5 && tag < kTag[1] - 5) ++mixed;
      }
    } else {
      // Along the equator around longitude +90, where lens 1's angle is 180 - lon.
      const int row = 90;
      for (int col = 260; col < 280; ++col) {
        const double lon = (col + 0.5) - 180.0;
        const double angle1 = 180.0 - lon;
        const double alpha = std::clamp((90.0 + c.hta - angle1) / (2 * c.hta), 0.0, 1.0);
        const uint8_t tag = pano[(static_cast<size_t>(row) * kPanoW + col) * 4 + 2];
        EXPECT_NEAR(tag, kTag[0] + (kTag[1] - kTag[0]) * alpha, 10.0) << "lon " << lon;
        if (tag > kTag[0] + 5 && tag < kTag[1] - 5) ++mixed;
      }
    }
    // One pixel is one degree.
    if (c.hta > 2.0) {
      EXPECT_GE(mixed, 6);
    } else {
      EXPECT_LE(mixed, 2);
    }
  }
}

// A new lens half field of view through SetInputSize of one lens rebuilds the
// meshes of both lenses at once, without a new Initialize.
TEST_F(PanoramaGpuTest, NewHalfAngleRebuildsBothLensMeshes) {
  Rig rig;
  ASSERT_TRUE(rig.Init(EQRECT_SHARP_UD, 0));
  ASSERT_EQ(CBaseExpander::lensHalfAngle, 117.5f);
  CQuorvanD3D& d3d = rig.D3d();
  ASSERT_EQ(d3d.Expander()->SetInputSize(1, d3d.Device(), d3d.FrameSize(1), d3d.TexSize(1), 17.0f), S_OK);
  ASSERT_EQ(CBaseExpander::lensHalfAngle, 107.0f);
  rig.Feed(lens0_, &lens1_, kLens * 4);
  CheckPositions(rig.Panorama(), false, 107.0f, 1.0, defaults_);
}

std::vector<uint8_t> Uniform(uint8_t b, uint8_t g, uint8_t r) {
  std::vector<uint8_t> px(static_cast<size_t>(kLens) * kLens * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = b;
    px[i + 1] = g;
    px[i + 2] = r;
    px[i + 3] = 255;
  }
  return px;
}

// The colour gains measured from the pictures reach the lens pass per texture
// channel: here only red differs, so only red moves, each lens towards the other.
TEST_F(PanoramaGpuTest, ColourGainsReachTheLensPass) {
  Rig rig;
  ASSERT_TRUE(rig.Init(EQRECT_BLEND_UD, 0));
  const auto a = Uniform(100, 120, 160), b = Uniform(100, 120, 110);
  rig.D3d().SetBuffer(0, a.data(), kLens * 4);
  rig.D3d().SetBuffer(1, b.data(), kLens * 4);
  ASSERT_EQ(rig.D3d().RenderMatchColour(), S_OK);
  const ColourTriple g0 = CColourMatch::Process().Gain(0), g1 = CColourMatch::Process().Gain(1);
  EXPECT_LT(g0.x, 0.8f);
  EXPECT_GT(g1.x, 1.3f);
  EXPECT_FLOAT_EQ(g0.y, 1.0f);
  EXPECT_FLOAT_EQ(g1.z, 1.0f);
  // Preview drawing, then read the panorama without further smoothing.
  CColourMatch::Process().SetMeansReady(1, false);
  const auto pano = rig.Panorama();
  const uint8_t* top = &pano[(static_cast<size_t>(30) * kPanoW + 100) * 4];
  const uint8_t* bottom = &pano[(static_cast<size_t>(150) * kPanoW + 100) * 4];
  EXPECT_NEAR(top[0], 100, 1);
  EXPECT_NEAR(top[1], 120, 1);
  EXPECT_NEAR(top[2], 160 * g0.x, 1.5);
  EXPECT_NEAR(bottom[0], 100, 1);
  EXPECT_NEAR(bottom[1], 120, 1);
  EXPECT_NEAR(bottom[2], std::min(255.0f, 110 * g1.x), 1.5);
}

// Lens shading is on unless switched off: the rim comes out brighter than the
// middle of the picture.
TEST_F(PanoramaGpuTest, LensShadingBrightensTowardsTheRim) {
  Rig rig;
  ASSERT_TRUE(rig.Init(EQRECT_BLEND_UD, 0));
  rig.D3d().Expander()->SetLensShading(0, 1);
  const auto grey = Uniform(100, 100, 100);
  rig.Feed(grey, &grey, kLens * 4);
  const auto pano = rig.Panorama();
  const uint8_t axis = pano[(static_cast<size_t>(2) * kPanoW + 100) * 4 + 1];     // lat 88: near lens 0's axis
  const uint8_t rim = pano[(static_cast<size_t>(80) * kPanoW + 100) * 4 + 1];     // lat 10: near its rim
  const uint8_t plain = pano[(static_cast<size_t>(100) * kPanoW + 100) * 4 + 1];  // lens 1, shading off
  EXPECT_NEAR(axis, 100, 2);
  EXPECT_GT(rim, 110);
  EXPECT_NEAR(plain, 100, 1);
}

TEST_F(PanoramaGpuTest, SphereViewCentreShowsLensZeroAxisInFrontBack) {
  Rig rig;
  ASSERT_TRUE(rig.Init(EQRECT_BLEND_FB, 0));
  rig.Feed(lens0_, &lens1_, kLens * 4);
  ASSERT_EQ(rig.D3d().Render(nullptr, 0), S_OK);
  const auto view = rig.MainView();
  const uint8_t* c = &view[(static_cast<size_t>(kViewH / 2) * kViewW + kViewW / 2) * 4];
  EXPECT_EQ(c[2], kTag[0]);
  EXPECT_NEAR(c[0], (kLens - 1) / 2.0, 3.0);
  EXPECT_NEAR(c[1], (kLens - 1) / 2.0, 3.0);
}

// Up-down: at pan 0 the view looks at longitude 90; a tilt of -30 degrees
// looks 30 degrees up, into lens 0 at 60 degrees from its axis, straight up
// in its picture.
TEST_F(PanoramaGpuTest, SphereViewFollowsTiltInUpDown) {
  Rig rig;
  ASSERT_TRUE(rig.Init(EQRECT_BLEND_UD, 0));
  rig.D3d().Expander()->SetViewPosition(0.0f, -30.0f / 360.0f);
  rig.Feed(lens0_, &lens1_, kLens * 4);
  ASSERT_EQ(rig.D3d().Render(nullptr, 0), S_OK);
  const auto view = rig.MainView();
  const uint8_t* c = &view[(static_cast<size_t>(kViewH / 2) * kViewW + kViewW / 2) * 4];
  const float r = lensmodel::LensRadius(60.0f / 117.5f, 117.5f);
  EXPECT_EQ(c[2], kTag[0]);
  EXPECT_NEAR(c[0], 0.5 * (kLens - 1) - 0.5, 3.0);
  EXPECT_NEAR(c[1], (0.5 - 0.5 * r) * (kLens - 1) - 0.5, 3.0);
}

TEST_F(PanoramaGpuTest, SingleInputShowsTheMovieCentreAtTheViewCentre) {
  constexpr int w = 256, h = 128;
  Rig rig;
  ASSERT_TRUE(rig.Init(EQRECT_SINGLE, 0, FrameSize16{w, h}));
  const auto picture = PositionPicture(w, h, 77);
  rig.Feed(picture, nullptr, w * 4);
  ASSERT_EQ(rig.D3d().Render(nullptr, 0), S_OK);
  auto view = rig.MainView();
  auto centre = [&](int ch) {
    // The centre lies between four pixels.
    double sum = 0;
    for (int dy = -1; dy <= 0; ++dy)
      for (int dx = -1; dx <= 0; ++dx)
        sum += view[(static_cast<size_t>(kViewH / 2 + dy) * kViewW + kViewW / 2 + dx) * 4 + ch];
    return sum / 4;
  };
  EXPECT_NEAR(centre(2), 77, 1.0);
  EXPECT_NEAR(centre(0), (w - 1) / 2.0 - 0.5, 2.0);
  EXPECT_NEAR(centre(1), (h - 1) / 2.0 - 0.5, 2.0);
  // Half a view width of drag turns the view by 90 degrees: a quarter of the picture.
  rig.D3d().Expander()->MoveView(-kViewW / 2.0f, 0.0f);
  ASSERT_EQ(rig.D3d().Render(nullptr, 0), S_OK);
  view = rig.MainView();
  EXPECT_NEAR(centre(0), (w - 1) * 0.75 - 0.5, 2.0);
  EXPECT_NEAR(centre(1), (h - 1) / 2.0 - 0.5, 2.0);
}

}  // namespace
