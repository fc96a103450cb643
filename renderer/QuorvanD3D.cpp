#include "renderer/QuorvanD3D.h"

#include <algorithm>

#include "kit/DebugLog.h"
#include "renderer/EqRectExpander.h"
#include "renderer/RenderUtil.h"

using namespace platform;

namespace {
CBaseExpander* DefaultFactory(int32_t mode) { return CreateExpanderForMode(mode); }
}  // namespace

ExpanderFactory g_expanderFactory = DefaultFactory;

const char* ExpansionModeName(int32_t mode) {
  switch (mode) {
    case EQRECT_BLEND_UD: return "EQRECT_BLEND_UD";
    case EQRECT_BLEND_FB: return "EQRECT_BLEND_FB";
    case EQRECT_SHARP_UD: return "EQRECT_SHARP_UD";
    case EQRECT_SHARP_FB: return "EQRECT_SHARP_FB";
    case EQRECT_SINGLE: return "EQRECT_SINGLE";
    default: return "UNKNOWN";
  }
}

CQuorvanD3D::CQuorvanD3D() = default;

CQuorvanD3D::~CQuorvanD3D() {
  // The render thread normally releases everything first; this only makes sure.
  DeleteExpander();
  ReleaseAll();
}

void CQuorvanD3D::SetDrivers(GpuDriver first, bool fallback) {
  firstDriver = first;
  allowFallback = fallback;
}

void CQuorvanD3D::DeleteExpander() {
  delete expander;
  expander = nullptr;
}

void CQuorvanD3D::releaseView(int index) {
  views[index].swapChain.reset();
  views[index].renderView.reset();
  views[index].depthView.reset();
}

void CQuorvanD3D::ReleaseAll() {
  // The expander's buffers, states and targets belong to this device: they go
  // with it, so no later call reaches a released device through them. The
  // expander itself (mode, sizes, calibration) stays and is rebuilt by the next
  // SetExpMode on a new device.
  if (expander) expander->ReleaseDeviceObjects();
  device.reset();
  inputLayout.reset();
  effect.reset();
  for (int v = 0; v < kViewCount; ++v) releaseView(v);
  for (int lens = 0; lens < 2; ++lens) {
    inputTex[lens].reset();
    inputView[lens].reset();
    texSize[lens] = {};
  }
}

HRESULT CQuorvanD3D::Initialize(ViewId window) {
  thread_.Check();
  ReleaseAll();
  views[0].window = window;
  uint32_t w = 0, h = 0;
  GetViewClientSize(window, &w, &h);
  viewSize = {static_cast<uint16_t>(w), static_cast<uint16_t>(h)};

  HRESULT hr = GpuDevice::Create(firstDriver, &device);
  if (FAILED(hr)) {
    LogHrError(hr, "CQuorvanD3D::Initialize", __LINE__);
    if (!allowFallback) return hr;
    hr = GpuDevice::Create(firstDriver == GpuDriver::Hardware ? GpuDriver::Software : GpuDriver::Hardware, &device);
    if (FAILED(hr)) {
      LogHrError(hr, "CQuorvanD3D::Initialize", __LINE__);
      return hr;
    }
  }
  const HRESULT created = hr;
  // The window's client area sizes the swap chain; an empty one still gets a picture of one pixel.
  hr = device->CreateSwapChain(window, viewSize.width ? viewSize.width : 1, viewSize.height ? viewSize.height : 1,
                               &views[0].swapChain);
  if (SUCCEEDED(hr)) hr = createTargets(viewSize.width ? viewSize.width : 1, viewSize.height ? viewSize.height : 1);
  if (SUCCEEDED(hr)) hr = CBaseExpander::CreateEffect(device.get(), &effect, &inputLayout);
  if (FAILED(hr)) {
    LogHrError(hr, "CQuorvanD3D::Initialize", __LINE__);
    ReleaseAll();
    return hr;
  }
  return created;
}

HRESULT CQuorvanD3D::createViewTargets(ViewTarget* v, uint32_t width, uint32_t height) {
  v->depthView.reset();
  v->renderView.reset();
  TextureDesc dd;
  dd.width = width;
  dd.height = height;
  dd.format = GpuFormat::D24_UNORM_S8_UINT;
  dd.bindFlags = GPU_BIND_DEPTH_STENCIL;
  std::shared_ptr<GpuTexture> depth;
  std::shared_ptr<GpuTexture> back;
  HRESULT hr = device->CreateTexture2D(dd, nullptr, &depth);
  if (SUCCEEDED(hr)) hr = device->CreateDepthStencilView(depth, &v->depthView);
  if (SUCCEEDED(hr)) hr = v->swapChain ? v->swapChain->GetBuffer(0, &back) : E_FAIL;
  if (SUCCEEDED(hr)) hr = device->CreateRenderTargetView(back, &v->renderView);
  if (FAILED(hr)) {
    v->depthView.reset();
    v->renderView.reset();
  }
  return hr;
}

HRESULT CQuorvanD3D::createTargets(uint16_t width, uint16_t height) {
  if (!device) return E_FAIL;
  const HRESULT hr = createViewTargets(&views[0], width, height);
  if (FAILED(hr)) LogHrError(hr, "CQuorvanD3D::createTargets", __LINE__);
  return hr;
}

HRESULT CQuorvanD3D::initSubView(int index, ViewId window) {
  if (!device) return E_FAIL;
  uint32_t w = 0, h = 0;
  GetViewClientSize(window, &w, &h);
  if (w == 0 || h == 0) return S_FALSE;
  releaseView(index);
  ViewTarget& v = views[index];
  HRESULT hr = device->CreateSwapChain(window, w, h, &v.swapChain);
  if (SUCCEEDED(hr)) hr = createViewTargets(&v, w, h);
  if (FAILED(hr)) {
    LogHrError(hr, "CQuorvanD3D::initSubView", __LINE__);
    releaseView(index);
    return hr;
  }
  v.window = window;
  return S_OK;
}

HRESULT CQuorvanD3D::InitSubViews(ViewId window1, ViewId window2) {
  thread_.Check();
  HRESULT hr = initSubView(1, window1);
  if (SUCCEEDED(hr)) hr = initSubView(2, window2);
  if (FAILED(hr)) {
    LogHrError(hr, "CQuorvanD3D::InitSubViews", __LINE__);
    ReleaseAll();
    return hr;
  }
  return S_OK;
}

HRESULT CQuorvanD3D::InitCalibViews(ViewId window3, ViewId window4) {
  thread_.Check();
  if (IsView(window3) && IsView(window4)) {
    HRESULT hr = initSubView(3, window3);
    if (SUCCEEDED(hr)) hr = initSubView(4, window4);
    if (FAILED(hr)) {
      LogHrError(hr, "CQuorvanD3D::InitCalibViews", __LINE__);
      calibViews = FALSE;
      if (expander) expander->SetCalibViews(FALSE);
      return hr;
    }
    calibViews = TRUE;
    if (expander) expander->SetCalibViews(TRUE);
    return S_OK;
  }
  calibViews = FALSE;
  if (expander) expander->SetCalibViews(FALSE);
  releaseView(3);
  releaseView(4);
  return S_OK;
}

void CQuorvanD3D::releaseInput(int lens) {
  for (int k = 0; k < 2; ++k) {
    if (lens != -1 && lens != k) continue;
    inputTex[k].reset();
    inputView[k].reset();
    texSize[k] = {};
  }
}

HRESULT CQuorvanD3D::createRgbTexture(uint8_t lens, uint16_t width, uint16_t height) {
  if (!device) return E_FAIL;
  releaseInput(lens);
  TextureDesc d;
  d.width = width;
  d.height = height;
  d.format = format;
  d.usage = GpuUsage::Dynamic;
  d.bindFlags = GPU_BIND_SHADER_RESOURCE;
  d.cpuAccessFlags = GPU_CPU_ACCESS_WRITE;
  HRESULT hr = device->CreateTexture2D(d, nullptr, &inputTex[lens]);
  if (SUCCEEDED(hr)) hr = device->CreateShaderResourceView(inputTex[lens], &inputView[lens]);
  if (FAILED(hr)) {
    // Only this lens loses its texture; the other lens keeps drawing.
    releaseInput(lens);
    return hr;
  }
  texSize[lens] = {width, height};
  return S_OK;
}

BOOL CQuorvanD3D::SetInput(uint8_t lens, FrameSize16 size, LensFieldCode code) {
  if (size.width == 0 || size.height == 0) return FALSE;
  lensAngle = code.code > 900 && code.divisor != 0
                  ? static_cast<float>(code.code - 900) / static_cast<float>(code.divisor)
                  : -1.0f;
  const FrameSize16 tex{NextPowerOfTwo(size.width), NextPowerOfTwo(size.height)};
  HRESULT hr = createRgbTexture(lens, tex.width, tex.height);
  if (FAILED(hr)) {
    LogHrError(hr, "CQuorvanD3D::SetInput", __LINE__);
    releaseInput(lens);
    return FALSE;
  }
  frameSize[lens] = size;
  if (!expander) return FALSE;
  expander->SetInputSize(lens, device.get(), frameSize[lens], texSize[lens], lensAngle);
  return TRUE;
}

BOOL CQuorvanD3D::SetInputs(FrameSize16 size0, FrameSize16 size1, LensFieldCode code0, LensFieldCode code1) {
  thread_.Check();
  // A lens is set up again when its size changes and also when it has no
  // texture (an earlier failure or a released device), so a failure is never final.
  bool any = false;
  if (!(size0 == frameSize[0]) || !inputTex[0]) any = SetInput(0, size0, code0) || any;
  if (!(size1 == frameSize[1]) || !inputTex[1]) any = SetInput(1, size1, code1) || any;
  if (any && expander) return SUCCEEDED(expander->Initialize(device.get())) ? TRUE : FALSE;
  return FALSE;
}

BOOL CQuorvanD3D::SetBuffer(uint8_t lens, const uint8_t* pixels, int32_t pitch, std::size_t sourceBytes) {
  thread_.Check();
  if (!expander) return TRUE;
  if (lens > 1) return TRUE;  // there are two lenses; anything else names no texture
  // The command carries no picture size, so the frame size from RC_SET_INPUTS
  // says how much to read. A picture whose rows are narrower than that frame
  // (its RC_SET_INPUTS came late or was dropped) has a height the renderer does
  // not know: reading the frame's rows could run past it, so it is not read.
  const FrameSize16 frame = frameSize[lens];
  if (pixels == nullptr || pitch <= 0 || static_cast<uint32_t>(pitch) < frame.width * 4u) {
    CheckHr(E_INVALIDARG, "CQuorvanD3D::SetBuffer", __LINE__);
    return TRUE;
  }
  uint32_t rows = frame.height;
  if (sourceBytes != 0)
    rows = static_cast<uint32_t>(std::min<std::size_t>(rows, sourceBytes / static_cast<uint32_t>(pitch)));
  // Colour matching samples all over the frame: only a whole picture is sampled.
  if (rows == frame.height) expander->SampleColour(lens, pixels, pitch);
  HRESULT hr = expander->CopyTexture(lens, pixels, pitch, inputTex[lens], rows);
  CheckHr(hr, "CQuorvanD3D::SetBuffer", __LINE__);
  return TRUE;
}

void CQuorvanD3D::SetBufferSize(int32_t viewWidth, int32_t viewHeight, int32_t outWidth, int32_t outHeight) {
  thread_.Check();
  // Sizes are 16-bit; anything outside 1..65535 is refused, not cut.
  for (int32_t v : {viewWidth, viewHeight, outWidth, outHeight})
    if (v <= 0 || v > 0xFFFF) return;
  const uint16_t w = static_cast<uint16_t>(viewWidth);
  const uint16_t h = static_cast<uint16_t>(viewHeight);
  if (views[0].swapChain && (w != viewSize.width || h != viewSize.height)) {
    device->OMSetRenderTargets(nullptr, nullptr);
    views[0].depthView.reset();
    views[0].renderView.reset();
    HRESULT hr = views[0].swapChain->ResizeBuffers(1, w, h, format, 0);
    if (FAILED(hr)) {
      LogHrError(hr, "CQuorvanD3D::SetBufferSize", __LINE__);
      DebugLog("CQuorvanD3D::SetBufferSize", __LINE__, "err:0x%X\r\n", static_cast<unsigned>(hr));
    }
    hr = createTargets(w, h);
    if (FAILED(hr)) {
      LogHrError(hr, "CQuorvanD3D::SetBufferSize", __LINE__);
      DebugLog("CQuorvanD3D::SetBufferSize", __LINE__, "err:0x%X\r\n", static_cast<unsigned>(hr));
    }
  }
  viewSize = {w, h};
  outputSize = {static_cast<uint16_t>(outWidth), static_cast<uint16_t>(outHeight)};
  if (expander) expander->SetOutputSize(device.get(), &viewSize, &outputSize);
}

BOOL CQuorvanD3D::SetExpMode(int32_t newMode) {
  thread_.Check();
  DebugLog("CQuorvanD3D::SetExpMode", __LINE__, "SetExpMode(%s)\r\n", ExpansionModeName(newMode));
  if (!device || static_cast<uint32_t>(newMode) > 4u) return FALSE;
  if (newMode != mode || !expander) {
    mode = newMode;
    DeleteExpander();
    expander = g_expanderFactory ? g_expanderFactory(newMode) : nullptr;
    if (!expander) return FALSE;
    // The calibration dialog may stay open across a mode change (the effect
    // dialog switches the seam): its views go on being drawn by the new expander.
    expander->SetCalibViews(calibViews);
  }
  // Whatever arrived before the mode (inputs, buffer size) reaches the new
  // expander now; a size not known yet is left at the expander's own value and
  // comes with its command, so every order of the three commands ends alike.
  for (uint8_t lens = 0; lens < 2; ++lens) {
    if (frameSize[lens].width != 0 && texSize[lens].width != 0)
      expander->SetInputSize(lens, device.get(), frameSize[lens], texSize[lens], lensAngle);
  }
  const bool viewKnown = viewSize.width != 0 && viewSize.height != 0;
  const bool outputKnown = outputSize.width != 0 && outputSize.height != 0;
  if (viewKnown || outputKnown)
    expander->SetOutputSize(device.get(), viewKnown ? &viewSize : nullptr, outputKnown ? &outputSize : nullptr);
  expander->Initialize(device.get());
  return TRUE;
}

void CQuorvanD3D::fillContext(RenderContext* ctx) const {
  ctx->device = device.get();
  ctx->effect = effect.get();
  for (int v = 0; v < kViewCount; ++v) ctx->views[v] = views[v];
  ctx->inputs[0] = inputView[0];
  ctx->inputs[1] = inputView[1];
}

HRESULT CQuorvanD3D::Render(uint8_t* destination, std::size_t capacity, const ReadBackHooks* hooks) {
  thread_.Check();
  if (!device || !expander) return D3DERR_INVALIDCALL;
  RenderContext ctx;
  // An export step draws every view as well: the user watches the exported
  // pictures go by in the lens previews and the sphere view.
  fillContext(&ctx);
  if (destination != nullptr) ctx.readBack = hooks;
  return expander->RenderAll(&ctx, destination, destination ? capacity : 0);
}

HRESULT CQuorvanD3D::RenderToBuffer(uint8_t* destination, FrameSize16 exportSize, std::size_t capacity,
                                    const ReadBackHooks* hooks) {
  thread_.Check();
  if (!device || !expander) return D3DERR_INVALIDCALL;
  // The export's picture has the export's size, also when a preview resize
  // changed the panorama size since the export started.
  if (exportSize.width != 0 && exportSize.height != 0 && !(exportSize == outputSize)) {
    outputSize = exportSize;
    expander->SetOutputSize(device.get(), nullptr, &outputSize);
  }
  return Render(destination, capacity, hooks);
}

HRESULT CQuorvanD3D::RenderMatchColour() {
  thread_.Check();
  if (!device || !expander) return E_FAIL;
  RenderContext ctx;
  fillContext(&ctx);
  HRESULT hr = expander->MatchColourNow(&ctx);
  if (FAILED(hr)) return hr;
  return expander->RenderAll(&ctx, nullptr, 0);
}

HRESULT CQuorvanD3D::ClearViews() {
  thread_.Check();
  if (!device) return D3DERR_INVALIDCALL;
  const float grey[4] = {40.0f / 255.0f, 40.0f / 255.0f, 40.0f / 255.0f, 1.0f};
  for (ViewTarget& v : views) {
    if (v.renderView) device->ClearRenderTargetView(v.renderView, grey);
    if (v.swapChain) v.swapChain->Present(0, 0);
  }
  return S_OK;
}

BOOL CQuorvanD3D::MoveView(float x, float y) {
  thread_.Check();
  if (!expander) return FALSE;
  expander->MoveView(x, y);
  return TRUE;
}

BOOL CQuorvanD3D::SetViewPosition(float x, float y) {
  thread_.Check();
  if (!expander) return FALSE;
  expander->SetViewPosition(x, y);
  return TRUE;
}

BOOL CQuorvanD3D::SetLensOffset(uint8_t lens, float x, float y) {
  thread_.Check();
  if (!expander) return FALSE;
  expander->SetLensOffset(lens, x, y);
  return TRUE;
}

BOOL CQuorvanD3D::SetRegion(float a, float b, float c, float d) {
  thread_.Check();
  const float v[4] = {a, b, c, d};
  for (float x : v)
    if (!(x >= 0.0f && x <= 1.0f)) return FALSE;
  for (int k = 0; k < 4; ++k) region[k] = v[k];
  return TRUE;
}
