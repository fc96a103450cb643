/*
 * Draws lens 0's equirectangular picture on a sphere mesh in the main view, with pan, tilt and
 * zoom changed through the sphere view helpers. initialize builds the mesh from inputSize[0], so
 * the mesh reflects the sizes set before it runs. drawPanorama binds lens 0's texture, its sizes
 * and the view-projection for each pass. Absolute position, absolute zoom and the reserved
 * commands are accepted and do nothing.
 */
#include "renderer/SingleEqrExpander.h"

#include "renderer/EffectVars.h"
#include "renderer/EqRectMeshes.h"
#include "renderer/EqRectView.h"

using platform::GpuBuffer;
using platform::GpuDevice;
using platform::GpuEffect;

CSingleEqrExpander::CSingleEqrExpander() : CBaseExpander(1, 1.0f) {}

CSingleEqrExpander::~CSingleEqrExpander() = default;

HRESULT CSingleEqrExpander::CopyTexture(uint8_t lens, const uint8_t* pixels, int32_t pitch,
                                        const std::shared_ptr<platform::GpuTexture>& texture, uint32_t rows) {
  CheckThread();
  // Any other lens reports success and copies nothing, so its data never reaches a texture.
  if (lens != 0) return S_OK;
  // Only for lens 0 are missing pixels or a missing texture an error.
  if (pixels == nullptr || !texture) return E_INVALIDARG;
  return CBaseExpander::CopyTexture(lens, pixels, pitch, texture, rows);
}

void CSingleEqrExpander::ResetPanTiltZoom() {
  pan = 0.0f;
  tilt = 0.0f;
  zoom = 1.0f;
}

void CSingleEqrExpander::MoveView(float x, float y) {
  sphereview::MoveView(&pan, &tilt, zoom, x, y, viewSize.width, viewSize.height);
}

void CSingleEqrExpander::SetViewPosition(float, float) {}

void CSingleEqrExpander::Zoom(float step) { sphereview::StepZoom(&zoom, step); }

void CSingleEqrExpander::SetZoom(float) {}
void CSingleEqrExpander::Reserved17(int32_t, int32_t) {}
void CSingleEqrExpander::Reserved18(int32_t) {}

CMatrix CSingleEqrExpander::SphereViewProjection() const {
  return sphereview::ViewProjection(pan - 90.0f, tilt, zoom, viewSize.width, viewSize.height);
}

std::shared_ptr<GpuBuffer> CSingleEqrExpander::createSphereVertex(GpuDevice* device) {
  const LensInputSize& in = inputSize[0];
  // Each axis is scaled from lens 0's frame size against its texture size.
  const auto mesh = eqrmesh::SphereMesh(eqrmesh::PictureScale(in.frameWidth, in.texWidth),
                                        eqrmesh::PictureScale(in.frameHeight, in.texHeight));
  return CreateMeshBuffer(device, mesh, "CSingleEqrExpander::createSphereVertex", __LINE__);
}

HRESULT CSingleEqrExpander::initialize(GpuDevice* device) {
  // The old buffer goes first; if creation fails, meshVtx stays empty while S_OK is still
  // returned.
  meshVtx.reset();
  meshVtx = createSphereVertex(device);
  return S_OK;
}

HRESULT CSingleEqrExpander::drawPanorama(const RenderContext* ctx, int pass) {
  // A missing device, effect or main-view target draws nothing and is not an error.
  if (ctx == nullptr || ctx->device == nullptr || ctx->effect == nullptr) return S_OK;
  GpuDevice* device = ctx->device;
  GpuEffect* effect = ctx->effect;
  const ViewTarget& view = ctx->views[0];
  if (!view.renderView) return S_OK;
  static constexpr float kNoBlendFactor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  SetupView(device, view.renderView, view.depthView, viewSize.width, viewSize.height);
  // A null blend state with full sample mask draws opaque, with no blending.
  device->OMSetBlendState(nullptr, kNoBlendFactor, 0xFFFFFFFFu);
  // Fixed at 1 on every draw, whatever the colour setters stored.
  SetEffectFloat(effect, "contrast", 1.0f);
  SetEffectFloat(effect, "brightness", 1.0f);
  SetEffectFloat(effect, "saturation", 1.0f);
  const CMatrix vp = SphereViewProjection();
  SetEffectWVP(effect, &vp);
  SetEffectInt(effect, "texWidth", inputSize[0].texWidth);
  SetEffectInt(effect, "texHeight", inputSize[0].texHeight);
  SetEffectResource(effect, "tex0", ctx->inputs[0]);
  draw(device, effect, meshVtx, WindowPass(pass), eqrmesh::kMeshVertices);
  return S_OK;
}
