// The device on Mesa's surfaceless platform (llvmpipe here and in CI).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "platform/gpu/Gpu.h"

using namespace platform;

namespace {

// Uses EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function returning a
// value; callers check the pointer themselves.
std::shared_ptr<GpuDevice> MakeDevice() {
  std::shared_ptr<GpuDevice> device;
  EXPECT_EQ(GpuDevice::Create(GpuDriver::Software, &device), S_OK);
  return device;
}

// Fills w x h texels of four bytes with values that change with x, y and channel, so swapped,
// flipped or shifted rows show up. Bytes past each row's w * 4 within the pitch stay 0xEE as
// padding.
std::vector<uint8_t> Pattern(uint32_t w, uint32_t h, uint32_t pitch) {
  std::vector<uint8_t> v(static_cast<size_t>(pitch) * h, 0xEE);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (uint32_t c = 0; c < 4; ++c) v[y * pitch + x * 4 + c] = static_cast<uint8_t>(x * 7 + y * 13 + c * 61);
  return v;
}

// A default-usage colour texture of TextureDesc's default format that can be both drawn into and
// sampled.
TextureDesc ColourTarget(uint32_t w, uint32_t h) {
  TextureDesc d;
  d.width = w;
  d.height = h;
  d.bindFlags = GPU_BIND_RENDER_TARGET | GPU_BIND_SHADER_RESOURCE;
  return d;
}

}  // namespace

// epoxy reports the version as ten times major plus minor, so 33 is GL 3.3.
TEST(GpuDevice, SurfacelessContextComesUpWithGl33) {
  auto device = MakeDevice();
  ASSERT_TRUE(device);
  EXPECT_FALSE(device->RendererName().empty());
  EXPECT_GE(epoxy_gl_version(), 33);
}

TEST(GpuDevice, UploadAndReadBackAreByteExactTopRowFirst) {
  auto device = MakeDevice();
  ASSERT_TRUE(device);
  // Source rows are 41 texels wide but only 37 are used, so each row carries 16 bytes of padding
  // that the upload must skip by honouring the pitch.
  const uint32_t w = 37, h = 23, pitch = 41 * 4;  // padded source rows
  auto src = Pattern(w, h, pitch);
  std::shared_ptr<GpuTexture> tex;
  SubresourceData init{src.data(), pitch};
  ASSERT_EQ(device->CreateTexture2D(ColourTarget(w, h), &init, &tex), S_OK);

  // Read back tightly packed at 37 * 4 = 148 bytes a row.
  std::vector<uint8_t> out(w * h * 4, 0);
  ASSERT_EQ(device->ReadPixels(tex, Rect{0, 0, (int)w, (int)h}, out.data(), w * 4, out.size()), S_OK);
  // Compares row by row so the source padding is skipped.
  for (uint32_t y = 0; y < h; ++y) ASSERT_EQ(0, std::memcmp(&out[y * w * 4], &src[y * pitch], w * 4)) << "row " << y;

  // Through a staging texture, as the export read-back does.
  TextureDesc sd;
  sd.width = w;
  sd.height = h;
  sd.usage = GpuUsage::Staging;
  sd.cpuAccessFlags = GPU_CPU_ACCESS_READ;
  std::shared_ptr<GpuTexture> staging;
  ASSERT_EQ(device->CreateTexture2D(sd, nullptr, &staging), S_OK);
  // The destination comes first.
  ASSERT_EQ(device->CopyResource(staging, tex), S_OK);
  MappedTexture m;
  ASSERT_EQ(device->Map(staging, GpuMap::Read, &m), S_OK);
  // The mapped pitch is chosen by the device, so rows are stepped by m.rowPitch rather than w * 4.
  for (uint32_t y = 0; y < h; ++y)
    ASSERT_EQ(0, std::memcmp(static_cast<uint8_t*>(m.data) + y * m.rowPitch, &src[y * pitch], w * 4));
  device->Unmap(staging);

  // A dynamic texture written through a write-discard map, then a sub-rectangle update.
  TextureDesc dd = ColourTarget(w, h);
  dd.usage = GpuUsage::Dynamic;
  dd.cpuAccessFlags = GPU_CPU_ACCESS_WRITE;
  std::shared_ptr<GpuTexture> dyn;
  ASSERT_EQ(device->CreateTexture2D(dd, nullptr, &dyn), S_OK);
  // Every row is written through the mapped pitch; the read-back below shows the bytes reach the
  // texture once Unmap is called.
  ASSERT_EQ(device->Map(dyn, GpuMap::WriteDiscard, &m), S_OK);
  for (uint32_t y = 0; y < h; ++y) std::memcpy(static_cast<uint8_t*>(m.data) + y * m.rowPitch, &src[y * pitch], w * 4);
  device->Unmap(dyn);
  // Cleared so bytes left from the first read-back cannot pass the check.
  std::fill(out.begin(), out.end(), 0);
  ASSERT_EQ(device->ReadPixels(dyn, Rect{0, 0, (int)w, (int)h}, out.data(), w * 4, out.size()), S_OK);
  for (uint32_t y = 0; y < h; ++y) ASSERT_EQ(0, std::memcmp(&out[y * w * 4], &src[y * pitch], w * 4));
}

TEST(GpuDevice, ReadBackOfAFullPanoramaIsExactlyItsSize) {
  auto device = MakeDevice();
  ASSERT_TRUE(device);
  std::shared_ptr<GpuTexture> tex;
  ASSERT_EQ(device->CreateTexture2D(ColourTarget(3840, 1920), nullptr, &tex), S_OK);
  std::shared_ptr<GpuRenderTargetView> rtv;
  ASSERT_EQ(device->CreateRenderTargetView(tex, &rtv), S_OK);
  const float colour[4] = {1.0f, 0.0f, 0.5f, 1.0f};
  device->ClearRenderTargetView(rtv, colour);
  const size_t size = 3840u * 1920u * 4u;
  EXPECT_EQ(size, 29491200u);
  // 64 extra bytes of 0x5A after the picture catch any write past the stated size.
  std::vector<uint8_t> out(size + 64, 0x5A);
  ASSERT_EQ(device->ReadPixels(tex, Rect{0, 0, 3840, 1920}, out.data(), 3840 * 4, size), S_OK);
  // The clear colour lands in memory order. Byte 0 is the first component, where 1.0 gives 255.
  // Byte 2 is 0.5, expected as 128, since 0.5 * 255 = 127.5.
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[2], 128);
  // The last texel starts at size - 4, so this checks the bottom-right corner was filled too.
  EXPECT_EQ(out[size - 4], 255);
  for (size_t k = size; k < out.size(); ++k) ASSERT_EQ(out[k], 0x5A) << "wrote past the picture";
  // An error left behind by an earlier call is not this read-back's failure.
  glEnable(0xFFFF);
  // The read-back must report its own result rather than a GL error still pending from the call
  // above.
  EXPECT_EQ(device->ReadPixels(tex, Rect{0, 0, 3840, 1920}, out.data(), 3840 * 4, size), S_OK);
  // One byte short of the picture: refused, nothing written.
  std::fill(out.begin(), out.end(), 0x5A);
  // The destination size is checked before anything is read. A buffer one byte short gets
  // E_INVALIDARG, and its first byte keeps 0x5A.
  EXPECT_EQ(device->ReadPixels(tex, Rect{0, 0, 3840, 1920}, out.data(), 3840 * 4, size - 1), E_INVALIDARG);
  EXPECT_EQ(out[0], 0x5A);
}

TEST(GpuDevice, RefusesBadCreations) {
  auto device = MakeDevice();
  ASSERT_TRUE(device);
  std::shared_ptr<GpuTexture> tex;
  // A zero width and a width of 1 << 20 = 1,048,576 texels are both refused, and tex is left
  // empty.
  EXPECT_EQ(device->CreateTexture2D(ColourTarget(0, 16), nullptr, &tex), E_INVALIDARG);
  EXPECT_EQ(device->CreateTexture2D(ColourTarget(1 << 20, 16), nullptr, &tex), E_INVALIDARG);
  EXPECT_FALSE(tex);
  TextureDesc plain;
  plain.width = plain.height = 4;
  plain.bindFlags = GPU_BIND_SHADER_RESOURCE;
  ASSERT_EQ(device->CreateTexture2D(plain, nullptr, &tex), S_OK);
  std::shared_ptr<GpuRenderTargetView> rtv;
  EXPECT_EQ(device->CreateRenderTargetView(tex, &rtv), E_INVALIDARG);  // not bound as a target
  MappedTexture m;
  EXPECT_EQ(device->Map(tex, GpuMap::WriteDiscard, &m), E_INVALIDARG);  // not dynamic
  std::shared_ptr<GpuBuffer> buffer;
  // A default BufferDesc has byteWidth 0, which is refused.
  EXPECT_EQ(device->CreateBuffer(BufferDesc{}, nullptr, &buffer), E_INVALIDARG);
  std::shared_ptr<GpuEffect> effect;
  const char broken[] = "QVEFFECT 1\ntechnique T\nvertex 0\nvoid main() { gl_Position = vec4(0); }\nend\n";
  std::string errors;
  // Parse errors come back through the errors string with E_FAIL. The length passed excludes the
  // array's terminating null.
  EXPECT_EQ(device->CreateEffectFromMemory(broken, sizeof(broken) - 1, &effect, &errors), E_FAIL);
  EXPECT_NE(errors.find("lacks a stage"), std::string::npos) << errors;
  const char badGlsl[] =
      "QVEFFECT 1\ntechnique T\nvertex 0\nvoid main() { gl_Position = nope; }\nend\n"
      "fragment 0\nout vec4 c; void main() { c = vec4(1); }\nend\n";
  // A GLSL compile failure is reported with the stage and pass it came from, and no effect is
  // returned.
  EXPECT_EQ(device->CreateEffectFromMemory(badGlsl, sizeof(badGlsl) - 1, &effect, &errors), E_FAIL);
  EXPECT_NE(errors.find("vertex stage of pass 0"), std::string::npos) << errors;
  EXPECT_FALSE(effect);
}

namespace {

// One pass with a single vec3 position input; the fragment stage writes the uniform colour
// unchanged to every covered pixel.
const char kFlatEffect[] =
    "QVEFFECT 1\n"
    "technique T\n"
    "input POSITION vec3 inPosition\n"
    "var float4 colour\n"
    "vertex 0\n"
    "void main() { gl_Position = qvTargetPosition(vec4(inPosition, 1.0)); }\n"
    "end\n"
    "fragment 0\n"
    "out vec4 c; void main() { c = colour; }\n"
    "end\n";

// Each scene makes its own device, effect, input layout and 16 x 8 colour target.
struct FlatScene {
  std::shared_ptr<GpuDevice> device = MakeDevice();
  std::shared_ptr<GpuEffect> effect;
  std::shared_ptr<GpuInputLayout> layout;
  std::shared_ptr<GpuTexture> target;
  std::shared_ptr<GpuRenderTargetView> rtv;
  static constexpr uint32_t kW = 16, kH = 8;

  FlatScene() {
    EXPECT_EQ(device->CreateEffectFromMemory(kFlatEffect, sizeof(kFlatEffect) - 1, &effect), S_OK);
    const InputElementDesc pos{"POSITION", 0, GpuFormat::R32G32B32_FLOAT, 0, 0};
    // The layout matches its single position element against pass 0's vertex inputs.
    EXPECT_EQ(device->CreateInputLayout(&pos, 1, effect->GetTechniqueByName("T")->GetPassByIndex(0), &layout), S_OK);
    device->IASetInputLayout(layout);
    EXPECT_EQ(device->CreateTexture2D(ColourTarget(kW, kH), nullptr, &target), S_OK);
    EXPECT_EQ(device->CreateRenderTargetView(target, &rtv), S_OK);
  }

  // Draws three vertices (x, y pairs) in white over black and returns the picture.
  std::vector<uint8_t> Draw(std::shared_ptr<GpuBuffer> buffer, std::shared_ptr<GpuRasterizerState> rs = nullptr) {
    // Everything the draw depends on is set again here, so each call stands alone whatever the
    // previous draw left behind.
    device->OMSetRenderTargets(rtv, nullptr);
    Viewport vp;
    vp.width = kW;
    vp.height = kH;
    device->RSSetViewports(vp);
    device->RSSetState(std::move(rs));
    const float black[4] = {0, 0, 0, 1};
    device->ClearRenderTargetView(rtv, black);
    const float white[4] = {1, 1, 1, 1};
    effect->GetVariableByName("colour")->AsVector()->SetFloatVector(white);
    // Stride is 12 bytes, three floats of position per vertex, starting at offset 0.
    device->IASetVertexBuffers(0, std::move(buffer), 12, 0);
    device->IASetPrimitiveTopology(GpuTopology::TriangleList);
    EXPECT_EQ(effect->GetTechniqueByName("T")->GetPassByIndex(0)->Apply(0), S_OK);
    device->Draw(3, 0);
    std::vector<uint8_t> out(kW * kH * 4);
    EXPECT_EQ(device->ReadPixels(target, Rect{0, 0, kW, kH}, out.data(), kW * 4, out.size()), S_OK);
    return out;
  }

  std::shared_ptr<GpuBuffer> Triangle(float x0, float y0, float x1, float y1, float x2, float y2) {
    const float v[9] = {x0, y0, 0, x1, y1, 0, x2, y2, 0};
    BufferDesc d;
    d.byteWidth = sizeof(v);
    std::shared_ptr<GpuBuffer> b;
    EXPECT_EQ(device->CreateBuffer(d, v, &b), S_OK);
    return b;
  }
};

// Tests byte 0 only, the first component: 255 for white and 0 for the black clear.
bool Lit(const std::vector<uint8_t>& p, uint32_t x, uint32_t y) { return p[(y * FlatScene::kW + x) * 4] == 255; }

}  // namespace

TEST(GpuDevice, YUpIsTheTopRowAndWindingFollowsTheScreen) {
  FlatScene s;
  ASSERT_TRUE(s.device && s.effect && s.layout);
  // Top-left, top-right, middle-left: clockwise as seen on the screen.
  auto top = s.Triangle(-1, 1, 1, 1, -1, 0);
  auto picture = s.Draw(top);
  EXPECT_TRUE(Lit(picture, 0, 0));
  EXPECT_FALSE(Lit(picture, 0, FlatScene::kH - 1));

  RasterizerDesc cullBack;
  cullBack.cullMode = GpuCull::Back;
  std::shared_ptr<GpuRasterizerState> cwFront, ccwFront;
  // A default RasterizerDesc culls back faces with clockwise as front; the second state flips only
  // frontCounterClockwise.
  ASSERT_EQ(s.device->CreateRasterizerState(cullBack, &cwFront), S_OK);
  cullBack.frontCounterClockwise = TRUE;
  ASSERT_EQ(s.device->CreateRasterizerState(cullBack, &ccwFront), S_OK);
  EXPECT_TRUE(Lit(s.Draw(top, cwFront), 0, 0));    // clockwise is the front: kept
  EXPECT_FALSE(Lit(s.Draw(top, ccwFront), 0, 0));  // counter-clockwise is the front: culled

  // A new buffer in place of a deleted one (GL may hand out the same name) is the one drawn.
  top.reset();
  s.device->IASetVertexBuffers(0, nullptr, 0, 0);  // the last reference: the GL buffer goes
  // Covers y from 0 to -1, the lower half, so only the bottom-left pixel should light.
  auto bottom = s.Triangle(-1, 0, 1, -1, -1, -1);
  picture = s.Draw(bottom);
  EXPECT_FALSE(Lit(picture, 0, 0));
  EXPECT_TRUE(Lit(picture, 0, FlatScene::kH - 1));
}

// Ranges drawn in one call are separate strips, as separate draws are: no
// triangle joins the end of one range to the start of the next.
TEST(GpuDevice, RangesDrawnInOneCallStaySeparateStrips) {
  FlatScene s;
  ASSERT_TRUE(s.device && s.effect && s.layout);
  // Three quads as four-vertex strips, columns 0-3, 6-9 and 12-15 of the 16.
  auto column = [](float x0, float x1) { return std::vector<float>{x0, 1, 0, x0, -1, 0, x1, 1, 0, x1, -1, 0}; };
  std::vector<float> v;
  // x maps to pixels by (x + 1) * 8 on the 16-wide target. -1 to -0.5 gives columns 0 to 3, -0.25
  // to 0.25 gives 6 to 9, and 0.5 to 1 gives 12 to 15.
  for (const auto& c : {column(-1.0f, -0.5f), column(-0.25f, 0.25f), column(0.5f, 1.0f)})
    v.insert(v.end(), c.begin(), c.end());
  BufferDesc d;
  d.byteWidth = static_cast<uint32_t>(v.size() * sizeof(float));
  std::shared_ptr<GpuBuffer> strips;
  ASSERT_EQ(s.device->CreateBuffer(d, v.data(), &strips), S_OK);

  s.device->OMSetRenderTargets(s.rtv, nullptr);
  Viewport vp;
  vp.width = FlatScene::kW;
  vp.height = FlatScene::kH;
  s.device->RSSetViewports(vp);
  RasterizerDesc none;
  // Culling is off because successive triangles of a strip alternate their vertex order.
  none.cullMode = GpuCull::None;
  std::shared_ptr<GpuRasterizerState> rs;
  ASSERT_EQ(s.device->CreateRasterizerState(none, &rs), S_OK);
  s.device->RSSetState(rs);
  const float black[4] = {0, 0, 0, 1};
  s.device->ClearRenderTargetView(s.rtv, black);
  const float white[4] = {1, 1, 1, 1};
  s.effect->GetVariableByName("colour")->AsVector()->SetFloatVector(white);
  s.device->IASetVertexBuffers(0, strips, 12, 0);
  s.device->IASetPrimitiveTopology(GpuTopology::TriangleStrip);
  ASSERT_EQ(s.effect->GetTechniqueByName("T")->GetPassByIndex(0)->Apply(0), S_OK);
  const int32_t starts[2] = {0, 8};  // the middle quad is left out
  const int32_t counts[2] = {4, 4};
  // Starts are vertex indices: 0 covers vertices 0-3, and 8 covers 8-11, the third quad. Were the
  // ranges joined into one strip, triangles bridging vertex 3 to vertex 8 would light the columns
  // between 4 and 11.
  s.device->DrawRanges(starts, counts, 2);
  std::vector<uint8_t> p(FlatScene::kW * FlatScene::kH * 4);
  ASSERT_EQ(s.device->ReadPixels(s.target, Rect{0, 0, (int)FlatScene::kW, (int)FlatScene::kH}, p.data(),
                                 FlatScene::kW * 4, p.size()),
            S_OK);
  for (uint32_t y = 0; y < FlatScene::kH; ++y) {
    for (uint32_t x = 0; x < FlatScene::kW; ++x) {
      // Only the first and third quads are lit. Columns 4-11 hold the skipped middle quad and the
      // area a bridge would cover.
      const bool drawn = x < 4 || x >= 12;
      EXPECT_EQ(Lit(p, x, y), drawn) << x << "," << y;
    }
  }
}

namespace {

// Pass 0 reads only the position; pass 1 shows the vertex colour; pass 2 shows tex0.
const char kTwoInputEffect[] =
    "QVEFFECT 1\n"
    "technique T\n"
    "input POSITION vec3 inPosition\n"
    "input COLOR vec4 inColour\n"
    "var texture tex0\n"
    "vertex 0 2\n"
    "void main() { gl_Position = qvTargetPosition(vec4(inPosition, 1.0)); }\n"
    "end\n"
    "fragment 0\n"
    "out vec4 c; void main() { c = vec4(1.0); }\n"
    "end\n"
    "vertex 1\n"
    "out vec4 vColour;\n"
    "void main() { vColour = inColour; gl_Position = qvTargetPosition(vec4(inPosition, 1.0)); }\n"
    "end\n"
    "fragment 1\n"
    "in vec4 vColour; out vec4 c; void main() { c = vColour; }\n"
    "end\n"
    "fragment 2\n"
    "out vec4 c; void main() { c = texture(tex0, vec2(0.5)); }\n"
    "end\n";

// Uses a 4 x 4 target and a vertex buffer of seven floats per vertex: a vec3 position, then a vec4
// colour at byte 12.
struct TwoInputScene {
  std::shared_ptr<GpuDevice> device = MakeDevice();
  std::shared_ptr<GpuEffect> effect;
  std::shared_ptr<GpuInputLayout> layout;
  std::shared_ptr<GpuTexture> target;
  std::shared_ptr<GpuRenderTargetView> rtv;
  std::shared_ptr<GpuBuffer> screen;  // one triangle over the whole target, red vertices
  static constexpr uint32_t kW = 4, kH = 4;

  TwoInputScene() {
    std::string errors;
    EXPECT_EQ(device->CreateEffectFromMemory(kTwoInputEffect, sizeof(kTwoInputEffect) - 1, &effect, &errors), S_OK)
        << errors;
    // Without an effect the rest of the setup cannot run; each test's ASSERT on the members then
    // fails.
    if (!effect) return;
    const InputElementDesc elements[2] = {{"POSITION", 0, GpuFormat::R32G32B32_FLOAT, 0, 0},
                                          {"COLOR", 0, GpuFormat::R32G32B32A32_FLOAT, 0, 12}};
    // The layout is made against pass 0, whose vertex stage reads only the position, yet it also
    // declares the colour.
    EXPECT_EQ(device->CreateInputLayout(elements, 2, Pass(0), &layout), S_OK);
    device->IASetInputLayout(layout);
    EXPECT_EQ(device->CreateTexture2D(ColourTarget(kW, kH), nullptr, &target), S_OK);
    EXPECT_EQ(device->CreateRenderTargetView(target, &rtv), S_OK);
    // Vertices (-1,-1), (3,-1) and (-1,3) form one triangle that covers the whole -1 to 1 square.
    // Each vertex has colour (1, 0, 0, 1).
    const float v[3 * 7] = {-1, -1, 0, 1, 0, 0, 1, -1, 3, 0, 1, 0, 0, 1, 3, -1, 0, 1, 0, 0, 1};
    BufferDesc d;
    d.byteWidth = sizeof(v);
    EXPECT_EQ(device->CreateBuffer(d, v, &screen), S_OK);
  }

  // Looks the technique up again on each call.
  GpuEffectPass* Pass(uint32_t n) { return effect->GetTechniqueByName("T")->GetPassByIndex(n); }

  void Begin() {
    device->OMSetRenderTargets(rtv, nullptr);
    Viewport vp;
    vp.width = kW;
    vp.height = kH;
    device->RSSetViewports(vp);
    RasterizerDesc none;
    none.cullMode = GpuCull::None;
    std::shared_ptr<GpuRasterizerState> rs;
    EXPECT_EQ(device->CreateRasterizerState(none, &rs), S_OK);
    device->RSSetState(rs);
    const float black[4] = {0, 0, 0, 1};
    device->ClearRenderTargetView(rtv, black);
    // Stride 28 = 7 floats * 4 bytes.
    device->IASetVertexBuffers(0, screen, 28, 0);
    device->IASetPrimitiveTopology(GpuTopology::TriangleList);
  }

  std::vector<uint8_t> Picture() {
    std::vector<uint8_t> out(kW * kH * 4);
    EXPECT_EQ(device->ReadPixels(target, Rect{0, 0, kW, kH}, out.data(), kW * 4, out.size()), S_OK);
    return out;
  }
};

}  // namespace

TEST(GpuDevice, ALayoutMadeForOnePassFeedsTheInputsOfEveryPass) {
  TwoInputScene s;
  ASSERT_TRUE(s.device && s.effect && s.layout && s.screen);
  s.Begin();
  // Pass 1 reads COLOR, which the layout created against pass 0 must still supply.
  ASSERT_EQ(s.Pass(1)->Apply(0), S_OK);
  s.device->Draw(3, 0);
  const auto p = s.Picture();
  // The vertices are red: pass 1 gets the colours although pass 0 never reads them.
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 0);
}

TEST(GpuDevice, WorkBetweenApplyAndDrawLeavesThePassTexturesBound) {
  TwoInputScene s;
  ASSERT_TRUE(s.device && s.effect && s.layout && s.screen);
  const uint32_t green = 0xFF00FF00u;  // bytes 00 FF 00 FF
  std::vector<uint32_t> texels(4, green);
  TextureDesc td = ColourTarget(2, 2);
  std::shared_ptr<GpuTexture> picture;
  // Row pitch is 8 bytes: two texels of four bytes per row.
  SubresourceData init{texels.data(), 8};
  ASSERT_EQ(s.device->CreateTexture2D(td, &init, &picture), S_OK);
  std::shared_ptr<GpuShaderResourceView> view;
  ASSERT_EQ(s.device->CreateShaderResourceView(picture, &view), S_OK);
  // tex0 is what pass 2's fragment stage samples; its vertex stage is the one shared with pass 0.
  ASSERT_EQ(s.effect->GetVariableByName("tex0")->AsShaderResource()->SetResource(view), S_OK);

  TextureDesc dd = ColourTarget(2, 2);
  dd.usage = GpuUsage::Dynamic;
  dd.cpuAccessFlags = GPU_CPU_ACCESS_WRITE;
  std::shared_ptr<GpuTexture> other, dynamic, copy;
  ASSERT_EQ(s.device->CreateTexture2D(ColourTarget(2, 2), nullptr, &other), S_OK);
  ASSERT_EQ(s.device->CreateTexture2D(dd, nullptr, &dynamic), S_OK);

  // Each call that touches a texture, made after the pass was applied.
  const std::vector<uint32_t> red(4, 0xFF0000FFu);
  // Each call touches a texture other than the one pass 2 samples. The draw after it must still
  // read the green picture set before Apply.
  const std::function<void()> between[] = {
      [&] { ASSERT_EQ(other->Update(nullptr, red.data(), 8), S_OK); },
      [&] { ASSERT_EQ(s.device->CreateTexture2D(ColourTarget(2, 2), nullptr, &copy), S_OK); },
      [&] { ASSERT_EQ(s.device->CopyResource(copy, other), S_OK); },
      [&] {
        MappedTexture m;
        ASSERT_EQ(s.device->Map(dynamic, GpuMap::WriteDiscard, &m), S_OK);
        s.device->Unmap(dynamic);
      },
  };
  // Each iteration redoes Begin and Apply, so every call is tested on its own.
  for (std::size_t k = 0; k < std::size(between); ++k) {
    s.Begin();
    ASSERT_EQ(s.Pass(2)->Apply(0), S_OK);
    between[k]();
    s.device->Draw(3, 0);
    const auto p = s.Picture();
    // Green texels read back as 0, 255, 0 in the first three bytes.
    EXPECT_EQ(p[0], 0) << "call " << k;
    EXPECT_EQ(p[1], 255) << "call " << k << " left the pass's texture unbound";
    EXPECT_EQ(p[2], 0) << "call " << k;
  }
}

TEST(GpuDevice, AStagingTextureKeepsItsInitialContents) {
  auto device = MakeDevice();
  ASSERT_TRUE(device);
  // Source rows are 7 texels wide with 5 used, leaving 8 bytes of padding each.
  const uint32_t w = 5, h = 3, pitch = 7 * 4;
  auto src = Pattern(w, h, pitch);
  TextureDesc sd;
  sd.width = w;
  sd.height = h;
  sd.usage = GpuUsage::Staging;
  sd.cpuAccessFlags = GPU_CPU_ACCESS_READ;
  std::shared_ptr<GpuTexture> staging;
  SubresourceData init{src.data(), pitch};
  // Initial data given to a staging texture at creation must show up when it is mapped for
  // reading.
  ASSERT_EQ(device->CreateTexture2D(sd, &init, &staging), S_OK);
  MappedTexture m;
  ASSERT_EQ(device->Map(staging, GpuMap::Read, &m), S_OK);
  for (uint32_t y = 0; y < h; ++y)
    EXPECT_EQ(0, std::memcmp(static_cast<uint8_t*>(m.data) + y * m.rowPitch, &src[y * pitch], w * 4)) << "row " << y;
  device->Unmap(staging);
  // A pitch of w * 4 - 4 = 16 bytes is shorter than one 20-byte row, so creation is refused.
  SubresourceData tooNarrow{src.data(), w * 4 - 4};
  EXPECT_EQ(device->CreateTexture2D(sd, &tooNarrow, &staging), E_INVALIDARG);
}
