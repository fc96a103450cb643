// The abstract base of the expanders: everything they share (lens previews with
// the image-circle mask, pre-process targets, the panorama target and its
// read-back, common states, picture effects, the upload of lens pictures) and
// RenderAll, which draws every view of one picture and asks the derived class
// for the panorama. Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu/Gpu.h"
#include "platform/os/ThreadChecker.h"
#include "renderer/ExpanderVertex.h"
#include "renderer/RenderContext.h"

// A texture with its depth, render-target and shader views.
struct OffscreenTarget {
  std::shared_ptr<platform::GpuTexture> texture;
  std::shared_ptr<platform::GpuDepthStencilView> depthView;
  std::shared_ptr<platform::GpuRenderTargetView> renderView;
  std::shared_ptr<platform::GpuShaderResourceView> shaderView;
  uint16_t width = 0;
  uint16_t height = 0;
  void Release() {
    texture.reset();
    depthView.reset();
    renderView.reset();
    shaderView.reset();
  }
};

// A lens's input texture (powers of two) and the picture inside it, at the top left.
struct LensInputSize {
  uint16_t texWidth = 0;
  uint16_t texHeight = 0;
  uint16_t frameWidth = 0;
  uint16_t frameHeight = 0;
};

class CBaseExpander {
 public:
  CBaseExpander(int32_t single, float scale);
  virtual ~CBaseExpander();
  CBaseExpander(const CBaseExpander&) = delete;
  CBaseExpander& operator=(const CBaseExpander&) = delete;

  // Copies a lens picture (rows `pitch` bytes apart) into the lens texture;
  // never writes past the texture: rows and pitch are clamped to its size.
  virtual HRESULT CopyTexture(uint8_t lens, const uint8_t* pixels, int32_t pitch,
                              const std::shared_ptr<platform::GpuTexture>& texture, uint32_t rows);
  // Draws one picture into every view; with a destination also reads the
  // panorama back into it (capacity bytes; refused when it does not fit),
  // calling ctx->readBack's hooks around it, before the views are presented.
  virtual HRESULT RenderAll(const RenderContext* ctx, uint8_t* destination, std::size_t capacity);
  virtual HRESULT MatchColourNow(const RenderContext* ctx);
  virtual HRESULT Initialize(platform::GpuDevice* device);
  virtual HRESULT SetInputSize(uint8_t lens, platform::GpuDevice* device, FrameSize16 frame, FrameSize16 tex,
                               float lensAngle);
  virtual void SampleColour(uint8_t lens, const uint8_t* pixels, int32_t pitch);
  virtual void MatchColour();
  // Each size given (non-null) is stored; then the targets are rebuilt.
  virtual void SetOutputSize(platform::GpuDevice* device, const FrameSize16* viewSize, const FrameSize16* outputSize);
  virtual void SetContrast(float value);
  virtual void SetBrightness(float value);
  virtual void SetSaturation(float value);
  virtual void SetSharpen(float strength);
  virtual void SetBlur(float sigma);
  virtual void ReservedFlags(uint8_t a, uint8_t b);
  virtual void Reserved19(float value);
  virtual void ResetView(int32_t ignored);
  virtual void SetCalibViews(int32_t flag);
  virtual void SetLensOffset(uint8_t lens, float x, float y);
  virtual void SetRadiusCoef(uint8_t lens, float coef);
  virtual void SetRoll(uint8_t lens, float radians);
  virtual void SetLensShading(uint8_t lens, int32_t flag);
  // Drops every object made on the device (buffers, states, targets), for when
  // the device is released; sizes, view and calibration stay. Drawing then
  // draws nothing until Initialize and the sizes build them on a new device.
  virtual void ReleaseDeviceObjects();
  virtual void ResetPanTiltZoom() = 0;
  virtual void MoveView(float x, float y) = 0;
  virtual void SetViewPosition(float x, float y) = 0;
  virtual void Zoom(float step) = 0;
  virtual void SetZoom(float value) = 0;
  virtual void Reserved17(int32_t a, int32_t b) = 0;
  virtual void Reserved18(int32_t a) = 0;

  // Loads "vudazuz.dat" (beside the program) and builds the vertex layout of pass 0.
  static HRESULT CreateEffect(platform::GpuDevice* device, std::shared_ptr<platform::GpuEffect>* effect,
                              std::shared_ptr<platform::GpuInputLayout>* layout);
  // The same from a given file path.
  static HRESULT CreateEffectFromFile(const char* path, platform::GpuDevice* device,
                                      std::shared_ptr<platform::GpuEffect>* effect,
                                      std::shared_ptr<platform::GpuInputLayout>* layout);
  // Full path of the effect file: beside the running program, or
  // $QV_BIN_DIR/vudazuz.dat when that variable is set.
  static const char* EffectFilePath();

  // Binds `buffer` as a triangle strip and applies `pass`: what every draw of an expander starts with.
  static HRESULT applyPass(platform::GpuDevice* device, platform::GpuEffect* effect,
                           const std::shared_ptr<platform::GpuBuffer>& buffer, uint32_t pass);
  // The one drawing routine of all expanders: a triangle strip of `count` vertices from `first`.
  static HRESULT draw(platform::GpuDevice* device, platform::GpuEffect* effect,
                      const std::shared_ptr<platform::GpuBuffer>& buffer, uint32_t pass, uint32_t count,
                      uint32_t first = 0);

  // A default-usage vertex buffer filled with `count` vertices; null (and the
  // failure in *hr) when it cannot be made.
  static std::shared_ptr<platform::GpuBuffer> CreateVertexBuffer(platform::GpuDevice* device,
                                                                 const ExpanderVertex* vertices, uint32_t count,
                                                                 HRESULT* hr = nullptr);

  // A mesh of the derived classes as a vertex buffer; when it cannot be made,
  // logs the error line and "createPanoramaVtx hr:..." under `where` and returns null.
  static std::shared_ptr<platform::GpuBuffer> CreateMeshBuffer(platform::GpuDevice* device,
                                                               const std::vector<ExpanderVertex>& vertices,
                                                               const char* where, int line);

  // The pass a window is drawn with for a picture drawn with `pass`: pass 2's
  // plain drawing comes from pass 11, which leaves out the lens branch a
  // window never takes (the same bytes for less work); the filter's pass 3 stays.
  static uint32_t WindowPass(int pass) { return pass == 2 ? 11u : static_cast<uint32_t>(pass); }

  // Binds a view's targets and sets it up: viewport of its size, colour
  // cleared to (0,0,0,1), depth to 1.0, stencil to 0.
  static void SetupView(platform::GpuDevice* device, const std::shared_ptr<platform::GpuRenderTargetView>& renderView,
                        const std::shared_ptr<platform::GpuDepthStencilView>& depthView, uint32_t width,
                        uint32_t height);

  // Process-wide values shared by all expanders; render thread only.
  static float pictureContrast;
  static float pictureBrightness;
  static float pictureSaturation;
  static float filterKernel[9];
  static bool filterOn;
  static float lensExtraAngle;
  static float lensHalfAngle;
  // Contrast, brightness and saturation all at 1: the picture effects change nothing.
  static bool NeutralEffects() {
    return pictureContrast == 1.0f && pictureBrightness == 1.0f && pictureSaturation == 1.0f;
  }
  // Sets filterOn for a sharpen or blur strength; 0 also restores the identity kernel.
  static bool filterOnFor(float strength);
  // Back to the start values (tests).
  static void ResetProcessValues();

  // Read access for the renderer and tests.
  FrameSize16 ViewSize() const { return viewSize; }
  FrameSize16 OutputSize() const { return outputSize; }
  const OffscreenTarget& United() const { return united; }
  const OffscreenTarget& PreProc(uint8_t lens) const { return preProc[lens & 1]; }
  int32_t Single() const { return single; }

 protected:
  // The derived class builds its meshes and states.
  virtual HRESULT initialize(platform::GpuDevice* device) = 0;
  // The derived class draws the panorama into `united` and the sphere view into view 0.
  virtual HRESULT drawPanorama(const RenderContext* ctx, int pass) = 0;

  HRESULT renderGlobalMask(platform::GpuEffect* effect, platform::GpuDevice* device);
  std::shared_ptr<platform::GpuBuffer> createGlobalVtx(platform::GpuDevice* device, uint8_t lens);
  HRESULT createCommonRasterizer(platform::GpuDevice* device);
  HRESULT createCommonBlender(platform::GpuDevice* device);
  HRESULT createCommonDSState(platform::GpuDevice* device);
  HRESULT createGlobalMask(platform::GpuDevice* device);
  HRESULT createOutBufTex(platform::GpuDevice* device);
  HRESULT createUnitedTexRes(platform::GpuDevice* device);
  HRESULT createPreProcTexRes(platform::GpuDevice* device, uint8_t lens);
  // Builds a colour target of width x height into `target` (texture and its views; no depth).
  static HRESULT createOffscreenTarget(platform::GpuDevice* device, uint16_t width, uint16_t height,
                                       OffscreenTarget* target);
  // Draws the lens previews of one lens into a view.
  HRESULT drawLensPreview(const RenderContext* ctx, uint8_t lens, const ViewTarget& view, int pass);
  // Reads `united` back into the destination (packed rows).
  HRESULT readBack(platform::GpuDevice* device, uint8_t* destination, std::size_t capacity);

  float scale;
  int32_t single;
  std::shared_ptr<platform::GpuBuffer> meshVtx;
  std::shared_ptr<platform::GpuBuffer> globalVtx[2];
  std::shared_ptr<platform::GpuBuffer> maskVtx;
  std::shared_ptr<platform::GpuRasterizerState> rasterizer;
  std::shared_ptr<platform::GpuBlendState> blender;
  std::shared_ptr<platform::GpuDepthStencilState> maskWriteState;
  std::shared_ptr<platform::GpuDepthStencilState> maskTestState;
  OffscreenTarget preProc[2];
  OffscreenTarget united;
  std::shared_ptr<platform::GpuTexture> outBufTex;
  LensInputSize inputSize[2];
  FrameSize16 viewSize{1920, 1080};
  FrameSize16 outputSize{1920, 1080};
  float pan = 0.0f;
  float tilt = 0.0f;
  float zoom = 1.0f;
  float spareValue = 1.0f;
  int32_t calibViews = 0;
  uint8_t reservedFlags[2] = {0, 0};

  // The render thread's work (drawing, device objects) checks it runs there.
  void CheckThread() const { thread_.Check(); }

 private:
  platform::ThreadChecker thread_{"expander"};
};
