// A swap chain of a registered view: an offscreen colour texture. Present reads
// it back and hands the picture to the view's sink (GpuTarget.h).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gpu/GpuResources.h"
#include "platform/gpu/GpuTarget.h"
#include "platform/gpu/GpuTypes.h"

namespace platform {

class GpuDevice;

class GpuSwapChain {
 public:
  GpuSwapChain(std::shared_ptr<GpuDevice> device, ViewId view, std::shared_ptr<GpuTexture> buffer);
  // The back buffer (index 0 only).
  HRESULT GetBuffer(std::uint32_t index, std::shared_ptr<GpuTexture>* out);
  // A new back buffer of the given size; views of the old one must be released first.
  HRESULT ResizeBuffers(std::uint32_t count, std::uint32_t width, std::uint32_t height, GpuFormat format,
                        std::uint32_t flags);
  // Reads the back buffer and delivers it to the view; a view that is gone drops it.
  HRESULT Present(std::uint32_t syncInterval, std::uint32_t flags);
  ViewId View() const { return view_; }

 private:
  std::shared_ptr<GpuDevice> device_;
  ViewId view_;
  std::shared_ptr<GpuTexture> buffer_;
};

}  // namespace platform
