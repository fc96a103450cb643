// What the renderer hands an expander for each picture, and the small size
// records the renderer and the expanders pass around.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gpu/Gpu.h"

// {width, height} in pixels, 16 bits each.
struct FrameSize16 {
  uint16_t width = 0;
  uint16_t height = 0;
  bool operator==(const FrameSize16&) const = default;
};

// The lens field code of a source movie's 'EIS ' box and its divisor.
struct LensFieldCode {
  uint16_t code = 0;
  uint16_t divisor = 0;
};

// One drawing window: 0 the sphere view, 1 and 2 the lens previews of the
// source panel, 3 and 4 the lens previews of the calibration dialog.
struct ViewTarget {
  platform::ViewId window = 0;  // set once its swap chain exists
  std::shared_ptr<platform::GpuRenderTargetView> renderView;
  std::shared_ptr<platform::GpuSwapChain> swapChain;
  std::shared_ptr<platform::GpuDepthStencilView> depthView;
};

constexpr int kViewCount = 5;

// What an export step does around the read-back of its panorama: `begin`
// once the drawing has been handed to the device, right before the
// destination is written; `done` once the read-back has ended (also when it
// failed), before the windows are presented: the destination is no longer
// touched from then on. Either may be empty.
struct ReadBackHooks {
  std::function<void()> begin;
  std::function<void()> done;
};

// Built on the stack for each drawing call; it borrows everything.
struct RenderContext {
  platform::GpuDevice* device = nullptr;
  platform::GpuEffect* effect = nullptr;
  ViewTarget views[kViewCount];
  std::shared_ptr<platform::GpuShaderResourceView> inputs[2];
  const ReadBackHooks* readBack = nullptr;  // with a destination only; may be null
};
