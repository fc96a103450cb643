// The seam between the two lens images on the software rasteriser.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/gpu/Gpu.h"
#include "renderer/ColourMatch.h"
#include "renderer/EqRectExpander.h"
#include "renderer/QuorvanD3D.h"

namespace {

constexpr int kPanoW = 360, kPanoH = 180;  // one degree a pixel
constexpr int kViewW = 64, kViewH = 48;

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

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

class SeamBlendGpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CBaseExpander::ResetProcessValues();
    CColourMatch::Process().InitColourMatching();
    CEqRectExpander::viewPan = 0.0f;
    CEqRectExpander::viewTilt = 0.0f;
    CEqRectExpander::viewZoom = 1.0f;
  }
  void TearDown() override { CBaseExpander::ResetProcessValues(); }
};

// With the default calibration the panorama keeps the bytes it had before
// samples outside a lens's picture were left out: there every sample that
// carries weight lies inside its lens's picture. The checksums were taken from
// the renderer before that change, over every mode, both lens polynomials, the
// fast front-back path (lens pictures smaller than the panorama) and the
// general one, lens shading, the 3 x 3 filter and the picture effects.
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
      {EQRECT_BLEND_FB, 0, 200, kPlain, 0xa4c4a64888586ae5ull},
      {EQRECT_SHARP_UD, 0, 200, kPlain, 0x8d83098d8fd6a77aull},
      {EQRECT_SHARP_FB, 0, 200, kPlain, 0xc8e3fe1b5c86e826ull},
      {EQRECT_BLEND_UD, 1070, 200, kPlain, 0x7f637ea76cecb7b6ull},
      {EQRECT_SHARP_FB, 1070, 200, kPlain, 0x9c1ff0864150494dull},
      {EQRECT_BLEND_UD, 0, 200, kShading, 0xf821336af3ba8c65ull},
      {EQRECT_BLEND_FB, 1070, 200, kShading, 0xdd8c9dd1e6e2da5cull},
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
    SCOPED_TRACE(testing::Message() << ExpansionModeName(c.mode) << " field " << c.fieldCode << " lens "
                                    << c.lensSize << " " << effectNames[c.effects]);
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

}  // namespace
