/*
 * Builds the GPU objects that every expander shares and draws one picture through them. Initialize
 * makes the staging and panorama targets before the derived class's initialize runs. SetInputSize,
 * called per lens, rebuilds that lens's full-screen quad, the shared rasterizer, blend and
 * depth-stencil states, the image-circle mask and the lens's pre-process target. SetOutputSize
 * rebuilds the targets that depend on the output size. RenderAll sends the process-wide picture
 * values to the effect, draws the lens previews, lets the derived class draw the panorama,
 * optionally reads the panorama back between the caller's hooks, and presents each view.
 */
#include "renderer/BaseExpander.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/DebugLog.h"
#include "kit/QVFile.h"
#include "platform/os/Folders.h"
#include "renderer/EffectVars.h"
#include "renderer/Matrix.h"
#include "renderer/RenderUtil.h"

using namespace platform;

namespace {

// Only the centre tap is 1, so filtering with it leaves every pixel unchanged; ResetProcessValues
// and filterOnFor copy it back into filterKernel.
const float kIdentityKernel[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};

void SetIdentity(float m[16]) {
  // k % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal of a 4x4 matrix, so the result is the
  // identity in row-major and column-major order alike.
  for (int k = 0; k < 16; ++k) m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
}

// With an identity world-view-projection, quads given in clip space (-1..1) land on the view
// exactly as written; FALSE when the effect's matWVP variable is not valid.
BOOL SetWvpIdentity(GpuEffect* effect) {
  GpuEffectVariable* v = effect->GetVariableByName("matWVP")->AsMatrix();
  if (!v->IsValid()) return FALSE;
  float m[16];
  SetIdentity(m);
  v->SetMatrix(m);
  return TRUE;
}

}  // namespace

// Start values, which ResetProcessValues restores; lensHalfAngle is always lensExtraAngle + 90, so
// 27.5 + 90 = 117.5.
float CBaseExpander::pictureContrast = 1.0f;
float CBaseExpander::pictureBrightness = 1.0f;
float CBaseExpander::pictureSaturation = 1.0f;
float CBaseExpander::filterKernel[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
bool CBaseExpander::filterOn = false;
float CBaseExpander::lensExtraAngle = 27.5f;
float CBaseExpander::lensHalfAngle = 117.5f;

void CBaseExpander::ResetProcessValues() {
  pictureContrast = pictureBrightness = pictureSaturation = 1.0f;
  std::memcpy(filterKernel, kIdentityKernel, sizeof(filterKernel));
  filterOn = false;
  lensExtraAngle = 27.5f;
  lensHalfAngle = 117.5f;
}

CBaseExpander::CBaseExpander(int32_t single_, float scale_) : scale(scale_), single(single_) {}

// The qualified call runs this class's release; while the destructor runs, a derived override
// could not be reached anyway.
CBaseExpander::~CBaseExpander() { CBaseExpander::ReleaseDeviceObjects(); }

// OffscreenTarget::Release drops the texture and views but keeps width and height, so the sizes
// outlive the device objects.
void CBaseExpander::ReleaseDeviceObjects() {
  meshVtx.reset();
  globalVtx[0].reset();
  globalVtx[1].reset();
  preProc[0].Release();
  preProc[1].Release();
  united.Release();
  outBufTex.reset();
  maskVtx.reset();
  rasterizer.reset();
  blender.reset();
  maskWriteState.reset();
  maskTestState.reset();
}

// ---------------------------------------------------------------------------
// The effect file.

const char* CBaseExpander::EffectFilePath() {
  // The returned pointer points into this per-thread string, so it stays valid until the next call
  // on the same thread.
  static thread_local std::string path;
  if (const std::string dir = platform::ProgramFolder(); !dir.empty()) {
    // A root program folder gives "/vudazuz.dat" rather than a doubled slash; the path is returned
    // only if the file exists there.
    path = dir == "/" ? "/vudazuz.dat" : dir + "/vudazuz.dat";
    if (access(path.c_str(), F_OK) == 0) return path.c_str();
  }
  // Fallback when the file is not beside the program. With the variable unset or empty, path keeps
  // its last assignment on this thread: the program-folder candidate, or empty on a first call
  // that had neither.
  if (const char* bin = std::getenv("QV_BIN_DIR"); bin != nullptr && *bin != '\0') {
    path = std::string(bin) + "/vudazuz.dat";
  }
  return path.c_str();
}

HRESULT CBaseExpander::CreateEffect(GpuDevice* device, std::shared_ptr<GpuEffect>* effect,
                                    std::shared_ptr<GpuInputLayout>* layout) {
  return CreateEffectFromFile(EffectFilePath(), device, effect, layout);
}

HRESULT CBaseExpander::CreateEffectFromFile(const char* path, GpuDevice* device, std::shared_ptr<GpuEffect>* effect,
                                            std::shared_ptr<GpuInputLayout>* layout) {
  // Both outputs are cleared first, so any failure while reading the file returns them null.
  if (device == nullptr || effect == nullptr || layout == nullptr) return E_INVALIDARG;
  effect->reset();
  layout->reset();
  std::vector<char> text;
  {
    // The file object lives only in this block and goes out of scope before the effect is
    // compiled.
    CQVFile file;
    if (!file.Open(path, CQVFile::kRead)) {
      LogHrError(D3DERR_INVALIDCALL, "CBaseExpander::CreateEffect", __LINE__);
      return D3DERR_INVALIDCALL;
    }
    const int64_t size = file.GetSize();
    // Empty files and files above 16 * 1024 * 1024 = 16,777,216 bytes are refused; the bound also
    // keeps the cast to unsigned in Read exact.
    if (size <= 0 || size > 16 * 1024 * 1024) {
      LogHrError(D3DERR_INVALIDCALL, "CBaseExpander::CreateEffect", __LINE__);
      return D3DERR_INVALIDCALL;
    }
    text.resize(static_cast<size_t>(size));
    // A short read is refused rather than compiling a truncated effect.
    if (file.Read(text.data(), static_cast<unsigned>(size)) != static_cast<unsigned>(size)) {
      LogHrError(D3DERR_INVALIDCALL, "CBaseExpander::CreateEffect", __LINE__);
      return D3DERR_INVALIDCALL;
    }
  }
  std::string errors;
  // Compiler messages come back in errors and are logged only when compilation fails.
  HRESULT hr = device->CreateEffectFromMemory(text.data(), text.size(), effect, &errors);
  if (FAILED(hr)) {
    LogHrError(hr, "CBaseExpander::CreateEffect", __LINE__);
    if (!errors.empty()) DebugLog("CBaseExpander::CreateEffect", __LINE__, "%s\r\n", errors.c_str());
    return hr;
  }
  // Pass 0 of the "MyShader" technique supplies the input signature the four-element layout is
  // checked against.
  GpuEffectPass* pass = (*effect)->GetTechniqueByName("MyShader")->GetPassByIndex(0);
  hr = device->CreateInputLayout(kExpanderVertexLayout, 4, pass, layout);
  if (FAILED(hr)) {
    LogHrError(hr, "CBaseExpander::CreateEffect", __LINE__);
    // The effect is dropped when the layout fails, so a caller gets both objects or neither.
    effect->reset();
    return hr;
  }
  // Side effect: the new layout is bound on the device for every later draw.
  device->IASetInputLayout(*layout);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Drawing helpers.

HRESULT CBaseExpander::applyPass(GpuDevice* device, GpuEffect* effect, const std::shared_ptr<GpuBuffer>& buffer,
                                 uint32_t pass) {
  // The technique is looked up by name on every call; vertices are read with a stride of
  // sizeof(ExpanderVertex) from offset 0.
  if (device == nullptr || effect == nullptr || !buffer) return E_INVALIDARG;
  GpuEffectTechnique* technique = effect->GetTechniqueByName("MyShader");
  if (technique == nullptr || !technique->IsValid()) return E_INVALIDARG;
  device->IASetVertexBuffers(0, buffer, sizeof(ExpanderVertex), 0);
  device->IASetPrimitiveTopology(GpuTopology::TriangleStrip);
  HRESULT hr = technique->GetPassByIndex(pass)->Apply(0);
  // CheckHr logs a failure; the code is returned whatever it reports.
  CheckHr(hr, "CBaseExpander::draw", __LINE__);
  return hr;
}

HRESULT CBaseExpander::draw(GpuDevice* device, GpuEffect* effect, const std::shared_ptr<GpuBuffer>& buffer,
                            uint32_t pass, uint32_t count, uint32_t first) {
  const HRESULT hr = applyPass(device, effect, buffer, pass);
  if (FAILED(hr)) return hr;
  // Draw is issued only after the pass applied successfully.
  device->Draw(count, first);
  return S_OK;
}

std::shared_ptr<GpuBuffer> CBaseExpander::CreateVertexBuffer(GpuDevice* device, const ExpanderVertex* vertices,
                                                             uint32_t count, HRESULT* hr) {
  std::shared_ptr<GpuBuffer> buffer;
  HRESULT result = E_INVALIDARG;
  // A null device, null vertices or a count of 0 give E_INVALIDARG and a null buffer; byteWidth is
  // count * sizeof(ExpanderVertex).
  if (device != nullptr && vertices != nullptr && count > 0) {
    BufferDesc desc;
    desc.byteWidth = static_cast<uint32_t>(count * sizeof(ExpanderVertex));
    desc.usage = GpuUsage::Default;
    desc.bindFlags = GPU_BIND_VERTEX_BUFFER;
    result = device->CreateBuffer(desc, vertices, &buffer);
  }
  if (hr) *hr = result;
  // A failed creation yields null even if the device filled in a buffer.
  return SUCCEEDED(result) ? buffer : nullptr;
}

std::shared_ptr<GpuBuffer> CBaseExpander::CreateMeshBuffer(GpuDevice* device,
                                                           const std::vector<ExpanderVertex>& vertices,
                                                           const char* where, int line) {
  HRESULT hr = E_FAIL;
  std::shared_ptr<GpuBuffer> buffer;
  if (device != nullptr)
    buffer = CreateVertexBuffer(device, vertices.data(), static_cast<uint32_t>(vertices.size()), &hr);
  if (!buffer) {
    // A missing buffer under a success code, such as a null device that leaves E_FAIL untouched,
    // is still logged as a failure.
    if (SUCCEEDED(hr)) hr = E_FAIL;
    LogHrError(hr, where, line);
    DebugLog(where, line, "createPanoramaVtx hr:0x%08X\r\n", static_cast<unsigned>(hr));
  }
  return buffer;
}

void CBaseExpander::SetupView(GpuDevice* device, const std::shared_ptr<GpuRenderTargetView>& renderView,
                              const std::shared_ptr<GpuDepthStencilView>& depthView, uint32_t width, uint32_t height) {
  // The targets are bound even when null, but only the views that exist are cleared; only the
  // viewport's width and height are set.
  device->OMSetRenderTargets(renderView, depthView);
  Viewport vp;
  vp.width = width;
  vp.height = height;
  device->RSSetViewports(vp);
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  if (renderView) device->ClearRenderTargetView(renderView, black);
  if (depthView) device->ClearDepthStencilView(depthView, GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, 1.0f, 0);
}

HRESULT CBaseExpander::renderGlobalMask(GpuEffect* effect, GpuDevice* device) {
  // The write state never passes the depth test, so the ring leaves colour and depth untouched and
  // its Replace operations set the stencil to reference 1. The test state then passes only where
  // the stencil is NotEqual to 1, so the next draw shows only inside the unit circle.
  device->OMSetDepthStencilState(maskWriteState, 1);
  HRESULT hr = draw(device, effect, maskVtx, 4, 130);
  // The test state is restored before the result is checked, so a failed mask draw still leaves it
  // bound.
  device->OMSetDepthStencilState(maskTestState, 1);
  if (!CheckHr(hr, "CBaseExpander::renderGlobalMask", __LINE__)) return hr;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Builders.

std::shared_ptr<GpuBuffer> CBaseExpander::createGlobalVtx(GpuDevice* device, uint8_t lens) {
  // lens & 1 keeps the index at 0 or 1. For example, a 1920-wide frame in a 2048 texture gives u =
  // 1919 / 2048 ≈ 0.937; a zero texture size gives 0 instead of dividing by zero.
  const LensInputSize& s = inputSize[lens & 1];
  const float u = s.texWidth ? static_cast<float>((s.frameWidth - 1.0) / s.texWidth) : 0.0f;
  const float v = s.texHeight ? static_cast<float>((s.frameHeight - 1.0) / s.texHeight) : 0.0f;
  // Strip order bottom-left, top-left, bottom-right, top-right; the top (y = 1) gets v = 0, the
  // picture's first row, so the frame shows upright over the whole view.
  const ExpanderVertex quad[4] = {
      {{-1, -1, 0}, {1, 1, 1, 1}, {0, v}, 0},
      {{-1, 1, 0}, {1, 1, 1, 1}, {0, 0}, 0},
      {{1, -1, 0}, {1, 1, 1, 1}, {u, v}, 0},
      {{1, 1, 0}, {1, 1, 1, 1}, {u, 0}, 0},
  };
  HRESULT hr = S_OK;
  std::shared_ptr<GpuBuffer> buffer = CreateVertexBuffer(device, quad, 4, &hr);
  if (FAILED(hr)) {
    LogHrError(hr, "CBaseExpander::createGlobalVtx", __LINE__);
    DebugLog("CBaseExpander::createGlobalVtx", __LINE__, "createGlobalVtx hr:0x%08X\r\n", static_cast<unsigned>(hr));
    return nullptr;
  }
  return buffer;
}

HRESULT CBaseExpander::createCommonRasterizer(GpuDevice* device) {
  rasterizer.reset();
  RasterizerDesc d;
  d.fillMode = GpuFill::Solid;
  // Nothing is culled, so the winding of the strips does not matter.
  d.cullMode = GpuCull::None;
  d.frontCounterClockwise = TRUE;
  d.depthBias = 0;
  d.depthBiasClamp = 0.0f;
  d.slopeScaledDepthBias = 0.0f;
  d.depthClipEnable = TRUE;
  HRESULT hr = device->CreateRasterizerState(d, &rasterizer);
  if (!CheckHr(hr, "CBaseExpander::createCommonRasterizer", __LINE__)) return hr;
  // The state is bound as soon as it is made; drawLensPreview and RenderAll bind it again before
  // drawing.
  device->RSSetState(rasterizer);
  return S_OK;
}

HRESULT CBaseExpander::createCommonBlender(GpuDevice* device) {
  blender.reset();
  BlendDesc d;
  d.alphaToCoverageEnable = FALSE;
  d.blendEnable[0] = TRUE;
  // Colour = src * srcAlpha + dst * (1 - srcAlpha); alpha is taken from the source alone. Only
  // target 0 writes all four channels (mask 0xF).
  d.srcBlend = GpuBlend::SrcAlpha;
  d.destBlend = GpuBlend::InvSrcAlpha;
  d.blendOp = GpuBlendOp::Add;
  d.srcBlendAlpha = GpuBlend::One;
  d.destBlendAlpha = GpuBlend::Zero;
  d.blendOpAlpha = GpuBlendOp::Add;
  for (int k = 0; k < 8; ++k) d.renderTargetWriteMask[k] = k == 0 ? 0xF : 0;
  HRESULT hr = device->CreateBlendState(d, &blender);
  if (!CheckHr(hr, "CBaseExpander::createCommonBlender", __LINE__)) return hr;
  // The blend factor is unused with these blend modes; the sample mask 0xFFFFFFFF keeps every
  // sample.
  const float factor[4] = {0, 0, 0, 0};
  device->OMSetBlendState(blender, factor, 0xFFFFFFFF);
  return S_OK;
}

HRESULT CBaseExpander::createCommonDSState(GpuDevice* device) {
  maskWriteState.reset();
  maskTestState.reset();
  // Depth and stencil on, stencil masks 0xFF, the same operations on both faces.
  auto mask = [](GpuDepthWriteMask write, GpuComparison depthFunc, StencilFaceDesc face) {
    DepthStencilDesc d;
    d.depthEnable = TRUE;
    d.depthWriteMask = write;
    d.depthFunc = depthFunc;
    d.stencilEnable = TRUE;
    d.stencilReadMask = d.stencilWriteMask = 0xFF;
    d.frontFace = d.backFace = face;
    return d;
  };
  HRESULT hr = device->CreateDepthStencilState(
      mask(GpuDepthWriteMask::Zero, GpuComparison::Never,
           {GpuStencilOp::Keep, GpuStencilOp::Replace, GpuStencilOp::Replace, GpuComparison::Always}),
      &maskWriteState);
  if (!CheckHr(hr, "CBaseExpander::createCommonDSState", __LINE__)) return hr;
  hr = device->CreateDepthStencilState(
      mask(GpuDepthWriteMask::All, GpuComparison::LessEqual,
           {GpuStencilOp::Replace, GpuStencilOp::Keep, GpuStencilOp::Keep, GpuComparison::NotEqual}),
      &maskTestState);
  if (!CheckHr(hr, "CBaseExpander::createCommonDSState", __LINE__)) {
    // The write state is dropped too, so the pair exists whole or not at all.
    maskWriteState.reset();
    return hr;
  }
  // The test state with reference 1 stays bound by default; renderGlobalMask switches away from it
  // only for the ring.
  device->OMSetDepthStencilState(maskTestState, 1);
  return S_OK;
}

HRESULT CBaseExpander::createGlobalMask(GpuDevice* device) {
  maskVtx.reset();
  // 64 angles, each giving an outer and an inner vertex, make 128 vertices; 2 more close the
  // strip, giving 130.
  std::vector<ExpanderVertex> ring(130);
  const float R = std::sqrt(2.0f);
  for (int i = 0; i < 64; ++i) {
    // 5.625° = 360 / 64, so i = 0..63 goes once round the circle.
    const float a = static_cast<float>((i * 5.625) / 360.0 * qvmath::kTwoPi);
    const float c = std::cos(a);
    const float s = std::sin(a);
    float x = R * c;
    float y = R * s;
    // The point at radius √2 is clamped to the square |x| = 1 or |y| = 1. For example, i = 0 gives
    // x = √2, y = 0, so x becomes 1; at 60° y = 1.22 becomes 1 and x stays 0.707.
    if (std::fabs(y) >= 1.0f) {
      y = y > 0 ? 1.0f : -1.0f;
    } else {
      x = x > 0 ? 1.0f : -1.0f;
    }
    // The outer vertex is doubled onto the square of half-side 2, beyond clip space, and the inner
    // one lies on the unit circle. The strip therefore covers everything outside the circle, drawn
    // opaque black.
    ring[2 * i] = {{2 * x, 2 * y, 0}, {0, 0, 0, 1}, {0, 0}, 0};
    ring[2 * i + 1] = {{c, s, 0}, {0, 0, 0, 1}, {0, 0}, 0};
  }
  // Repeating the first pair closes the ring where it began.
  ring[128] = ring[0];
  ring[129] = ring[1];
  HRESULT hr = S_OK;
  maskVtx = CreateVertexBuffer(device, ring.data(), 130, &hr);
  if (!CheckHr(hr, "CBaseExpander::createGlobalMask", __LINE__)) return hr;
  return S_OK;
}

HRESULT CBaseExpander::createOutBufTex(GpuDevice* device) {
  // With a zero output size the call fails before the reset, so any earlier staging texture stays.
  if (outputSize.width == 0 || outputSize.height == 0) return E_FAIL;
  outBufTex.reset();
  TextureDesc d;
  d.width = outputSize.width;
  d.height = outputSize.height;
  d.usage = GpuUsage::Staging;
  d.bindFlags = 0;
  d.cpuAccessFlags = GPU_CPU_ACCESS_READ;
  // The read-back goes straight from the panorama into the destination; this
  // texture fixes the read-back's size.
  HRESULT hr = device->CreateTexture2D(d, nullptr, &outBufTex);
  if (!CheckHr(hr, "CBaseExpander::createOutBufTex", __LINE__)) return hr;
  return S_OK;
}

HRESULT CBaseExpander::createOffscreenTarget(GpuDevice* device, uint16_t width, uint16_t height,
                                             OffscreenTarget* target) {
  // Releases first, so a failed rebuild never leaves the old views bound to a new texture; width
  // and height are set by the callers.
  target->Release();
  TextureDesc colour;
  colour.width = width;
  colour.height = height;
  colour.usage = GpuUsage::Default;
  colour.bindFlags = GPU_BIND_SHADER_RESOURCE | GPU_BIND_RENDER_TARGET;
  HRESULT hr = device->CreateTexture2D(colour, nullptr, &target->texture);
  // No depth-stencil buffer: every draw into these targets lies at one depth
  // with the clear's stencil, so the mask-test state would pass every pixel;
  // without the buffer the same pixels come out, without clearing and testing it.
  if (SUCCEEDED(hr)) hr = device->CreateRenderTargetView(target->texture, &target->renderView);
  if (SUCCEEDED(hr)) hr = device->CreateShaderResourceView(target->texture, &target->shaderView);
  // Any failure releases everything, so a target holds a texture with both views or nothing.
  if (FAILED(hr)) target->Release();
  return hr;
}

HRESULT CBaseExpander::createUnitedTexRes(GpuDevice* device) {
  // A zero output size is not an error here: united is left as it was.
  if (outputSize.width == 0 || outputSize.height == 0) return S_OK;
  united.width = outputSize.width;
  united.height = outputSize.height;
  HRESULT hr = createOffscreenTarget(device, outputSize.width, outputSize.height, &united);
  if (!CheckHr(hr, "CBaseExpander::createUnitedTexRes", __LINE__)) return hr;
  return S_OK;
}

HRESULT CBaseExpander::createPreProcTexRes(GpuDevice* device, uint8_t lens) {
  if (lens > 1) return E_INVALIDARG;
  // The target is square to the wider of frame and output, halved in height, so a 2880 frame with
  // a 1920 output gives 2880x1440.
  const uint16_t side = std::max(inputSize[lens].frameWidth, outputSize.width);
  OffscreenTarget& t = preProc[lens];
  t.width = side;
  t.height = static_cast<uint16_t>(side / 2);
  if (t.width == 0 || t.height == 0) {
    t.Release();
    return S_OK;  // nothing known yet to size it by
  }
  HRESULT hr = createOffscreenTarget(device, t.width, t.height, &t);
  if (!CheckHr(hr, "CBaseExpander::createPreProcTexRes", __LINE__)) {
    // A failure drops both lenses' targets, not only this one.
    preProc[0].Release();
    preProc[1].Release();
    return hr;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Virtual operations.

HRESULT CBaseExpander::CopyTexture(uint8_t, const uint8_t* pixels, int32_t pitch,
                                   const std::shared_ptr<GpuTexture>& texture, uint32_t rows) {
  CheckThread();
  if (!texture || pixels == nullptr || pitch <= 0) return E_INVALIDARG;
  const TextureDesc& d = texture->GetDesc();
  // Never past the texture: a picture larger than the texture (a late or
  // dropped size change) is cut to it.
  const uint32_t copyRows = std::min<uint32_t>(rows, d.height);
  // Four bytes per texel: a pitch of 7680 in a 2048-wide texture copies 1920 texels; a pitch of
  // 8200 is held to 8192 bytes, that is 2048 texels.
  const uint32_t rowBytes = std::min<uint32_t>(static_cast<uint32_t>(pitch), d.width * 4);
  const uint32_t texels = rowBytes / 4;
  if (copyRows == 0 || texels == 0) return S_OK;
  // One upload straight from the picture: the write-discard map of the
  // original would make a second copy of the same bytes.
  const Rect box{0, 0, static_cast<int32_t>(texels), static_cast<int32_t>(copyRows)};
  // The source pitch stays the picture's own, so rows are read from the right place even when
  // fewer bytes per row are copied.
  HRESULT hr = texture->Update(&box, pixels, static_cast<uint32_t>(pitch));
  // A failed upload is logged, and the call still returns S_OK.
  if (FAILED(hr)) LogHrError(hr, "CBaseExpander::CopyTexture", __LINE__);
  return S_OK;
}

HRESULT CBaseExpander::drawLensPreview(const RenderContext* ctx, uint8_t lens, const ViewTarget& view, int pass) {
  if (!view.renderView) return S_OK;  // no such window: skipped
  GpuDevice* device = ctx->device;
  GpuEffect* effect = ctx->effect;
  uint32_t w = 0, h = 0;
  // The viewport follows the window's current client size on every frame.
  GetViewClientSize(view.window, &w, &h);
  SetupView(device, view.renderView, view.depthView, w, h);
  // The rasterizer, WVP and alpha are set again on each preview, because the panorama drawing may
  // change them.
  device->RSSetState(rasterizer);
  SetWvpIdentity(effect);
  SetEffectFloat(effect, "alpha", 1.0f);
  SetEffectResource(effect, "tex0", ctx->inputs[lens]);
  SetEffectInt(effect, "texWidth", inputSize[lens].texWidth);
  SetEffectInt(effect, "texHeight", inputSize[lens].texHeight);
  // A lens whose picture never got a size has no quad: its preview stays
  // black, and the rest of the picture (the other lens, the panorama, the
  // export) is drawn all the same rather than lost with it.
  if (!globalVtx[lens]) return S_OK;
  HRESULT hr = renderGlobalMask(effect, device);
  if (FAILED(hr)) return hr;
  // WindowPass turns pass 2 into 11 and keeps 3.
  return draw(device, effect, globalVtx[lens], WindowPass(pass), 4);
}

HRESULT CBaseExpander::readBack(GpuDevice* device, uint8_t* destination, std::size_t capacity) {
  if (!outBufTex) return S_OK;  // skipped, as a missing staging texture always was
  const uint32_t w = outBufTex->GetDesc().width;
  const uint32_t h = outBufTex->GetDesc().height;
  // Both textures must have the same size, so a panorama from before an output-size change is
  // refused.
  if (!united.texture || united.texture->GetDesc().width != w || united.texture->GetDesc().height != h) return E_FAIL;
  // The destination must hold the whole picture; a smaller one is refused, never overrun.
  if (static_cast<std::size_t>(w) * h * 4 > capacity) return E_INVALIDARG;
  // Straight from the panorama into the destination, packed rows, bytes in
  // memory order: the same bytes as the copy through the staging texture.
  return device->ReadPixels(united.texture, Rect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)}, destination,
                            w * 4, capacity);
}

HRESULT CBaseExpander::RenderAll(const RenderContext* ctx, uint8_t* destination, std::size_t capacity) {
  CheckThread();
  if (ctx == nullptr || ctx->device == nullptr || ctx->effect == nullptr) return E_INVALIDARG;
  GpuDevice* device = ctx->device;
  GpuEffect* effect = ctx->effect;
  // Pass 3 carries the 3x3 filter; pass 2 draws without it.
  const int pass = filterOn ? 3 : 2;

  // The process-wide values are sent once per frame, so a change from any expander applies from
  // the next frame.
  SetEffectFloat(effect, "contrast", pictureContrast);
  SetEffectFloat(effect, "brightness", pictureBrightness);
  SetEffectFloat(effect, "saturation", pictureSaturation);
  SetEffectFilter(effect->GetVariableByName("filter"), filterKernel);
  SetEffectBool(effect->GetVariableByName("inversed"), FALSE);
  SetEffectInt(effect, "alpha_from_angle", 0);

  HRESULT hr = S_OK;
  // Views 1 and 2 are the lens previews and views 3 and 4 the calibration ones; a single expander
  // draws neither.
  if (single == 0) {
    for (uint8_t lens = 0; lens < 2; ++lens) {
      hr = drawLensPreview(ctx, lens, ctx->views[1 + lens], pass);
      if (!CheckHr(hr, "CBaseExpander::RenderAll", __LINE__)) return hr;
    }
    if (calibViews != 0) {
      for (uint8_t lens = 0; lens < 2; ++lens) {
        hr = drawLensPreview(ctx, lens, ctx->views[3 + lens], pass);
        if (!CheckHr(hr, "CBaseExpander::RenderAll", __LINE__)) return hr;
      }
    }
  }

  const ViewTarget& main = ctx->views[0];
  // Without a main render view, the panorama still draws into united; only the view setup is
  // skipped.
  if (main.renderView) {
    uint32_t w = 0, h = 0;
    GetViewClientSize(main.window, &w, &h);
    SetupView(device, main.renderView, main.depthView, w, h);
  }
  // Reset after the previews because drawPanorama starts from these settings.
  device->RSSetState(rasterizer);
  SetWvpIdentity(effect);
  SetEffectFloat(effect, "alpha", 1.0f);

  // Colour matching runs only for frames that are read back.
  if (destination != nullptr) MatchColour();

  hr = drawPanorama(ctx, pass);
  if (!CheckHr(hr, "CBaseExpander::RenderAll", __LINE__)) return hr;

  if (destination != nullptr) {
    const ReadBackHooks* hooks = ctx->readBack;
    if (hooks != nullptr && hooks->begin) hooks->begin();
    // done runs after readBack even when it fails, before the failure is returned, so a waiting
    // reader is always released once begin was called.
    hr = readBack(device, destination, capacity);
    // The picture is whole (or refused): whoever waits for it may go on while
    // the windows are presented.
    if (hooks != nullptr && hooks->done) hooks->done();
    if (!CheckHr(hr, "CBaseExpander::RenderAll", __LINE__)) return hr;
  }

  // The highest view presented: 0 for a single expander, 4 with calibration views, otherwise 2;
  // for example single 0 with calibViews 1 presents views 0 to 4.
  const int last = single != 0 ? 0 : (calibViews != 0 ? 4 : 2);
  for (int v = 0; v <= last; ++v) {
    // A view without a swap chain is skipped.
    if (!ctx->views[v].swapChain) continue;
    hr = ctx->views[v].swapChain->Present(0, 0);
    if (!CheckHr(hr, "CBaseExpander::RenderAll", __LINE__)) return hr;
  }
  return S_OK;
}

HRESULT CBaseExpander::MatchColourNow(const RenderContext*) { return S_OK; }

HRESULT CBaseExpander::Initialize(GpuDevice* device) {
  CheckThread();
  if (device == nullptr) return E_INVALIDARG;
  // With the default 1920x1080 output this succeeds; a zero output size makes createOutBufTex, and
  // so Initialize, fail.
  HRESULT hr = createOutBufTex(device);
  if (!CheckHr(hr, "CBaseExpander::Initialize", __LINE__)) return hr;
  hr = createUnitedTexRes(device);
  if (!CheckHr(hr, "CBaseExpander::Initialize", __LINE__)) return hr;
  hr = initialize(device);
  if (!CheckHr(hr, "CBaseExpander::Initialize", __LINE__)) return hr;
  return S_OK;
}

HRESULT CBaseExpander::SetInputSize(uint8_t lens, GpuDevice* device, FrameSize16 frame, FrameSize16 tex,
                                    float lensAngle) {
  CheckThread();
  if (lens > 1 || device == nullptr) return E_INVALIDARG;
  // A non-positive angle falls back to 27.5; an angle of 30 gives lensHalfAngle 30 + 90 = 120.
  // Both values are shared by every expander and both lenses.
  lensExtraAngle = lensAngle > 0.0f ? lensAngle : 27.5f;
  lensHalfAngle = lensExtraAngle + 90.0f;
  // Stored in LensInputSize order: texture size first, then frame size.
  inputSize[lens] = {tex.width, tex.height, frame.width, frame.height};
  DebugLog("CBaseExpander::SetInputSize", __LINE__, "SetInputSize frame(%d,%d) tex(%d,%d)\r\n", frame.width,
           frame.height, tex.width, tex.height);
  globalVtx[lens].reset();
  // A failed quad leaves globalVtx null without failing the call; that lens's preview is then
  // skipped.
  globalVtx[lens] = createGlobalVtx(device, lens);
  // The shared states and the mask are rebuilt on each lens's call; the chain stops at the first
  // failure.
  HRESULT hr = createCommonRasterizer(device);
  if (SUCCEEDED(hr)) hr = createCommonBlender(device);
  if (SUCCEEDED(hr)) hr = createCommonDSState(device);
  if (SUCCEEDED(hr)) hr = createGlobalMask(device);
  if (SUCCEEDED(hr)) hr = createPreProcTexRes(device, lens);
  if (!CheckHr(hr, "CBaseExpander::SetInputSize", __LINE__)) return hr;
  return S_OK;
}

void CBaseExpander::SampleColour(uint8_t, const uint8_t*, int32_t) {}

void CBaseExpander::MatchColour() {}

void CBaseExpander::SetOutputSize(GpuDevice* device, const FrameSize16* view, const FrameSize16* output) {
  CheckThread();
  if (view) viewSize = *view;
  if (output) outputSize = *output;
  // Without a device only the sizes are stored; the rebuilds' results are not returned.
  if (device == nullptr) return;
  createOutBufTex(device);
  createUnitedTexRes(device);
  createPreProcTexRes(device, 0);
  createPreProcTexRes(device, 1);
}

// These write process-wide values, so every expander's next frame uses them.
void CBaseExpander::SetContrast(float value) { pictureContrast = value; }
void CBaseExpander::SetBrightness(float value) { pictureBrightness = value; }
void CBaseExpander::SetSaturation(float value) { pictureSaturation = value; }

// A strength of 0 turns the filter off and restores the identity kernel.
bool CBaseExpander::filterOnFor(float strength) {
  filterOn = strength != 0.0f;
  // Copying the identity kernel makes a later filter pass harmless even if it runs.
  if (!filterOn) std::memcpy(filterKernel, kIdentityKernel, sizeof(filterKernel));
  return filterOn;
}

void CBaseExpander::SetSharpen(float s) {
  if (!filterOnFor(s)) return;
  // Every tap is -s/9 and the centre is 8s/9 + 1, so the taps sum to 1 and flat areas keep their
  // brightness. For example, s = 0.9 gives edges of -0.1 and a centre of 1.8.
  const float n = static_cast<float>(-static_cast<double>(s) / 9.0);
  for (float& k : filterKernel) k = n;
  filterKernel[4] = static_cast<float>(8.0 * s / 9.0 + 1.0);
}

void CBaseExpander::SetBlur(float sigma) {
  if (!filterOnFor(sigma)) return;
  // Gaussian weights exp(-d² / (2σ²)): d² = 1 for the edge taps and 2 for the corners, normalised
  // by their sum. For σ = 1: e = 0.6065, c = 0.3679, sum = 4.898, giving centre 0.204, edges 0.124
  // and corners 0.075.
  const float w = 2.0f * sigma * sigma;
  const float c = static_cast<float>(std::exp(-2.0 / w));
  const float e = static_cast<float>(std::exp(-1.0 / w));
  const float sum = 1.0f + 4.0f * e + 4.0f * c;
  filterKernel[0] = filterKernel[2] = filterKernel[6] = filterKernel[8] = c / sum;
  filterKernel[1] = filterKernel[3] = filterKernel[5] = filterKernel[7] = e / sum;
  filterKernel[4] = 1.0f / sum;
}

void CBaseExpander::ReservedFlags(uint8_t a, uint8_t b) {
  // Stored only; nothing in this class reads them.
  reservedFlags[0] = a;
  reservedFlags[1] = b;
}

void CBaseExpander::Reserved19(float value) { spareValue = value; }

void CBaseExpander::ResetView(int32_t) {
  // The argument is ignored; the derived class's SetViewPosition and SetZoom do the work.
  SetViewPosition(0.0f, 0.0f);
  SetZoom(0.0f);
}

// Non-zero adds views 3 and 4 to the previews and presents.
void CBaseExpander::SetCalibViews(int32_t flag) { calibViews = flag; }
// These setters do nothing in this class; being virtual, they take effect only in an expander that
// overrides them.
void CBaseExpander::SetLensOffset(uint8_t, float, float) {}
void CBaseExpander::SetRadiusCoef(uint8_t, float) {}
void CBaseExpander::SetRoll(uint8_t, float) {}
void CBaseExpander::SetLensShading(uint8_t, int32_t) {}
