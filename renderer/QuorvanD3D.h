// The renderer: the device, the five drawing windows with their swap chains,
// the effect and its vertex layout, the two lens input textures, the current
// expansion mode and the expander that draws it. Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gpu/Gpu.h"
#include "platform/os/ThreadChecker.h"
#include "protocol/EncoderFileMap.h"
#include "renderer/BaseExpander.h"
#include "renderer/RenderContext.h"

enum ExpansionMode : int32_t {
  EQRECT_BLEND_UD = 0,
  EQRECT_BLEND_FB = 1,
  EQRECT_SHARP_UD = 2,
  EQRECT_SHARP_FB = 3,
  EQRECT_SINGLE = 4,
};

// "EQRECT_BLEND_UD" ... "EQRECT_SINGLE", "UNKNOWN" for any other value.
const char* ExpansionModeName(int32_t mode);

// The picture area of the encoder block: what a read-back may fill when the
// sender names no capacity.
// Creates the expander of a mode (0..4), or null: CreateExpanderForMode unless
// a test puts its own in.
using ExpanderFactory = CBaseExpander* (*)(int32_t mode);
extern ExpanderFactory g_expanderFactory;

class CQuorvanD3D {
 public:
  CQuorvanD3D();
  ~CQuorvanD3D();
  CQuorvanD3D(const CQuorvanD3D&) = delete;
  CQuorvanD3D& operator=(const CQuorvanD3D&) = delete;

  HRESULT Initialize(platform::ViewId window);
  HRESULT InitSubViews(platform::ViewId window1, platform::ViewId window2);
  HRESULT InitCalibViews(platform::ViewId window3, platform::ViewId window4);
  BOOL SetInputs(FrameSize16 size0, FrameSize16 size1, LensFieldCode code0, LensFieldCode code1);
  // Copies a lens picture into its texture. The picture is read as the lens's
  // frame size at `pitch`; `sourceBytes`, when the sender knows it (0: not
  // given), caps the rows read, and a picture narrower than the frame size is
  // not read at all: no read runs past the picture.
  BOOL SetBuffer(uint8_t lens, const uint8_t* pixels, int32_t pitch, std::size_t sourceBytes = 0);
  void SetBufferSize(int32_t viewWidth, int32_t viewHeight, int32_t outWidth, int32_t outHeight);
  BOOL SetExpMode(int32_t mode);
  // Draws and presents every window; with a destination also reads the
  // panorama back into it, before the windows are presented, with `hooks`
  // (may be null) called around the read-back. The read-back is refused
  // (E_INVALIDARG, nothing written) when it does not fit `capacity`.
  HRESULT Render(uint8_t* destination, std::size_t capacity = kEncoderFileMapSize,
                 const ReadBackHooks* hooks = nullptr);
  // The export's read-back: the panorama is drawn at exportSize (when given,
  // it becomes the panorama size first), whatever size the preview asked for.
  HRESULT RenderToBuffer(uint8_t* destination, FrameSize16 exportSize, std::size_t capacity,
                         const ReadBackHooks* hooks = nullptr);
  HRESULT RenderMatchColour();
  HRESULT ClearViews();
  BOOL MoveView(float x, float y);
  BOOL SetViewPosition(float x, float y);
  BOOL SetLensOffset(uint8_t lens, float x, float y);
  BOOL SetRegion(float a, float b, float c, float d);
  void ReleaseAll();

  // The device comes from this driver first; when it fails, from the fallback.
  // Tests force the software driver to skip the hardware probe.
  void SetDrivers(platform::GpuDriver first, bool allowFallback);

  // Read access (render thread, tests).
  int32_t Mode() const { return mode; }
  CBaseExpander* Expander() const { return expander; }
  void DeleteExpander();
  // Takes ownership of an expander as that of `mode`, with or without a device (tests).
  void AdoptExpander(CBaseExpander* e, int32_t newMode) {
    DeleteExpander();
    expander = e;
    mode = newMode;
  }
  platform::GpuDevice* Device() const { return device.get(); }
  platform::GpuEffect* Effect() const { return effect.get(); }
  float LensAngle() const { return lensAngle; }
  FrameSize16 TexSize(uint8_t lens) const { return texSize[lens & 1]; }
  FrameSize16 FrameSize(uint8_t lens) const { return frameSize[lens & 1]; }
  FrameSize16 OutputSize() const { return outputSize; }
  FrameSize16 ViewSize() const { return viewSize; }
  const ViewTarget& View(int index) const { return views[index]; }
  const std::shared_ptr<platform::GpuTexture>& InputTexture(uint8_t lens) const { return inputTex[lens & 1]; }
  const float* Region() const { return region; }

 private:
  HRESULT createTargets(uint16_t width, uint16_t height);
  // A view's depth-stencil view (a new depth texture) and the render-target
  // view of its swap chain's back buffer, both width x height; none on failure.
  HRESULT createViewTargets(ViewTarget* view, uint32_t width, uint32_t height);
  HRESULT initSubView(int index, platform::ViewId window);
  HRESULT createRgbTexture(uint8_t lens, uint16_t width, uint16_t height);
  void releaseInput(int lens);
  void releaseView(int index);
  BOOL SetInput(uint8_t lens, FrameSize16 size, LensFieldCode code);
  void fillContext(RenderContext* ctx) const;

  std::shared_ptr<platform::GpuDevice> device;
  platform::GpuFormat format = platform::GpuFormat::R8G8B8A8_UNORM;
  ViewTarget views[kViewCount];
  std::shared_ptr<platform::GpuInputLayout> inputLayout;
  std::shared_ptr<platform::GpuEffect> effect;
  std::shared_ptr<platform::GpuTexture> inputTex[2];
  std::shared_ptr<platform::GpuShaderResourceView> inputView[2];
  FrameSize16 texSize[2];
  FrameSize16 frameSize[2];
  FrameSize16 outputSize;
  FrameSize16 viewSize;
  float region[4] = {0, 0, 0, 0};
  int32_t mode = -1;
  CBaseExpander* expander = nullptr;
  float lensAngle = -1.0f;
  // Whether the calibration views are attached (the last InitCalibViews), so
  // an expander made by a later mode change draws them as well.
  int32_t calibViews = 0;
  platform::GpuDriver firstDriver = platform::GpuDriver::Hardware;
  bool allowFallback = true;
  platform::ThreadChecker thread_{"CQuorvanD3D"};  // the render thread
};
