// The senders of the render commands: each helper builds one command of
// RenderCommands.h and gives it to the render thread's singleton. A post
// returns at once, false when the command was not queued; a send returns once
// the render thread has run the command, false when it did not run. Every
// other layer reaches the renderer only through these.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/gpu/GpuTypes.h"

// Posted.
bool PostInitialize(platform::ViewId preview);
bool PostInitSubViews(platform::ViewId lens0, platform::ViewId lens1);
bool PostRender();
bool PostMatchColourRender();
bool PostSetBufferSize(int32_t viewWidth, int32_t viewHeight, int32_t panoramaWidth, int32_t panoramaHeight);
bool PostSetInputs(uint16_t code0, uint16_t divisor0, uint16_t code1, uint16_t divisor1, uint16_t width0,
                   uint16_t height0, uint16_t width1, uint16_t height1);
bool PostSetExpMode(int32_t mode);
// The view turned by dx / divisor and dy / divisor.
bool PostMoveView(int32_t dx, int32_t dy, int32_t divisor);
// One zoom step of step / divisor.
bool PostZoom(int32_t step, int32_t divisor);
bool PostSetContrast(int32_t percent);
bool PostSetBrightness(int32_t percent);
bool PostSetSaturation(int32_t percent);
// The filters' strengths as num / den.
bool PostSetSharpen(uint32_t num, uint32_t den);
bool PostSetBlur(uint32_t num, uint32_t den);
// The command owns a heap record of the offset: the render thread frees it
// after use, the render thread's drop hook when the command never runs.
bool PostSetLensOffset(int64_t xNum, int64_t xDen, int64_t yNum, int64_t yDen, uint8_t lens);
bool PostSetRadiusCoef(int64_t num, int64_t den, uint8_t lens);
bool PostSetRoll(int64_t num, int64_t den, uint8_t lens);
bool PostResetView();
// The same for any fraction record with num and den (Rational64).
template <class R>
bool PostSetLensOffset(const R& x, const R& y, uint8_t lens) {
  return PostSetLensOffset(x.num, x.den, y.num, y.den, lens);
}
template <class R>
bool PostSetRadiusCoef(const R& value, uint8_t lens) {
  return PostSetRadiusCoef(value.num, value.den, lens);
}
template <class R>
bool PostSetRoll(const R& degrees, uint8_t lens) {
  return PostSetRoll(degrees.num, degrees.den, lens);
}

// Sent.
// Both windows, or 0 and 0 to release the calibration views.
bool SendInitCalibViews(platform::ViewId lens0, platform::ViewId lens1);
bool SendRender();
// The renderer's expansion mode; -1 while it has none or when the command did not run.
int32_t SendGetExpMode();
// RC_SET_BUFFER for a lens picture of `bytes` bytes (rows `pitch` apart):
// true once it has been copied.
bool SendSetBuffer(uint8_t lens, const void* pixels, uint32_t pitch, uint32_t bytes);
// RC_RENDER_TO_BUFFER for an export picture of width x height into a
// destination of `capacity` bytes.
bool SendRenderToBuffer(void* destination, uint16_t width, uint16_t height, uint32_t capacity);

// A stand-in for the render thread: while one is set, every command of the
// helpers above goes to it instead, as the render thread would get it, and
// counts as queued or run. What a command owns (a lens offset's record, at p1)
// is valid during the call and freed after it. Set it only while no other
// thread sends commands.
struct RenderCall {
  int32_t id;
  uintptr_t p1, p2, p3, p4;
  bool sent;  // sent and waited for, not posted
};
using RenderHook = std::function<void(const RenderCall&)>;
void SetRenderHook(RenderHook hook);
