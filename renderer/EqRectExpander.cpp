#include "renderer/EqRectExpander.h"

#include <new>
#include <vector>

#include "kit/DebugLog.h"
#include "renderer/ColourMatch.h"
#include "renderer/EffectVars.h"
#include "renderer/EqRectMeshes.h"
#include "renderer/EqRectView.h"
#include "renderer/RenderUtil.h"
#include "renderer/SingleEqrExpander.h"

using platform::GpuBuffer;
using platform::GpuDevice;
using platform::GpuEffect;
using platform::GpuRasterizerState;

namespace {

constexpr float kNoBlendFactor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr uint32_t kSampleMask = 0xFFFFFFFFu;
constexpr float kClearColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
// Effect passes: the lens pass on its own (pass 2's lens branch), and the
// plain pass for a quad whose pixels fall on texel centres one to one.
constexpr uint32_t kLensPass = 5;
constexpr uint32_t kTexelCopyPass = 6;
constexpr uint32_t kTexelPlainPass = 7;  // the same with neutral picture effects
// The lens pass drawn straight into the panorama; the same for lens 0, and
// for lens 1 where it alone shows.
constexpr uint32_t kDirectLensPass = 8;
constexpr uint32_t kDirectLens0Pass = 9;
constexpr uint32_t kDirectLens1OpaquePass = 10;

}  // namespace

CBaseExpander* CreateExpanderForMode(int32_t mode) {
  switch (mode) {
    case 0: return new (std::nothrow) CEqRectExpander(0, 0);
    case 1: return new (std::nothrow) CEqRectExpander(1, 0);
    case 2: return new (std::nothrow) CEqRectExpander(0, 1);
    case 3: return new (std::nothrow) CEqRectExpander(1, 1);
    case 4: return new (std::nothrow) CSingleEqrExpander();
    default: return nullptr;
  }
}

float CEqRectExpander::viewPan = 0.0f;
float CEqRectExpander::viewTilt = 0.0f;
float CEqRectExpander::viewZoom = 1.0f;
bool CEqRectExpander::drawDirect = true;

CEqRectExpander::CEqRectExpander(int fbArg, int sharpArg) : CBaseExpander(0, 1.0f), fb(fbArg), sharp(sharpArg) {}

CEqRectExpander::~CEqRectExpander() { CEqRectExpander::ReleaseDeviceObjects(); }

void CEqRectExpander::ReleaseDeviceObjects() {
  for (int lens = 0; lens < 2; ++lens) {
    lensMesh[lens].reset();
    lensRasterizer[lens].reset();
  }
  sphereMesh.reset();
  CBaseExpander::ReleaseDeviceObjects();
}

// ---- lens sizes and calibration -------------------------------------------

HRESULT CEqRectExpander::SetInputSize(uint8_t lens, GpuDevice* device, FrameSize16 frame, FrameSize16 tex,
                                      float lensAngle) {
  CheckThread();
  const float before = lensHalfAngle;
  const HRESULT hr = CBaseExpander::SetInputSize(lens, device, frame, tex, lensAngle);
  if (FAILED(hr)) {
    LogHrError(hr, "CEqRectExpander::SetInputSize", __LINE__);
    return hr;
  }
  if (lensHalfAngle != before) {
    rebuildLensMesh(0, device);
    rebuildLensMesh(1, device);
  }
  if (lens < 2) {
    CColourMatch::Process().BuildSamplingTable(lens, inputSize[lens].frameWidth,
                                               lensmodel::IsLens107(lensHalfAngle) ? 0 : 1);
  }
  return S_OK;
}

void CEqRectExpander::SetLensOffset(uint8_t lens, float x, float y) { calibration.SetLensOffset(lens, x, y); }
void CEqRectExpander::SetRadiusCoef(uint8_t lens, float coef) { calibration.SetRadiusCoef(lens, coef); }
void CEqRectExpander::SetRoll(uint8_t lens, float radians) { calibration.SetRoll(lens, radians); }
void CEqRectExpander::SetLensShading(uint8_t lens, int32_t flag) { calibration.SetLensShading(lens, flag); }

float CEqRectExpander::projectToLens(float lambda, float beta, float* u, float* v, float* angle) const {
  return lensmodel::ProjectToLens(lambda, beta, lensHalfAngle, u, v, angle);
}

// ---- colour matching --------------------------------------------------------

void CEqRectExpander::SampleColour(uint8_t lens, const uint8_t* pixels, int32_t pitch) {
  if (lens > 1) return;
  CColourMatch::Process().SampleColour(lens, pixels, pitch, inputSize[lens].frameWidth, inputSize[lens].frameHeight);
}

HRESULT CEqRectExpander::MatchColourNow(const RenderContext*) {
  CheckThread();
  CColourMatch::Process().MatchNow();
  return S_OK;
}

void CEqRectExpander::MatchColour() { CColourMatch::Process().MatchSmoothed(); }

// ---- view ------------------------------------------------------------------

void CEqRectExpander::ResetPanTiltZoom() {
  viewPan = 0.0f;
  viewTilt = 0.0f;
  viewZoom = 1.0f;
}

void CEqRectExpander::MoveView(float x, float y) {
  sphereview::MoveView(&viewPan, &viewTilt, viewZoom, x, y, viewSize.width, viewSize.height);
}

void CEqRectExpander::SetViewPosition(float x, float y) {
  viewPan = 360.0f * x;
  viewTilt = 360.0f * y;
}

void CEqRectExpander::Zoom(float step) { sphereview::StepZoom(&viewZoom, step); }

void CEqRectExpander::SetZoom(float value) { viewZoom = 1.5f * value + 0.5f; }

void CEqRectExpander::Reserved17(int32_t, int32_t) {}
void CEqRectExpander::Reserved18(int32_t) {}

CMatrix CEqRectExpander::SphereViewProjection() const {
  const float yaw = fb ? viewPan - 90.0f : viewPan;
  return sphereview::ViewProjection(yaw, viewTilt, viewZoom, viewSize.width, viewSize.height);
}

// ---- geometry --------------------------------------------------------------

std::shared_ptr<GpuBuffer> CEqRectExpander::createEqRectVertex(uint8_t lens, GpuDevice* device) {
  const LensInputSize& in = inputSize[lens & 1];
  const auto mesh =
      eqrmesh::UpDownLensMesh(lens, lensHalfAngle, scale, eqrmesh::PictureScale(in.frameWidth, in.texWidth),
                              eqrmesh::PictureScale(in.frameHeight, in.texHeight));
  return CreateMeshBuffer(device, mesh, "CEqRectExpander::createEqRectVertex", __LINE__);
}

std::shared_ptr<GpuBuffer> CEqRectExpander::createFrontEqRectVertex(uint8_t lens, GpuDevice* device) {
  const LensInputSize& in = inputSize[lens & 1];
  const auto mesh = eqrmesh::FrontBackLensMesh(lensHalfAngle, eqrmesh::PictureScale(in.frameWidth, in.texWidth),
                                               eqrmesh::PictureScale(in.frameHeight, in.texHeight));
  // Both lenses share the mesh's angles: the runs come from either.
  splitRuns = eqrmesh::FrontBackDirectRuns(mesh, sharp ? 1.0f : 4.0f, true);
  wholeRuns = eqrmesh::FrontBackDirectRuns(mesh, sharp ? 1.0f : 4.0f, false);
  return CreateMeshBuffer(device, mesh, "CEqRectExpander::createFrontEqRectVertex", __LINE__);
}

std::shared_ptr<GpuBuffer> CEqRectExpander::createSphereVertex(GpuDevice* device) {
  return CreateMeshBuffer(device, eqrmesh::SphereMesh(1.0f, 1.0f), "CEqRectExpander::createSphereVertex", __LINE__);
}

std::shared_ptr<GpuRasterizerState> CEqRectExpander::createRastState(uint8_t lens, GpuDevice* device) {
  platform::RasterizerDesc desc;
  desc.fillMode = platform::GpuFill::Solid;
  desc.cullMode = platform::GpuCull::None;
  desc.frontCounterClockwise = TRUE;
  desc.depthBias = 0;
  desc.depthBiasClamp = 0.0f;
  desc.slopeScaledDepthBias = lens == 0 ? 0.0f : 10.0f;
  desc.depthClipEnable = TRUE;
  desc.scissorEnable = FALSE;
  desc.multisampleEnable = FALSE;
  desc.antialiasedLineEnable = FALSE;
  std::shared_ptr<GpuRasterizerState> state;
  const HRESULT hr = device != nullptr ? device->CreateRasterizerState(desc, &state) : E_FAIL;
  if (FAILED(hr) || !state) {
    LogHrError(FAILED(hr) ? hr : E_FAIL, "CEqRectExpander::createRastState", __LINE__);
    DebugLog(nullptr, 0, "%s:%d\r\n", "CEqRectExpander::createRastState", static_cast<int>(hr));
    return nullptr;
  }
  return state;
}

void CEqRectExpander::rebuildLensMesh(uint8_t lens, GpuDevice* device) {
  lensMesh[lens].reset();
  lensMesh[lens] = fb ? createFrontEqRectVertex(lens, device) : createEqRectVertex(lens, device);
}

HRESULT CEqRectExpander::initialize(GpuDevice* device) {
  for (uint8_t lens = 0; lens < 2; ++lens) {
    rebuildLensMesh(lens, device);
    lensRasterizer[lens].reset();
    lensRasterizer[lens] = createRastState(lens, device);
  }
  HRESULT result = S_OK;
  meshVtx.reset();
  const auto quad = eqrmesh::CompositionQuad();
  HRESULT hr = E_FAIL;
  if (device != nullptr) meshVtx = CreateVertexBuffer(device, quad.data(), static_cast<uint32_t>(quad.size()), &hr);
  if (!meshVtx) {
    if (SUCCEEDED(hr)) hr = E_FAIL;
    LogHrError(hr, "CEqRectExpander::initialize", __LINE__);
    DebugLog("CEqRectExpander::initialize", __LINE__, "createGlobalVtx hr:0x%08X\r\n", static_cast<unsigned>(hr));
    result = hr;
  }
  sphereMesh.reset();
  sphereMesh = createSphereVertex(device);
  return result;
}

// ---- drawing ---------------------------------------------------------------

void CEqRectExpander::UdPlacement(int top, float halfAngle, CMatrix* world, CMatrix* view) {
  sphereview::UdPlacement(top, halfAngle, world, view);
}

CMatrix CEqRectExpander::CompositionDepth() { return sphereview::CompositionDepth(); }

void CEqRectExpander::setUdPlacement(GpuEffect* effect, int top) {
  CMatrix world, view;
  UdPlacement(top, lensHalfAngle, &world, &view);
  const CMatrix z = CompositionDepth();
  SetEffectWVP(effect, &world, &view, &z);
}

void CEqRectExpander::setLensVariables(const RenderContext* ctx, uint8_t lens) {
  GpuEffect* effect = ctx->effect;
  const LensInputSize& in = inputSize[lens];
  const LensParams& params = calibration.Params(lens);

  SetEffectResource(effect, "tex0", ctx->inputs[lens]);
  SetEffectInt(effect, "texWidth", in.texWidth);
  SetEffectInt(effect, "texHeight", in.texHeight);
  SetEffectFloat(effect, "actualImageAreaU",
                 in.texWidth != 0 ? static_cast<float>(in.frameWidth) / static_cast<float>(in.texWidth) : 0.0f);
  SetEffectFloat(effect, "actualImageAreaV",
                 in.texHeight != 0 ? static_cast<float>(in.frameHeight) / static_cast<float>(in.texHeight) : 0.0f);
  SetEffectFloat(effect, "offsetX", params.offsetX);
  SetEffectFloat(effect, "offsetY", params.offsetY);
  SetEffectFloat(effect, "radiusCoef", params.radiusCoef);
  SetEffectFloat(effect, "roll", params.roll);
  SetEffectInt(effect, "lscType", params.lensShading == 0 ? 0 : (lensmodel::IsLens107(lensHalfAngle) ? 1 : 2));
  SetEffectInt(effect, "alpha_from_angle", lens + 1);
  // Where a lens has no picture the other takes the whole weight: the lens
  // pass judges the other lens's sample by the same model.
  const LensParams& other = calibration.Params(lens ^ 1);
  const float otherLens[4] = {other.offsetX, other.offsetY, other.radiusCoef, other.roll};
  SetEffectFloat(effect, "lensHalfAngle", lensHalfAngle);
  SetEffectFloatVector4(effect, "otherLens", otherLens);
  const auto wb = CColourMatch::Process().WbCoef(lens);
  SetEffectFloatVector4(effect, "wbCoef", wb.data());
}

void CEqRectExpander::lensPass(const RenderContext* ctx, uint8_t lens, const OffscreenTarget& target) {
  GpuDevice* device = ctx->device;
  GpuEffect* effect = ctx->effect;
  setLensVariables(ctx, lens);
  // A lens without its target is not drawn (nothing would receive it).
  if (!target.renderView) return;
  SetupView(device, target.renderView, target.depthView, target.width, target.height);
  device->RSSetState(rasterizer);
  SetEffectWVP(effect);
  // An empty mesh draws nothing; the picture goes on without it.
  draw(device, effect, lensMesh[lens], kLensPass, eqrmesh::kMeshVertices);
}

void CEqRectExpander::drawRuns(GpuDevice* device, GpuEffect* effect, const std::shared_ptr<GpuBuffer>& mesh,
                               const std::vector<eqrmesh::StripRange>& runs, uint32_t pass) {
  if (runs.empty()) return;
  // The pass is applied once; the runs differ only in their vertices and go
  // in one call.
  if (FAILED(applyPass(device, effect, mesh, pass))) return;
  std::vector<int32_t> starts, counts;
  starts.reserve(runs.size());
  counts.reserve(runs.size());
  for (std::size_t k = 0; k < runs.size(); ++k) {
    starts.push_back(static_cast<int32_t>(runs[k].first));
    counts.push_back(static_cast<int32_t>(runs[k].count));
  }
  device->DrawRanges(starts.data(), counts.data(), starts.size());
}

void CEqRectExpander::drawFrontBackDirect(const RenderContext* ctx, bool split) {
  GpuDevice* device = ctx->device;
  GpuEffect* effect = ctx->effect;
  const eqrmesh::FrontBackRuns& runs = split ? splitRuns : wholeRuns;
  // Lens 0's cells and lens 1's opaque ones together cover every pixel: no clear.
  device->OMSetRenderTargets(united.renderView, united.depthView);
  platform::Viewport vp;
  vp.width = united.width;
  vp.height = united.height;
  device->RSSetViewports(vp);
  device->RSSetState(rasterizer);
  // Lens 0 leaves alpha 0: the panorama's alpha is lens 1's, as when lens 1's
  // whole image was placed over lens 0.
  setLensVariables(ctx, 0);
  SetEffectFloat(effect, "alpha", 0.0f);
  SetEffectWVP(effect);
  device->OMSetBlendState(nullptr, kNoBlendFactor, kSampleMask);
  drawRuns(device, effect, lensMesh[0], runs.lens0, kDirectLens0Pass);
  setLensVariables(ctx, 1);
  SetEffectFloat(effect, "alpha", 1.0f);
  for (int half = 0; half < 2; ++half) {
    // The left half of lens 1's image lands on the right of the panorama and the other way round.
    CMatrix shift;
    shift.Translation(half == 0 ? 1.0f : -1.0f, 0.0f, 0.0f);
    SetEffectWVP(effect, &shift);
    device->OMSetBlendState(nullptr, kNoBlendFactor, kSampleMask);
    drawRuns(device, effect, lensMesh[1], runs.lens1Opaque[half], kDirectLens1OpaquePass);
    device->OMSetBlendState(blender, kNoBlendFactor, kSampleMask);
    drawRuns(device, effect, lensMesh[1], runs.lens1Seam[half], kDirectLensPass);
  }
  SetEffectInt(effect, "alpha_from_angle", 0);
}

void CEqRectExpander::setPreProcSource(GpuEffect* effect, uint8_t lens) {
  SetEffectInt(effect, "texWidth", preProc[lens].width);
  SetEffectInt(effect, "texHeight", preProc[lens].height);
  SetEffectResource(effect, "tex0", preProc[lens].shaderView);
}

HRESULT CEqRectExpander::drawPanorama(const RenderContext* ctx, int pass) {
  if (ctx == nullptr || ctx->device == nullptr || ctx->effect == nullptr) return S_OK;
  GpuDevice* device = ctx->device;
  GpuEffect* effect = ctx->effect;

  SetEffectFloat(effect, "half_transition_angle", sharp ? 1.0f : 4.0f);
  SetEffectFloat(effect, "contrast", 1.0f);
  SetEffectFloat(effect, "brightness", 1.0f);
  SetEffectFloat(effect, "saturation", 1.0f);
  device->OMSetBlendState(nullptr, kNoBlendFactor, kSampleMask);

  // Front-back places each lens image unscaled (lens 1 shifted by exactly
  // half the panorama): with pre-process targets of the panorama's size every
  // pixel lands on a texel centre, so the plain pass may fetch (an odd width
  // would put the half shift between two texels).
  const bool sameSize = preProc[0].width == united.width && preProc[0].height == united.height &&
                        preProc[1].width == united.width && preProc[1].height == united.height && united.width % 2 == 0;
  // Then the placement only moves pixels, by whole pixels: both lenses are
  // unwrapped straight into the panorama instead, the same values up to the
  // rounding of the pre-process targets' bytes. The 3 x 3 filter needs
  // its neighbours in the lens image and keeps the pre-process targets; so
  // do the picture effects, which could amplify that rounding beyond 2.
  const bool neutral = NeutralEffects();
  if (drawDirect && fb != 0 && pass == 2 && neutral && sameSize && united.renderView && lensMesh[0] && lensMesh[1]) {
    // The split by angle holds while both lenses read well inside their
    // pictures up to the seam: near a picture's edge the lens pass hands its
    // weight to the other lens, which may then show where it was hidden.
    const float seamStart = 90.0f - (sharp ? 1.0f : 4.0f) - 0.5f;
    const bool split = lensmodel::SamplesWithin(calibration.Params(0), seamStart, lensHalfAngle, 0.9f) &&
                       lensmodel::SamplesWithin(calibration.Params(1), seamStart, lensHalfAngle, 0.9f);
    drawFrontBackDirect(ctx, split);
  } else {
    drawThroughPreProc(ctx, pass, sameSize);
  }
  SetEffectFloat(effect, "alpha", 1.0f);
  drawSphereView(ctx);
  return S_OK;
}

void CEqRectExpander::drawThroughPreProc(const RenderContext* ctx, int pass, bool sameSize) {
  GpuDevice* device = ctx->device;
  GpuEffect* effect = ctx->effect;
  lensPass(ctx, 0, preProc[0]);
  lensPass(ctx, 1, preProc[1]);
  SetEffectInt(effect, "alpha_from_angle", 0);

  // Both lens images placed into the panorama.
  if (united.renderView) {
    SetupView(device, united.renderView, united.depthView, united.width, united.height);
    SetEffectFloat(effect, "contrast", pictureContrast);
    SetEffectFloat(effect, "brightness", pictureBrightness);
    SetEffectFloat(effect, "saturation", pictureSaturation);
    const auto quadPass = static_cast<uint32_t>(pass);
    if (!fb) {
      device->OMSetBlendState(blender, kNoBlendFactor, kSampleMask);
      setUdPlacement(effect, 1);
      setPreProcSource(effect, 0);
      device->RSSetState(lensRasterizer[0]);
      draw(device, effect, meshVtx, quadPass, eqrmesh::kQuadVertices);
      setPreProcSource(effect, 1);
      device->RSSetState(lensRasterizer[1]);
      setUdPlacement(effect, 0);
      draw(device, effect, meshVtx, quadPass, eqrmesh::kQuadVertices);
    } else {
      const bool neutral = NeutralEffects();
      const uint32_t fbPass = pass == 2 && sameSize ? (neutral ? kTexelPlainPass : kTexelCopyPass) : quadPass;
      const CMatrix z = CompositionDepth();
      SetEffectWVP(effect, &z);
      setPreProcSource(effect, 0);
      device->RSSetState(lensRasterizer[0]);
      draw(device, effect, meshVtx, fbPass, eqrmesh::kQuadVertices);
      setPreProcSource(effect, 1);
      device->RSSetState(lensRasterizer[1]);
      device->OMSetBlendState(blender, kNoBlendFactor, kSampleMask);
      CMatrix shift;
      shift.Translation(1.0f, 0.0f, 0.0f);
      SetEffectWVP(effect, &shift, &z);
      draw(device, effect, meshVtx, fbPass, eqrmesh::kQuadVertices);
      shift.Translation(-1.0f, 0.0f, 0.0f);
      SetEffectWVP(effect, &shift, &z);
      draw(device, effect, meshVtx, fbPass, eqrmesh::kQuadVertices);
    }
  }
}

void CEqRectExpander::drawSphereView(const RenderContext* ctx) {
  GpuDevice* device = ctx->device;
  GpuEffect* effect = ctx->effect;
  // The panorama on the sphere of the main view.
  const ViewTarget& view = ctx->views[0];
  if (view.renderView) {
    SetupView(device, view.renderView, view.depthView, viewSize.width, viewSize.height);
    device->OMSetBlendState(nullptr, kNoBlendFactor, kSampleMask);
    SetEffectFloat(effect, "contrast", 1.0f);
    SetEffectFloat(effect, "brightness", 1.0f);
    SetEffectFloat(effect, "saturation", 1.0f);
    const CMatrix vp = SphereViewProjection();
    SetEffectWVP(effect, &vp);
    SetEffectInt(effect, "texWidth", united.width);
    SetEffectInt(effect, "texHeight", united.height);
    SetEffectResource(effect, "tex0", united.shaderView);
    device->RSSetState(lensRasterizer[0]);
    draw(device, effect, sphereMesh, WindowPass(2), eqrmesh::kMeshVertices);
  }
}
