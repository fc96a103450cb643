// The expander of a single movie that is already equirectangular: it shows the
// picture of lens 0 on the sphere of the main view and lets the user look
// around in it. No lens model, seam, calibration or colour matching; the view
// (the base's pan, tilt and zoom) belongs to each object.
#pragma once

#include <cstdint>
#include <memory>

#include "renderer/BaseExpander.h"
#include "renderer/Matrix.h"

class CSingleEqrExpander : public CBaseExpander {
 public:
  CSingleEqrExpander();
  ~CSingleEqrExpander() override;

  // Only lens 0 is copied; another lens returns S_OK and copies nothing.
  HRESULT CopyTexture(uint8_t lens, const uint8_t* pixels, int32_t pitch,
                      const std::shared_ptr<platform::GpuTexture>& texture, uint32_t rows) override;
  void ResetPanTiltZoom() override;
  void MoveView(float x, float y) override;
  void SetViewPosition(float x, float y) override;
  void Zoom(float step) override;
  void SetZoom(float value) override;
  void Reserved17(int32_t a, int32_t b) override;
  void Reserved18(int32_t a) override;

  std::shared_ptr<platform::GpuBuffer> createSphereVertex(platform::GpuDevice* device);
  // view x projection for the object's view.
  CMatrix SphereViewProjection() const;

  float Pan() const { return pan; }
  float Tilt() const { return tilt; }
  float ZoomValue() const { return zoom; }

 protected:
  HRESULT initialize(platform::GpuDevice* device) override;
  HRESULT drawPanorama(const RenderContext* ctx, int pass) override;
};
