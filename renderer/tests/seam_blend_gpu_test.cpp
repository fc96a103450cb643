// The seam between the two lens images on the software rasteriser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gpu/Gpu.h"
#include "renderer/ColourMatch.h"
#include "renderer/EqRectExpander.h"
#include "renderer/LensModel.h"
#include "renderer/QuorvanD3D.h"
#include "renderer/tests/support/RendererTestKit.h"

namespace {

constexpr int kPanoW = 360, kPanoH = 180;  // one degree a pixel
constexpr int kViewW = 64, kViewH = 48;
constexpr double kPi = 3.14159265358979323846;

// A busy picture with no black anywhere, inside or outside the image circle,
// so any pixel that changes source or weight changes the panorama.
std::vector<uint8_t> Pattern(int size, int seed) {
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
      p[0] = static_cast<uint8_t>(40 + (x * 3 + y * seed) % 200);
      p[1] = static_cast<uint8_t>(30 + (x * y / 7 + seed * 11) % 210);
      p[2] = static_cast<uint8_t>(20 + ((x ^ y) * seed) % 230);
      p[3] = 255;
    }
  }
  return px;
}

// A renderer with its main view on the software driver, lens pictures of
// lensSize x lensSize (in textures of the next power of two).
class Rig {
 public:
  bool Init(int32_t mode, uint16_t fieldCode, uint16_t lensSize) {
    lensSize_ = lensSize;
    view_ = platform::RegisterView(kViewW, kViewH,
                                   [](platform::ViewId, std::shared_ptr<const platform::PresentedPicture>) {});
    d3d_ = std::make_unique<CQuorvanD3D>();
    d3d_->SetDrivers(platform::GpuDriver::Software, false);
    if (FAILED(d3d_->Initialize(view_))) return false;
    d3d_->SetBufferSize(kViewW, kViewH, kPanoW, kPanoH);
    const LensFieldCode code{fieldCode, 10};
    d3d_->SetInputs(FrameSize16{lensSize, lensSize}, FrameSize16{lensSize, lensSize}, code, code);
    return d3d_->SetExpMode(mode) && d3d_->Expander() != nullptr;
  }
  ~Rig() {
    d3d_.reset();
    if (view_ != 0) platform::UnregisterView(view_);
  }
  CBaseExpander* Expander() { return d3d_->Expander(); }

  std::vector<uint8_t> Panorama(const std::vector<uint8_t>& lens0, const std::vector<uint8_t>& lens1) {
    d3d_->SetBuffer(0, lens0.data(), lensSize_ * 4);
    d3d_->SetBuffer(1, lens1.data(), lensSize_ * 4);
    CColourMatch::Process().InitColourMatching();
    std::vector<uint8_t> out(static_cast<size_t>(kPanoW) * kPanoH * 4, 0);
    EXPECT_EQ(d3d_->Render(out.data(), out.size()), S_OK);
    return out;
  }

 private:
  uint16_t lensSize_ = 0;
  platform::ViewId view_ = 0;
  std::unique_ptr<CQuorvanD3D> d3d_;
};

// A lens picture as the camera gives it: one colour inside the image circle
// (to a pixel beyond its rim, so the texture filter never mixes in the black),
// black outside.
std::vector<uint8_t> Disc(int size, const uint8_t colour[3]) {
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4, 0);
  const double c = size / 2.0, limit = size / 2.0 + 1.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
      p[3] = 255;
      if (std::hypot(x + 0.5 - c, y + 0.5 - c) > limit) continue;
      for (int k = 0; k < 3; ++k) p[k] = colour[k];
    }
  }
  return px;
}

// Whether a lens has a picture for a panorama pixel, by the lens model:
// +1 clearly, -1 clearly not, 0 too near the edge of its picture to say.
struct LensView {
  float u, v, angle;  // point on the unit image circle, degrees from the axis
};
int HasPicture(const LensView& view, const LensParams& params, int size, float halfAngle) {
  float px, py;
  lensmodel::CalibratedLensPixel(view.u, view.v, size, size, params, &px, &py);
  const double r = std::hypot(px / size * 2.0 - 1.0, py / size * 2.0 - 1.0);
  if (view.angle > halfAngle + 0.5 || r > 1.03) return -1;
  if (view.angle < halfAngle - 0.5 && r < 0.97) return 1;
  return 0;
}

// Where each lens looks for the panorama pixel at NDC (X, Y).
void LensViews(bool fb, double X, double Y, float halfAngle, LensView view[2]) {
  if (!fb) {
    const double lat = 90.0 * Y;
    const double theta[2] = {90.0 - lat, 90.0 + lat};
    const double phi[2] = {-180.0 * X, 180.0 + 180.0 * X};
    for (int lens = 0; lens < 2; ++lens) {
      const float r = lensmodel::LensRadius(static_cast<float>(theta[lens] / halfAngle), halfAngle);
      view[lens] = {static_cast<float>(r * std::cos(phi[lens] * kPi / 180.0)),
                    static_cast<float>(r * std::sin(phi[lens] * kPi / 180.0)), static_cast<float>(theta[lens])};
    }
    return;
  }
  const auto beta = static_cast<float>(-Y * kPi / 2);
  const double lambda[2] = {kPi * X, X > 0 ? kPi * (X - 1) : kPi * (X + 1)};
  for (int lens = 0; lens < 2; ++lens)
    lensmodel::ProjectToLens(static_cast<float>(lambda[lens]), beta, halfAngle, &view[lens].u, &view[lens].v,
                             &view[lens].angle);
}

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

class SeamBlendGpuTest : public rendertest::FreshExpanderTest {};

// With the default calibration the panorama keeps the bytes it had before
// samples outside a lens's picture were left out: there every sample that
// carries weight lies inside its lens's picture. The checksums were taken from
// the renderer before that change, over every mode, both lens polynomials, the
// fast front-back path (lens pictures smaller than the panorama) and the
// general one, lens shading, the 3 x 3 filter and the picture effects. The
// fast front-back path's checksums were taken again when it began to draw both
// lenses straight into the panorama: it differs from the passes through the
// pre-process targets (which give the earlier checksums) by rounding only, as
// DirectDrawingDiffersFromThePreProcessPassesByRoundingOnly checks. With
// picture effects the panorama goes through the pre-process targets again,
// with the earlier checksum.
TEST_F(SeamBlendGpuTest, DefaultCalibrationKeepsThePanoramaBytes) {
  enum Effects { kPlain, kShading, kSharpen, kBlur, kColour };
  struct Case {
    int32_t mode;
    uint16_t fieldCode;  // 0: none (117.5 degrees); 1070: the 107-degree lens
    uint16_t lensSize;
    Effects effects;
    uint64_t checksum;
  } cases[] = {
      {EQRECT_BLEND_UD, 0, 200, kPlain, 0x386f323955010df2ull},
      {EQRECT_BLEND_FB, 0, 200, kPlain, 0xd74b1b048fede03bull},
      {EQRECT_SHARP_UD, 0, 200, kPlain, 0x8d83098d8fd6a77aull},
      {EQRECT_SHARP_FB, 0, 200, kPlain, 0x45525076a5b0bf39ull},
      {EQRECT_BLEND_UD, 1070, 200, kPlain, 0x7f637ea76cecb7b6ull},
      {EQRECT_SHARP_FB, 1070, 200, kPlain, 0x8c19094606ecdbbeull},
      {EQRECT_BLEND_UD, 0, 200, kShading, 0xf821336af3ba8c65ull},
      {EQRECT_BLEND_FB, 1070, 200, kShading, 0x58aef7083956958eull},
      {EQRECT_BLEND_UD, 0, 200, kSharpen, 0x28f84431773086d5ull},
      {EQRECT_BLEND_FB, 0, 200, kSharpen, 0x6bf74e05800d7b22ull},
      {EQRECT_SHARP_UD, 0, 200, kBlur, 0x14572f24aa53c54full},
      {EQRECT_SHARP_FB, 0, 200, kBlur, 0xc0a15016e5064217ull},
      {EQRECT_BLEND_UD, 0, 200, kColour, 0x5a732d7383280601ull},
      {EQRECT_BLEND_FB, 0, 200, kColour, 0xf9b78a08b43dff76ull},
      {EQRECT_BLEND_UD, 0, 480, kPlain, 0xa5a77725369c20afull},
      {EQRECT_BLEND_FB, 0, 480, kPlain, 0x132658f75005782aull},
      {EQRECT_SHARP_FB, 0, 480, kShading, 0xd197cc4bf3f4f2d7ull},
  };
  const char* effectNames[] = {"plain", "shading", "sharpen", "blur", "colour"};
  int failures = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << ExpansionModeName(c.mode) << " field " << c.fieldCode << " lens " << c.lensSize
                                    << " " << effectNames[c.effects]);
    CBaseExpander::ResetProcessValues();
    Rig rig;
    ASSERT_TRUE(rig.Init(c.mode, c.fieldCode, c.lensSize));
    CBaseExpander* e = rig.Expander();
    if (c.effects != kShading) {
      e->SetLensShading(0, 0);
      e->SetLensShading(1, 0);
    }
    if (c.effects == kSharpen) e->SetSharpen(0.6f);
    if (c.effects == kBlur) e->SetBlur(0.8f);
    if (c.effects == kColour) {
      e->SetContrast(1.2f);
      e->SetBrightness(0.9f);
      e->SetSaturation(1.3f);
    }
    const uint64_t sum = Fnv1a(rig.Panorama(Pattern(c.lensSize, 5), Pattern(c.lensSize, 9)));
    if (sum != c.checksum) {
      ++failures;
      std::printf("  {%s, %u, %u, %s, 0x%016llxull},\n", ExpansionModeName(c.mode), c.fieldCode, c.lensSize,
                  effectNames[c.effects], static_cast<unsigned long long>(sum));
    }
    EXPECT_EQ(sum, c.checksum);
  }
  EXPECT_EQ(failures, 0);
}

// A calibration that moves or scales a lens so that its samples leave its
// image circle: where that lens has no picture the other shows alone at full
// strength, also inside the seam's transition (no dark band), and only where
// neither has one is the panorama black.
TEST_F(SeamBlendGpuTest, ALensWithoutPictureLeavesTheWholeWeightToTheOther) {
  constexpr uint16_t kSize = 256;  // the picture fills its texture
  const uint8_t colour[2][3] = {{60, 120, 180}, {180, 120, 60}};
  LensParams slightly[2], pushed0[2], pushed1[2], both[2];
  slightly[0].offsetX = 0.05f;  // pan 0.05 with distance 1.1: just past the rim
  slightly[0].radiusCoef = 1.1f;
  pushed0[0].offsetX = 0.08f;
  pushed0[0].radiusCoef = 1.2f;
  pushed1[1].offsetX = -0.07f;
  pushed1[1].offsetY = 0.04f;
  pushed1[1].radiusCoef = 1.2f;
  pushed1[1].roll = 0.3f;
  both[0].offsetY = -0.1f;
  both[0].radiusCoef = 1.5f;
  both[1].offsetX = 0.1f;
  both[1].radiusCoef = 1.4f;
  both[1].roll = -0.5f;
  struct Case {
    int32_t mode;
    const LensParams* params;
    const char* name;
  } cases[] = {
      {EQRECT_BLEND_UD, slightly, "lens 0 just past"}, {EQRECT_BLEND_FB, slightly, "lens 0 just past"},
      {EQRECT_BLEND_UD, pushed0, "lens 0 pushed"},     {EQRECT_BLEND_FB, pushed0, "lens 0 pushed"},
      {EQRECT_SHARP_UD, pushed0, "lens 0 pushed"},     {EQRECT_SHARP_FB, pushed0, "lens 0 pushed"},
      {EQRECT_BLEND_UD, pushed1, "lens 1 pushed"},     {EQRECT_BLEND_FB, pushed1, "lens 1 pushed"},
      {EQRECT_BLEND_UD, both, "both pushed"},          {EQRECT_BLEND_FB, both, "both pushed"},
      {EQRECT_SHARP_FB, both, "both pushed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << ExpansionModeName(c.mode) << " " << c.name);
    Rig rig;
    ASSERT_TRUE(rig.Init(c.mode, 0, kSize));
    CBaseExpander* e = rig.Expander();
    for (uint8_t lens = 0; lens < 2; ++lens) {
      e->SetLensShading(lens, 0);
      e->SetLensOffset(lens, c.params[lens].offsetX, c.params[lens].offsetY);
      e->SetRadiusCoef(lens, c.params[lens].radiusCoef);
      e->SetRoll(lens, c.params[lens].roll);
    }
    const auto pano = rig.Panorama(Disc(kSize, colour[0]), Disc(kSize, colour[1]));
    const bool fb = c.mode == EQRECT_BLEND_FB || c.mode == EQRECT_SHARP_FB;
    const double hta = c.mode == EQRECT_BLEND_UD || c.mode == EQRECT_BLEND_FB ? 4.0 : 1.0;
    int alone = 0, aloneInSeam = 0, neither = 0, bad = 0;
    for (int row = 0; row < kPanoH; ++row) {
      for (int col = 0; col < kPanoW; ++col) {
        const double X = (col + 0.5) / kPanoW * 2.0 - 1.0;
        const double Y = 1.0 - (row + 0.5) / kPanoH * 2.0;
        LensView view[2];
        LensViews(fb, X, Y, 117.5f, view);
        const int has[2] = {HasPicture(view[0], c.params[0], kSize, 117.5f),
                            HasPicture(view[1], c.params[1], kSize, 117.5f)};
        const uint8_t* px = &pano[(static_cast<size_t>(row) * kPanoW + col) * 4];
        int want = -1;  // the lens that shows alone; 2 for black
        if (has[0] == 1 && has[1] == -1) want = 0;
        if (has[0] == -1 && has[1] == 1) want = 1;
        if (has[0] == -1 && has[1] == -1) want = 2;
        // Both pictures have the same green: wherever a lens has a picture,
        // the blend of what has one keeps it.
        bool ok = (has[0] != 1 && has[1] != 1) || std::abs(px[1] - 120) <= 1;
        if (want == 0 || want == 1) {
          for (int k = 0; k < 3; ++k) ok = ok && std::abs(px[k] - colour[want][k]) <= 1;
          ++alone;
          if (std::abs(view[1].angle - 90.0) < hta) ++aloneInSeam;
        } else if (want == 2) {
          ok = px[0] <= 1 && px[1] <= 1 && px[2] <= 1;
          ++neither;
        }
        if (!ok && ++bad <= 5) {
          ADD_FAILURE() << "row " << row << " col " << col << " lens angles " << view[0].angle << " " << view[1].angle
                        << " pictures " << has[0] << " " << has[1] << " pixel " << int(px[0]) << " " << int(px[1])
                        << " " << int(px[2]);
        }
      }
    }
    EXPECT_EQ(bad, 0);
    if (c.params != slightly) {
      EXPECT_GT(aloneInSeam, 10) << "the case must push a lens off its picture inside the seam";
      EXPECT_GT(alone, aloneInSeam);
    }
    if (c.params == both) {
      EXPECT_GT(neither, 10);
    }
  }
}

// Front-back lenses unwrapped straight into the panorama give the values of
// the passes through the pre-process targets (which drew every panorama before)
// up to the rounding of those targets' bytes: at most 2 apart in any channel,
// under 0.5 on average, over the modes, both lens polynomials, lens shading,
// the 3 x 3 filter, calibrations that keep the seam split by angle and ones
// that push a lens near its picture's edge. With picture effects (which could
// amplify the rounding) the panorama keeps the pre-process passes' bytes.
TEST_F(SeamBlendGpuTest, DirectDrawingDiffersFromThePreProcessPassesByRoundingOnly) {
  enum Effects { kPlain, kShading, kSharpen, kColour, kCalibrated, kPushed };
  struct Case {
    int32_t mode;
    uint16_t fieldCode;
    uint16_t lensSize;
    Effects effects;
  } cases[] = {
      {EQRECT_BLEND_FB, 0, 200, kPlain},      {EQRECT_SHARP_FB, 0, 200, kPlain},
      {EQRECT_BLEND_FB, 1070, 200, kPlain},   {EQRECT_SHARP_FB, 1070, 200, kShading},
      {EQRECT_BLEND_FB, 0, 200, kShading},    {EQRECT_BLEND_FB, 0, 200, kColour},
      {EQRECT_SHARP_FB, 0, 200, kColour},     {EQRECT_BLEND_FB, 0, 200, kSharpen},
      {EQRECT_BLEND_FB, 0, 200, kCalibrated}, {EQRECT_SHARP_FB, 0, 200, kPushed},
      {EQRECT_BLEND_FB, 0, 200, kPushed},     {EQRECT_BLEND_FB, 0, 480, kPlain},
      {EQRECT_BLEND_UD, 0, 200, kPlain},      {EQRECT_SHARP_UD, 0, 200, kColour},
  };
  const char* effectNames[] = {"plain", "shading", "sharpen", "colour", "calibrated", "pushed"};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << ExpansionModeName(c.mode) << " field " << c.fieldCode << " lens " << c.lensSize
                                    << " " << effectNames[c.effects]);
    std::vector<uint8_t> pano[2];
    for (int direct = 0; direct < 2; ++direct) {
      CBaseExpander::ResetProcessValues();
      CEqRectExpander::drawDirect = direct != 0;
      Rig rig;
      ASSERT_TRUE(rig.Init(c.mode, c.fieldCode, c.lensSize));
      CBaseExpander* e = rig.Expander();
      if (c.effects != kShading) {
        e->SetLensShading(0, 0);
        e->SetLensShading(1, 0);
      }
      if (c.effects == kSharpen) e->SetSharpen(0.6f);
      if (c.effects == kColour) {
        e->SetContrast(1.2f);
        e->SetBrightness(0.9f);
        e->SetSaturation(1.3f);
      }
      if (c.effects == kCalibrated) {
        e->SetRoll(1, 0.05f);
        e->SetLensOffset(0, 0.01f, -0.02f);
        e->SetRadiusCoef(1, 1.03f);
      }
      if (c.effects == kPushed) {
        e->SetLensOffset(0, 0.08f, 0.0f);
        e->SetRadiusCoef(0, 1.2f);
        e->SetRoll(1, 0.3f);
      }
      pano[direct] = rig.Panorama(Pattern(c.lensSize, 5), Pattern(c.lensSize, 9));
    }
    CEqRectExpander::drawDirect = true;
    ASSERT_EQ(pano[0].size(), pano[1].size());
    int worst[4] = {0, 0, 0, 0};
    double sum[4] = {0, 0, 0, 0};
    for (size_t k = 0; k < pano[0].size(); ++k) {
      const int d = std::abs(pano[0][k] - pano[1][k]);
      worst[k % 4] = std::max(worst[k % 4], d);
      sum[k % 4] += d;
    }
    for (int ch = 0; ch < 4; ++ch) {
      EXPECT_LE(worst[ch], c.effects == kColour ? 0 : 2) << "channel " << ch;
      EXPECT_LT(sum[ch] / (pano[0].size() / 4), 0.5) << "channel " << ch;
    }
  }
}

}  // namespace
