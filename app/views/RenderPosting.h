// The render commands the views give the render thread. They go to the
// render thread's singleton; tests put a hook in its place to see them.
#pragma once

#include <cstdint>
#include <functional>

namespace views {

// Posts without waiting; false when the command could not be queued.
bool PostRenderCommand(int32_t id, uintptr_t p1 = 0, uintptr_t p2 = 0, uintptr_t p3 = 0, uintptr_t p4 = 0);
// Sends and waits until the render thread has handled it.
bool SendRenderCommand(int32_t id, uintptr_t p1 = 0, uintptr_t p2 = 0, uintptr_t p3 = 0, uintptr_t p4 = 0);

// Receives every command instead of the render thread while set (UI thread only).
struct RenderCall {
  int32_t id;
  uintptr_t p1, p2, p3, p4;
  bool sent;  // sent and waited for, not posted
};
using RenderHook = std::function<void(const RenderCall&)>;
void SetRenderHook(RenderHook hook);

// Asked before a resize hands new buffers or windows to the renderer: true
// while an export runs (the main frame holds its progress window).
using ExportQuery = std::function<bool()>;
void SetExportRunningQuery(ExportQuery query);
bool ExportRunning();

}  // namespace views
