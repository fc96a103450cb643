// The expander of the four two-lens modes: two fisheye pictures become one
// equirectangular panorama and the sphere view of the preview. The arrangement
// (lenses up and down, or front and back) and the seam (blended or sharp) are
// fixed at construction.
#pragma once

#include <cstdint>
#include <memory>

#include <vector>

#include "renderer/BaseExpander.h"
#include "renderer/EqRectMeshes.h"
#include "renderer/LensModel.h"
#include "renderer/Matrix.h"

// Creates the expander of an expansion mode: 0..3 the two-lens modes, 4 the
// single equirectangular input; null for any other mode or when out of memory.
CBaseExpander* CreateExpanderForMode(int32_t mode);

class CEqRectExpander : public CBaseExpander {
 public:
  CEqRectExpander(int fb, int sharp);
  ~CEqRectExpander() override;

  HRESULT MatchColourNow(const RenderContext* ctx) override;
  HRESULT SetInputSize(uint8_t lens, platform::GpuDevice* device, FrameSize16 frame, FrameSize16 tex,
                       float lensAngle) override;
  void SampleColour(uint8_t lens, const uint8_t* pixels, int32_t pitch) override;
  void MatchColour() override;
  void SetLensOffset(uint8_t lens, float x, float y) override;
  void SetRadiusCoef(uint8_t lens, float coef) override;
  void SetRoll(uint8_t lens, float radians) override;
  void SetLensShading(uint8_t lens, int32_t flag) override;
  void ReleaseDeviceObjects() override;
  void ResetPanTiltZoom() override;
  void MoveView(float x, float y) override;
  void SetViewPosition(float x, float y) override;
  void Zoom(float step) override;
  void SetZoom(float value) override;
  void Reserved17(int32_t a, int32_t b) override;
  void Reserved18(int32_t a) override;

  // The lens model at the current lens half field of view.
  float projectToLens(float lambda, float beta, float* u, float* v, float* angle) const;

  std::shared_ptr<platform::GpuBuffer> createEqRectVertex(uint8_t lens, platform::GpuDevice* device);
  std::shared_ptr<platform::GpuBuffer> createFrontEqRectVertex(uint8_t lens, platform::GpuDevice* device);
  std::shared_ptr<platform::GpuBuffer> createSphereVertex(platform::GpuDevice* device);
  std::shared_ptr<platform::GpuRasterizerState> createRastState(uint8_t lens, platform::GpuDevice* device);
  // matWVP for the top (non-zero) or bottom lens image of the up-down composition.
  void setUdPlacement(platform::GpuEffect* effect, int top);

  // The matWVP parts of the up-down placement (world, view; the depth matrix follows).
  static void UdPlacement(int top, float halfAngle, CMatrix* world, CMatrix* view);
  // The depth matrix of every composition draw: z becomes 0.5 - 0.05 z.
  static CMatrix CompositionDepth();
  // view x projection of the sphere view for the current view state.
  CMatrix SphereViewProjection() const;

  // The process-wide view shared by every instance.
  static float viewPan;
  static float viewTilt;
  static float viewZoom;
  // Front-back lenses unwrapped straight into the panorama where that keeps
  // its values (true); false draws through the pre-process targets (tests
  // compare the two).
  static bool drawDirect;

  // Read access (tests).
  int Fb() const { return fb; }
  int Sharp() const { return sharp; }
  const LensParams& Params(uint8_t lens) const { return calibration.Params(lens); }

 protected:
  HRESULT initialize(platform::GpuDevice* device) override;
  HRESULT drawPanorama(const RenderContext* ctx, int pass) override;

 private:
  void rebuildLensMesh(uint8_t lens, platform::GpuDevice* device);
  // The lens pass's variables for one lens.
  void setLensVariables(const RenderContext* ctx, uint8_t lens);
  // Unwraps a lens picture into its pre-process target.
  void lensPass(const RenderContext* ctx, uint8_t lens, const OffscreenTarget& target);
  // Both lenses unwrapped into their pre-process targets, then placed into the panorama.
  void drawThroughPreProc(const RenderContext* ctx, int pass, bool sameSize);
  // Front-back: both lenses unwrapped straight into the panorama, split into
  // cells by the seam (`split`) or whole.
  void drawFrontBackDirect(const RenderContext* ctx, bool split);
  void drawSphereView(const RenderContext* ctx);
  // Runs of a mesh with one of the direct lens passes, applied once.
  static void drawRuns(platform::GpuDevice* device, platform::GpuEffect* effect,
                       const std::shared_ptr<platform::GpuBuffer>& mesh, const std::vector<eqrmesh::StripRange>& runs,
                       uint32_t pass);
  void setPreProcSource(platform::GpuEffect* effect, uint8_t lens);

  std::shared_ptr<platform::GpuBuffer> lensMesh[2];
  // Front-back: the cells of the direct drawing, split by the seam or whole.
  eqrmesh::FrontBackRuns splitRuns;
  eqrmesh::FrontBackRuns wholeRuns;
  std::shared_ptr<platform::GpuRasterizerState> lensRasterizer[2];
  CLensCalibration calibration;
  std::shared_ptr<platform::GpuBuffer> sphereMesh;
  int fb;
  int sharp;
};
