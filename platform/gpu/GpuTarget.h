// Drawing windows. The user interface registers each drawing window and keeps
// its client size up to date; the render thread draws into an offscreen swap
// chain for it, and "present" reads the picture back and hands it to the
// window's sink, which must only post it on (the render thread never waits for
// the user interface). All functions are thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace platform {

// One presented picture: BGRA bytes (the memory order the renderer draws in),
// rows top first, packed at width * 4 bytes; alpha is always 255 (opaque).
struct PresentedPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bgra;
};

using PresentSink = std::function<void(ViewId view, std::shared_ptr<const PresentedPicture> picture)>;

// Registers a drawing window and returns its id (never 0).
ViewId RegisterView(std::uint32_t width, std::uint32_t height, PresentSink sink);
// Forgets the window; later presents to it are dropped. Waits while the sink runs.
void UnregisterView(ViewId view);
void SetViewClientSize(ViewId view, std::uint32_t width, std::uint32_t height);
// FALSE for an unknown view (no such window); the size is 0 x 0 then.
BOOL GetViewClientSize(ViewId view, std::uint32_t* width, std::uint32_t* height);
BOOL IsView(ViewId view);
// Hands a picture to the view's sink; FALSE when the view is gone.
BOOL DeliverToView(ViewId view, std::shared_ptr<const PresentedPicture> picture);

}  // namespace platform
