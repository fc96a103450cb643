// The floor of the panorama on this device: a bare program of ours doing the
// same job as the renderer's export step with nothing else: upload of both
// lens pictures, both lenses unwrapped into a front-back panorama with a
// blended seam, read-back. The panorama is split into rectangles where only
// one lens shows (one lookup a pixel) and seam rectangles where both do, each
// a strip of the cells of the renderer's lens meshes (32 bands of 128 cells)
// whose corners carry both lenses' coordinates. Render thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu/Gpu.h"

class CRenderFloor {
 public:
  // Lens pictures of lensSize x lensSize, a panorama of width x height.
  HRESULT Initialize(int lensSize, int width, int height);
  // One export step: both pictures in, the panorama out (width x height x 4 bytes).
  HRESULT Frame(const uint8_t* lens0, const uint8_t* lens1, uint8_t* destination, std::size_t capacity);

 private:
  struct Rectangle {
    int pass;  // 0 lens 0 alone, 1 lens 1 alone, 2 both
    uint32_t first;
    uint32_t count;
  };
  int lensSize_ = 0, width_ = 0, height_ = 0;
  std::shared_ptr<platform::GpuDevice> device_;
  std::shared_ptr<platform::GpuEffect> effect_;
  std::shared_ptr<platform::GpuInputLayout> layout_;
  std::shared_ptr<platform::GpuTexture> lens_[2];
  std::shared_ptr<platform::GpuShaderResourceView> lensView_[2];
  std::shared_ptr<platform::GpuTexture> target_;
  std::shared_ptr<platform::GpuRenderTargetView> targetView_;
  std::shared_ptr<platform::GpuBuffer> rectangles_;
  std::vector<Rectangle> list_;
};
