// The renderer on llvmpipe: the effect file, the lens texture upload, the
// picture effects and the panorama read-back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "renderer/BaseExpander.h"
#include "renderer/EffectVars.h"
#include "renderer/QuorvanD3D.h"
#include "renderer/tests/support/RendererTestKit.h"
#include "tests/TestEnv.h"

using namespace platform;

namespace {

std::shared_ptr<GpuDevice> MakeDevice() {
  std::shared_ptr<GpuDevice> device;
  EXPECT_EQ(GpuDevice::Create(GpuDriver::Software, &device), S_OK);
  return device;
}

std::vector<uint8_t> Pattern(uint32_t /*width*/, uint32_t h, uint32_t pitch, uint32_t seed = 0) {
  std::vector<uint8_t> v(static_cast<size_t>(pitch) * h, 0);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < pitch; ++x) v[y * pitch + x] = static_cast<uint8_t>(x * 3 + y * 17 + seed + (x >> 2) * 5);
  return v;
}

std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/qv_h4_" + std::to_string(getpid()) + "_" + name;
}

// Exposes the base's protected drawing helpers.
class ProbeExpander : public CBaseExpander {
 public:
  ProbeExpander() : CBaseExpander(1, 1.0f) {}
  void ResetPanTiltZoom() override {}
  void MoveView(float, float) override {}
  void SetViewPosition(float, float) override {}
  void Zoom(float) override {}
  void SetZoom(float) override {}
  void Reserved17(int32_t, int32_t) override {}
  void Reserved18(int32_t) override {}
  int drawn = 0;

 protected:
  HRESULT initialize(GpuDevice*) override { return S_OK; }
  HRESULT drawPanorama(const RenderContext*, int) override {
    ++drawn;
    return S_OK;
  }
};

class EffectFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    device = MakeDevice();
    ASSERT_TRUE(device);
    ASSERT_EQ(CBaseExpander::CreateEffect(device.get(), &effect, &layout), S_OK)
        << "effect file: " << CBaseExpander::EffectFilePath();
  }

  // Draws `src` (w x h) through a full-target quad with `pass` into a target
  // of outW x outH (w x h when 0) and reads it back.
  std::vector<uint8_t> DrawThrough(const std::vector<uint8_t>& src, uint32_t w, uint32_t h, uint32_t pass,
                                   uint32_t outW = 0, uint32_t outH = 0) {
    TextureDesc d;
    d.width = w;
    d.height = h;
    d.bindFlags = GPU_BIND_SHADER_RESOURCE | GPU_BIND_RENDER_TARGET;
    std::shared_ptr<GpuTexture> in, out;
    SubresourceData init{src.data(), w * 4};
    EXPECT_EQ(device->CreateTexture2D(d, &init, &in), S_OK);
    w = outW ? outW : w;
    h = outH ? outH : h;
    d.width = w;
    d.height = h;
    EXPECT_EQ(device->CreateTexture2D(d, nullptr, &out), S_OK);
    std::shared_ptr<GpuShaderResourceView> srv;
    std::shared_ptr<GpuRenderTargetView> rtv;
    EXPECT_EQ(device->CreateShaderResourceView(in, &srv), S_OK);
    EXPECT_EQ(device->CreateRenderTargetView(out, &rtv), S_OK);
    // The composition quad: the top of the target (y = +1) shows the top row (v = 0).
    const ExpanderVertex quad[4] = {{{-1, -1, 0}, {1, 1, 1, 1}, {0, 1}, 0},
                                    {{-1, 1, 0}, {1, 1, 1, 1}, {0, 0}, 0},
                                    {{1, -1, 0}, {1, 1, 1, 1}, {1, 1}, 0},
                                    {{1, 1, 0}, {1, 1, 1, 1}, {1, 0}, 0}};
    auto vb = CBaseExpander::CreateVertexBuffer(device.get(), quad, 4);
    EXPECT_TRUE(vb);
    CBaseExpander::SetupView(device.get(), rtv, nullptr, w, h);
    device->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
    EXPECT_TRUE(SetEffectWVP(effect.get()));
    SetEffectResource(effect.get(), "tex0", srv);
    SetEffectInt(effect.get(), "texWidth", static_cast<int32_t>(w));
    SetEffectInt(effect.get(), "texHeight", static_cast<int32_t>(h));
    SetEffectFloat(effect.get(), "alpha", drawAlpha);
    SetEffectInt(effect.get(), "alpha_from_angle", 0);
    EXPECT_EQ(CBaseExpander::draw(device.get(), effect.get(), vb, pass, 4), S_OK);
    std::vector<uint8_t> result(static_cast<size_t>(w) * h * 4);
    EXPECT_EQ(device->ReadPixels(out, Rect{0, 0, (int)w, (int)h}, result.data(), w * 4, result.size()), S_OK);
    return result;
  }

  void SetEffects(float c, float b, float s) {
    SetEffectFloat(effect.get(), "contrast", c);
    SetEffectFloat(effect.get(), "brightness", b);
    SetEffectFloat(effect.get(), "saturation", s);
  }

  std::shared_ptr<GpuDevice> device;
  std::shared_ptr<GpuEffect> effect;
  std::shared_ptr<GpuInputLayout> layout;
  float drawAlpha = 1.0f;  // "alpha" of DrawThrough
};

}  // namespace

TEST_F(EffectFixture, EveryPassCompilesAndEveryVariableIsThere) {
  GpuEffectTechnique* t = effect->GetTechniqueByName("MyShader");
  ASSERT_TRUE(t->IsValid());
  for (uint32_t pass = 0; pass <= 11; ++pass) {
    EXPECT_TRUE(t->GetPassByIndex(pass)->IsValid()) << pass;
    EXPECT_EQ(t->GetPassByIndex(pass)->Apply(0), S_OK) << pass;
  }
  EXPECT_FALSE(t->GetPassByIndex(12)->IsValid());
  EXPECT_FALSE(effect->GetTechniqueByName("Other")->IsValid());
  const struct {
    const char* name;
    GpuVarType type;
  } vars[] = {{"matWVP", GpuVarType::Float4x4},
              {"tex0", GpuVarType::Texture},
              {"texWidth", GpuVarType::Int},
              {"texHeight", GpuVarType::Int},
              {"alpha", GpuVarType::Float},
              {"contrast", GpuVarType::Float},
              {"brightness", GpuVarType::Float},
              {"saturation", GpuVarType::Float},
              {"filter", GpuVarType::FloatArray},
              {"inversed", GpuVarType::Bool},
              {"alpha_from_angle", GpuVarType::Int},
              {"half_transition_angle", GpuVarType::Float},
              {"actualImageAreaU", GpuVarType::Float},
              {"actualImageAreaV", GpuVarType::Float},
              {"offsetX", GpuVarType::Float},
              {"offsetY", GpuVarType::Float},
              {"radiusCoef", GpuVarType::Float},
              {"roll", GpuVarType::Float},
              {"lscType", GpuVarType::Int},
              {"wbCoef", GpuVarType::Float4}};
  for (const auto& v : vars) {
    GpuEffectVariable* var = effect->GetVariableByName(v.name);
    ASSERT_TRUE(var->IsValid()) << v.name;
    EXPECT_EQ(var->Type(), v.type) << v.name;
  }
  EXPECT_FALSE(effect->GetVariableByName("nothing")->IsValid());
  EXPECT_FALSE(SetEffectFloat(effect.get(), "nothing", 1.0f));  // skipped, no log
}

TEST_F(EffectFixture, NeutralPictureEffectsChangeNothingAndTopStaysOnTop) {
  const uint32_t w = 61, h = 33;
  auto src = Pattern(w, h, w * 4);
  SetEffects(1.0f, 1.0f, 1.0f);
  float identity[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  SetEffectFilter(effect->GetVariableByName("filter"), identity);
  EXPECT_EQ(DrawThrough(src, w, h, 2), src);
  EXPECT_EQ(DrawThrough(src, w, h, 3), src);  // the identity kernel too

  SetEffects(1.5f, 1.0f, 1.0f);
  EXPECT_NE(DrawThrough(src, w, h, 2), src);
  SetEffects(1.0f, 0.5f, 1.0f);
  EXPECT_NE(DrawThrough(src, w, h, 2), src);
  SetEffects(1.0f, 1.0f, 0.0f);
  auto grey = DrawThrough(src, w, h, 2);
  EXPECT_EQ(grey[0], grey[1]);
  EXPECT_EQ(grey[1], grey[2]);
}

// The windows' pass 11 draws the bytes pass 2 draws (its branch without the
// lens pass), with any picture effects, at texel centres and in between.
TEST_F(EffectFixture, WindowPassDrawsWhatPassTwoDraws) {
  const uint32_t w = 61, h = 33;
  const auto src = Pattern(w, h, w * 4, 5);
  EXPECT_EQ(CBaseExpander::WindowPass(2), 11u);
  EXPECT_EQ(CBaseExpander::WindowPass(3), 3u);
  const struct {
    float contrast, brightness, saturation, alpha;
    uint32_t outW, outH;
  } cases[] = {{1.0f, 1.0f, 1.0f, 1.0f, 0, 0},   {1.3f, 0.8f, 0.6f, 1.0f, 0, 0},   {0.7f, 1.1f, 1.4f, 0.5f, 0, 0},
               {1.0f, 1.0f, 1.0f, 1.0f, 23, 17}, {1.2f, 0.9f, 0.0f, 1.0f, 97, 45}, {0.8f, 1.0f, 1.2f, 0.25f, 40, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.contrast << " " << c.brightness << " " << c.saturation << " " << c.alpha << " "
                                    << c.outW << "x" << c.outH);
    SetEffects(c.contrast, c.brightness, c.saturation);
    drawAlpha = c.alpha;
    const auto two = DrawThrough(src, w, h, 2, c.outW, c.outH);
    const auto eleven = DrawThrough(src, w, h, 11, c.outW, c.outH);
    EXPECT_TRUE(two == eleven);
  }
}

// Pass 3 draws through the 3 x 3 "filter": a box kernel spreads a lone bright
// texel over its neighbours, row by row as given.
TEST_F(EffectFixture, FilterPassAppliesTheKernel) {
  const uint32_t w = 5, h = 5;
  std::vector<uint8_t> src(w * h * 4, 0);
  for (size_t k = 3; k < src.size(); k += 4) src[k] = 255;
  src[(2 * w + 2) * 4 + 1] = 252;  // green of the middle texel
  SetEffects(1.0f, 1.0f, 1.0f);
  float box[9];
  for (float& k : box) k = 1.0f / 9.0f;
  SetEffectFilter(effect->GetVariableByName("filter"), box);
  auto out = DrawThrough(src, w, h, 3);
  EXPECT_NEAR(out[(2 * w + 2) * 4 + 1], 28, 1);  // the middle
  EXPECT_NEAR(out[(1 * w + 1) * 4 + 1], 28, 1);  // a diagonal neighbour
  EXPECT_EQ(out[(0 * w + 0) * 4 + 1], 0);        // two texels away
  // Only the top-left weight: each pixel shows its upper-left neighbour.
  float corner[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
  SetEffectFilter(effect->GetVariableByName("filter"), corner);
  out = DrawThrough(src, w, h, 3);
  EXPECT_NEAR(out[(3 * w + 3) * 4 + 1], 252, 1);
  EXPECT_EQ(out[(2 * w + 2) * 4 + 1], 0);
}

// Pictures stay BGRA: byte 2 is red. At saturation 0 a pure red pixel becomes
// the grey of red's luma weight (0.299), a pure blue one that of blue's (0.114).
TEST_F(EffectFixture, SaturationWeighsTheBytesAsBlueGreenRed) {
  std::vector<uint8_t> src = {0, 0, 255, 255, 255, 0, 0, 255};  // red, blue (B, G, R, A)
  SetEffects(1.0f, 1.0f, 0.0f);
  const auto out = DrawThrough(src, 2, 1, 2);
  EXPECT_NEAR(out[0], 0.299 * 255, 1.0);
  EXPECT_NEAR(out[2], 0.299 * 255, 1.0);
  EXPECT_NEAR(out[4], 0.114 * 255, 1.0);
  EXPECT_NEAR(out[6], 0.114 * 255, 1.0);
  EXPECT_EQ(out[3], 255);
}

TEST_F(EffectFixture, LoaderReportsMissingShortAndBrokenFiles) {
  std::shared_ptr<GpuEffect> e;
  std::shared_ptr<GpuInputLayout> l;
  EXPECT_EQ(CBaseExpander::CreateEffectFromFile("/nonexistent/vudazuz.dat", device.get(), &e, &l), D3DERR_INVALIDCALL);
  EXPECT_FALSE(e);
  const std::string empty = TempPath("empty.dat");
  FILE* f = std::fopen(empty.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fclose(f);
  EXPECT_EQ(CBaseExpander::CreateEffectFromFile(empty.c_str(), device.get(), &e, &l), D3DERR_INVALIDCALL);
  const std::string broken = TempPath("broken.dat");
  f = std::fopen(broken.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fputs("QVEFFECT 1\ntechnique MyShader\nvertex 0\nvoid main() { nope; }\nend\nfragment 0\nend\n", f);
  std::fclose(f);
  EXPECT_EQ(CBaseExpander::CreateEffectFromFile(broken.c_str(), device.get(), &e, &l), E_FAIL);
  EXPECT_FALSE(e);
  EXPECT_FALSE(l);
  // It compiles, but without pass 0 there is no vertex layout: the layout's failure.
  const std::string noPass0 = TempPath("nopass0.dat");
  f = std::fopen(noPass0.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fputs(
      "QVEFFECT 1\ntechnique MyShader\ninput POSITION vec3 inPosition\nvertex 2\n"
      "void main() { gl_Position = vec4(inPosition, 1.0); }\nend\nfragment 2\n"
      "out vec4 c;\nvoid main() { c = vec4(1.0); }\nend\n",
      f);
  std::fclose(f);
  EXPECT_EQ(CBaseExpander::CreateEffectFromFile(noPass0.c_str(), device.get(), &e, &l), E_INVALIDARG);
  EXPECT_FALSE(e);
  EXPECT_FALSE(l);
  std::remove(noPass0.c_str());
  std::remove(empty.c_str());
  std::remove(broken.c_str());
}

TEST_F(EffectFixture, CopyTextureNeverWritesPastTheTexture) {
  TextureDesc d;
  d.width = 64;
  d.height = 32;
  d.usage = GpuUsage::Dynamic;
  d.bindFlags = GPU_BIND_SHADER_RESOURCE;
  d.cpuAccessFlags = GPU_CPU_ACCESS_WRITE;
  std::shared_ptr<GpuTexture> tex;
  ASSERT_EQ(device->CreateTexture2D(d, nullptr, &tex), S_OK);
  ProbeExpander e;
  // A picture larger than the texture in both directions (a late size change).
  const uint32_t pw = 100, ph = 50, pitch = pw * 4;
  auto picture = Pattern(pw, ph, pitch, 9);
  EXPECT_EQ(e.CopyTexture(0, picture.data(), static_cast<int32_t>(pitch), tex, ph), S_OK);
  std::vector<uint8_t> out(64 * 32 * 4);
  ASSERT_EQ(device->ReadPixels(tex, Rect{0, 0, 64, 32}, out.data(), 64 * 4, out.size()), S_OK);
  for (uint32_t y = 0; y < 32; ++y) ASSERT_EQ(0, std::memcmp(&out[y * 256], &picture[y * pitch], 256)) << y;
  // A picture that fits: its rows land at the top left, the rest is left alone.
  const uint32_t sw = 20, sh = 10;
  auto small = Pattern(sw, sh, sw * 4, 77);
  EXPECT_EQ(e.CopyTexture(0, small.data(), sw * 4, tex, sh), S_OK);
  ASSERT_EQ(device->ReadPixels(tex, Rect{0, 0, 64, 32}, out.data(), 64 * 4, out.size()), S_OK);
  EXPECT_EQ(0, std::memcmp(&out[9 * 256], &small[9 * sw * 4], sw * 4));
  EXPECT_EQ(0, std::memcmp(&out[9 * 256 + sw * 4], &picture[9 * pitch + sw * 4], 4));
  EXPECT_EQ(e.CopyTexture(0, nullptr, 400, tex, 10), E_INVALIDARG);
  EXPECT_EQ(e.CopyTexture(0, small.data(), 80, nullptr, 10), E_INVALIDARG);
}

// The whole renderer with a registered view and the two-lens expander.
class RendererFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    CBaseExpander::ResetProcessValues();
    view = RegisterView(160, 90, [this](ViewId, std::shared_ptr<const PresentedPicture> p) {
      ++presented;
      last = p;
    });
    r.SetDrivers(GpuDriver::Software, false);
    ASSERT_EQ(r.Initialize(view), S_OK);
  }
  void TearDown() override {
    r.DeleteExpander();
    r.ReleaseAll();
    UnregisterView(view);
  }
  CQuorvanD3D r;
  ViewId view = 0;
  int presented = 0;
  std::shared_ptr<const PresentedPicture> last;
};

// Without its effect file the renderer does not come up: Initialize fails with
// the loader's code and leaves no device behind for later commands.
TEST(RendererEffectFile, MissingEffectFileFailsInitialize) {
  const std::string saved = std::getenv("QV_BIN_DIR") ? std::getenv("QV_BIN_DIR") : "";
  const std::string empty = TempPath("nobin");
  ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
  setenv("QV_BIN_DIR", empty.c_str(), 1);
  const ViewId view = RegisterView(16, 16, [](ViewId, auto) {});
  {
    CQuorvanD3D r;
    r.SetDrivers(GpuDriver::Software, false);
    EXPECT_EQ(r.Initialize(view), D3DERR_INVALIDCALL);
    EXPECT_EQ(r.Device(), nullptr);
    EXPECT_EQ(r.Effect(), nullptr);
    EXPECT_FALSE(r.SetExpMode(EQRECT_BLEND_UD));
    EXPECT_EQ(r.Render(nullptr), D3DERR_INVALIDCALL);
  }
  UnregisterView(view);
  setenv("QV_BIN_DIR", saved.c_str(), 1);
  rmdir(empty.c_str());
}

TEST_F(RendererFixture, InputTexturesAreRoundedUpToPowersOfTwo) {
  EXPECT_FALSE(r.SetInputs({1920, 960}, {1, 2048}, {1175, 10}, {0, 0}));  // no expander yet
  EXPECT_EQ(r.TexSize(0), (FrameSize16{2048, 1024}));
  EXPECT_EQ(r.TexSize(1), (FrameSize16{1, 2048}));
  EXPECT_EQ(r.LensAngle(), -1.0f);                                            // the last lens set wins
  EXPECT_FALSE(r.SetInputs({1920, 960}, {1, 2048}, {1175, 10}, {1070, 10}));  // same sizes: nothing
  EXPECT_EQ(r.LensAngle(), -1.0f);
  EXPECT_FALSE(r.SetInputs({1920, 960}, {1, 1024}, {0, 0}, {1175, 10}));
  EXPECT_FLOAT_EQ(r.LensAngle(), 27.5f);
  EXPECT_FALSE(r.SetInputs({0, 960}, {1, 1024}, {0, 0}, {1070, 10}));  // width 0: lens 0 unchanged
  EXPECT_EQ(r.FrameSize(0), (FrameSize16{1920, 960}));
}

TEST_F(RendererFixture, RenderBeforeAnyModeFailsAndUnknownModesChangeNothing) {
  EXPECT_EQ(r.Render(nullptr), D3DERR_INVALIDCALL);
  EXPECT_FALSE(r.SetExpMode(5));
  EXPECT_FALSE(r.SetExpMode(-1));
  EXPECT_EQ(r.Mode(), -1);
  EXPECT_EQ(r.ClearViews(), S_OK);
  ASSERT_EQ(presented, 1);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->width, 160u);
  EXPECT_EQ(last->bgra[0], 40);
}

TEST_F(RendererFixture, ExportReadBackHasTheExportSizeAndNeverOverruns) {
  ASSERT_TRUE(r.SetExpMode(EQRECT_BLEND_FB));
  r.SetBufferSize(160, 90, 256, 128);
  ASSERT_TRUE(r.SetInputs({200, 200}, {200, 200}, {0, 0}, {0, 0}));
  auto lens0 = Pattern(200, 200, 800, 1);
  auto lens1 = Pattern(200, 200, 800, 2);
  r.SetBuffer(0, lens0.data(), 800);
  r.SetBuffer(1, lens1.data(), 800);
  EXPECT_EQ(r.Render(nullptr), S_OK);
  EXPECT_GE(presented, 1);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->width, 160u);
  EXPECT_EQ(last->height, 90u);

  const size_t exportBytes = 256 * 128 * 4;
  std::vector<uint8_t> dest(exportBytes + 4096, 0xA5);
  // The preview changes the panorama size meanwhile; the export's picture keeps its own.
  r.SetBufferSize(160, 90, 320, 160);
  const int shownBefore = presented;
  ASSERT_EQ(r.RenderToBuffer(dest.data(), {256, 128}, exportBytes), S_OK);
  // An export step shows its picture in the window too.
  EXPECT_EQ(presented, shownBefore + 1);
  EXPECT_EQ(last->width, 160u);
  EXPECT_EQ(r.OutputSize(), (FrameSize16{256, 128}));
  for (size_t k = exportBytes; k < dest.size(); ++k) ASSERT_EQ(dest[k], 0xA5) << "wrote past the picture at " << k;
  bool drawn = false;
  for (size_t k = 0; k < exportBytes && !drawn; k += 4) drawn = dest[k] != 0 || dest[k + 1] != 0 || dest[k + 2] != 0;
  EXPECT_TRUE(drawn);

  // A destination too small for the panorama is refused and left untouched;
  // the failed step presents nothing.
  std::vector<uint8_t> small(exportBytes - 1, 0x3C);
  EXPECT_EQ(r.Render(small.data(), small.size()), E_INVALIDARG);
  for (uint8_t b : small) ASSERT_EQ(b, 0x3C);
  EXPECT_EQ(presented, shownBefore + 1);

  // The next preview picture is presented as before.
  EXPECT_EQ(r.Render(nullptr), S_OK);
  EXPECT_EQ(presented, shownBefore + 2);
}
